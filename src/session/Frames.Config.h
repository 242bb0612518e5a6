#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// The server configuration screen: host and port, company, test mode, refresh interval and list filter.
class TConfigFrame : public QWidget {
  Q_OBJECT
public:
  explicit TConfigFrame(QWidget *parent = nullptr);

  QWidget *ToolBar2 = nullptr;
  QLabel *lbMessageConfig = nullptr;
  QLabel *lbHostFailure = nullptr; // why the screen opened by itself; hidden otherwise
  QToolButton *btnTabConfigurationPrev = nullptr;
  QLineEdit *edIPAddress = nullptr;
  QLineEdit *edPortNumber = nullptr;
  QButtonGroup *Company = nullptr;
  QRadioButton *rbCorveth = nullptr;
  QRadioButton *rbDunmere = nullptr;
  QCheckBox *chkTesting = nullptr;
  QLabel *lbSiteHazard = nullptr;
  QCheckBox *chkSiteHazard = nullptr;
  QSpinBox *spinRefreshRate = nullptr;
  QButtonGroup *Filter = nullptr;
  QRadioButton *rbCostCenter = nullptr;
  QRadioButton *rbShift = nullptr;
  QPushButton *btnSave = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnLogOut = nullptr;

  // The values a save would store, read from the controls once VerifyMandatoryDetail passed.
  struct TCandidate {
    QString IPAddress;
    qint32 PortNumber = 0;
    bool Testing = false;
    QString Database;
    qint32 RefreshRate = 0;
    qint32 FilterParam = 0;
  };
  TCandidate Candidate() const;

  // Shows why the configured host did not answer above the settings; an empty text hides it.
  void ShowHostFailure(const QString &text);

  void SetConfigurationBtns();
  void edIPAddressTyping();
  void chkTestingClick();
  bool VerifyMandatoryDetail();
  void btnSaveClick();
  void btnCancelClick();
  void btnLogOutClick();

private:
  QRadioButton *NewRadio(const QString &name, const QString &text, QButtonGroup *group);
};
