#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TDataSetModel;
class TMemTable;

// The checklist tab of the yard-receiving screen: the record-type radios or the odometer, the
// checklist grid whose status column the user ticks, the comment and the confirm button. It shows
// the checklist table and reports what the user does; the screen decides.
class TKestrowChecklistTab : public QWidget {
  Q_OBJECT
public:
  enum TColumn : int { ColStatus = 0, ColShort = 1, ColLong = 2 };

  TKestrowChecklistTab(TMemTable *FDMTSiteHazards, QWidget *parent = nullptr);
  ~TKestrowChecklistTab() override;

  QWidget *rectRecType = nullptr;
  QRadioButton *rgSiteHazardLumber = nullptr;
  QRadioButton *rgSiteHazardFinishing = nullptr;
  QRadioButton *rgSiteHazardInspection = nullptr;
  QWidget *rectMileage = nullptr;
  QLineEdit *edOdometerReading = nullptr;
  QTableView *dbgSiteHazards = nullptr;
  QGroupBox *gbComment = nullptr;
  QPlainTextEdit *memComment = nullptr;
  QWidget *rectSiteHazardButton = nullptr;
  QPushButton *btnSiteHazardConfirmed = nullptr;
  QWidget *rectComment = nullptr;

  // The grid's row becomes the table's current row.
  void SetCurrentRow(int row);
  // The confirm button's fill and text.
  void ShowConfirmation(bool confirmed);
  // Short descriptions in portrait, long ones in landscape, filling the grid's width.
  void SetPortraitColumns(bool portrait);
  // What the tab needs to be of use: its bar, the grid's header and two rows, the confirm bar.
  int MinimumUsefulHeight() const;

signals:
  void RecTypeChosen();
  void OdometerEdited();
  void StatusToggled(int row);
  void ConfirmClicked();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::unique_ptr<TDataSetModel> FModel;
  QButtonGroup *FRecTypeGroup = nullptr;
};
