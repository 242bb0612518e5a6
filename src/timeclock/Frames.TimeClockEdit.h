#pragma once

#include <QCheckBox>
#include <QWidget>

#include "timeclock/TimeClockClientdm.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TField;
class TMemTable;
class TMemTableListener;

// A check box whose click handler runs before the box changes its state, as the editor's override
// rule expects; the handler sees the state from before the tap.
class TClickFirstCheckBox : public QCheckBox {
  Q_OBJECT
public:
  using QCheckBox::QCheckBox;
  std::function<void()> OnClick;

protected:
  void nextCheckState() override;
};

// The record editor: adds a time record for the shown day or corrects the current one, in place on
// the time table's current row. It never posts: Save checks the controls and hands over to the host,
// which posts; Cancel and Delete only call the host's hooks.
class TTimeClockEditFrame : public QWidget {
  Q_OBJECT
public:
  using TNotifyProc = std::function<void()>;

  explicit TTimeClockEditFrame(QWidget *parent = nullptr);
  ~TTimeClockEditFrame() override;

  // --- Controls ---
  QPushButton *btnTimeClockPrevious = nullptr;
  QPushButton *btnTimeClockDelete = nullptr;
  QDateEdit *dtpTimeClockEdit = nullptr;
  QLabel *lbEmpName = nullptr;
  QWidget *RectAddEmployee = nullptr;
  QComboBox *cbEmployees = nullptr;
  QTimeEdit *teStartTime = nullptr;
  QTimeEdit *teEndTime = nullptr;
  QCheckBox *chkNextDay = nullptr;
  QLineEdit *edRegHrs = nullptr;
  QLineEdit *edOTHrs = nullptr;
  QLineEdit *edDTHrs = nullptr;
  QLineEdit *edBreakMins = nullptr;
  TClickFirstCheckBox *chkBreakMinsOR = nullptr;
  QLineEdit *edAbsenteeHrs = nullptr;
  QLineEdit *edStatus = nullptr;
  QComboBox *cbAbsenteeCode = nullptr;
  QCheckBox *chkApproved = nullptr;
  QPushButton *btnSaveTimeRec = nullptr;
  QPushButton *btnCancelTimeRec = nullptr;

  QAction *TimeClockSaveAction = nullptr;
  QAction *TimeClockCancelAction = nullptr;
  QAction *TimeClockDeleteAction = nullptr;

  // --- Properties ---
  bool AddTimeRec() const { return FAddTimeRec; }
  // Prepares the editor for a new record (True) or for the current one (False). The host sets the
  // date of dtpTimeClockEdit first.
  void SetAddTimeRec(bool value);
  void SetOnSaveClick(TNotifyProc proc) { FOnSaveClick = std::move(proc); }
  void SetOnCancelClick(TNotifyProc proc) { FOnCancelClick = std::move(proc); }
  void SetOnDeleteClick(TNotifyProc proc) { FOnDeleteClick = std::move(proc); }

  // The message of the first failed check (focus moved to its control), or empty when all pass.
  QString VerifyTimeRecFields();
  // The refusal of a failed check, for the current time record.
  static QString CheckMessage(TdmTimeClockClient::TEntryCheck check);
  static void StyleComboBoxItems(QComboBox *ComboBox, int Size);

  // --- Event handlers ---
  void TimeClockSaveActionExecute();
  void TimeClockCancelActionExecute();
  void TimeClockDeleteActionExecute();
  void cbEmployeesChange();
  void teStartTimeChange(QTimeEdit *Sender);
  void chkBreakMinsORClick();
  void chkBreakMinsORChange() {}
  void edBreakMinsORChange() {}

private:
  void BuildControls();
  static void FillComboBox(QComboBox *combo, TMemTable *table, const QString &textField,
                           const QString &idField);
  // Shows the current record's values in the bound controls.
  void UpdateBoundControls();
  // Puts the current row into edit state unless it is being edited or inserted.
  void EditRow();
  // Writes the minutes typed into edBreakMins, as leaving the edit does.
  void edBreakMinsExit();
  // Computes the hours of a clocked-out record again from its break as it now stands.
  void RecalcCompletedRecord();
  void cbAbsenteeCodeExit();
  void chkApprovedChange();
  TField *Field(const QString &name) const;
  TField *Field(const char *name) const { return Field(QLatin1String(name)); }
  void ShowError(const std::exception &e);

  bool FAddTimeRec = false;
  TNotifyProc FOnCancelClick;
  TNotifyProc FOnSaveClick;
  TNotifyProc FOnDeleteClick;
  std::unique_ptr<TMemTableListener> FBinding;
  bool FUpdatingControls = false;
};
