#pragma once

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "TimeClockModule.h"
#include "codec/DateTime.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TDataSetModel;
class TTimeClockEditFrame;
class TTimeClockGridFrame;

// The punch list's rows: a view over the time table whose keystrokes go to the badge-scan buffer.
// Type-ahead search is off and Enter neither edits nor activates a row, so that a keyboard-wedge
// scanner's "E-" + identifier + Enter reaches the buffer whole.
class TTimeClockListView : public QListView {
  Q_OBJECT
public:
  explicit TTimeClockListView(QWidget *parent = nullptr);

  // A key with its character (empty for keys without one).
  std::function<void(int key, const QString &keyChar)> OnKeyUp;
  // A tap on a row; onButton: on the row's status button; onCheck: on its check glyph (edit mode).
  std::function<void(int row, bool onButton, bool onCheck)> OnItemClickEx;
  std::function<void()> OnDblClick;

  void keyboardSearch(const QString &search) override;

  // Edit mode shows a check glyph on the rows that can be approved.
  bool EditMode() const { return FEditMode; }
  void SetEditMode(bool value);
  std::function<void()> OnEditModeChange;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
  bool FEditMode = false;
};

// Draws a row: the employee's name, the detail below it and the status button on the right, in
// the colour of its text.
class TTimeClockItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int ButtonWidth = 80;
  static constexpr int RowHeight = 56;

  using QStyledItemDelegate::QStyledItemDelegate;
  // The status button's rectangle inside a row's rectangle.
  static QRect ButtonRect(const QRect &rowRect);
  // The check glyph's tap area inside a row's rectangle, in edit mode; the glyph is drawn at its centre.
  static QRect CheckRect(const QRect &rowRect);
  static constexpr int CheckWidth = 44;

  // The colours of a status button: the status colour as its frame and tint, an opaque plate (the
  // tint over white, whatever the row's background) and the status colour darkened until its text
  // is readable on that plate.
  struct TButtonColours {
    QColor Status;
    QColor Plate;
    QColor Text;
  };
  static TButtonColours ButtonColours(const QString &buttonText);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The home screen of the time clock: the day's time records of the user's department, the clock,
// the badge scan and, for time-clock administrators, the date, filters and record actions.
class TTimeClockFrame : public QWidget, public IPunchList {
  Q_OBJECT
public:
  // Item-data roles of the list's rows.
  enum TRowRole {
    TextRole = Qt::UserRole + 1000,
    DetailRole,
    ButtonTextRole,
    ImageIndexRole,
    TagRole,
    CheckRole
  };

  explicit TTimeClockFrame(QWidget *parent = nullptr);
  ~TTimeClockFrame() override;

  // Opens the punch list after a login: created once in the shell's slot under its scrolling
  // content, then set up for today and shown with the first row selected and the focus on the list.
  static TTimeClockFrame *OpenPunchList(IShell *shell = Shell());

  // --- Controls ---
  QWidget *Layout2 = nullptr; // hosts Layout1 and the record editor
  QWidget *Layout1 = nullptr;
  QWidget *ToolBar1 = nullptr;
  QPushButton *btnTimeClockAdd = nullptr;
  QLabel *lbTime = nullptr;
  QPushButton *btnEditTimeClock = nullptr;
  QWidget *ToolBar5 = nullptr;
  QLabel *lbTimeClockDate = nullptr;
  QDateEdit *deTimeClockDate = nullptr;
  QPushButton *btnRefresh = nullptr;
  QWidget *ToolBarFilter = nullptr;
  QLabel *lbFilter = nullptr;
  QWidget *loCostCenter = nullptr;
  QComboBox *cbCostCenter = nullptr;
  QWidget *loShift = nullptr;
  QComboBox *cbShift = nullptr;
  QPushButton *btnClearFilter = nullptr;
  QPushButton *btnRecalc = nullptr;
  QWidget *ToolBarStatus = nullptr;
  QRadioButton *rgAll = nullptr;
  QRadioButton *rgIN = nullptr;
  QRadioButton *rgOUT = nullptr;
  QRadioButton *rgAbsent = nullptr;
  QWidget *ToolBarApprove = nullptr;
  QPushButton *btnApproveAll = nullptr;
  QPushButton *btnApprove = nullptr;
  QPushButton *btnUnapproveAll = nullptr;
  QTimer *TimerTimeClock = nullptr;
  QTimer *Timer2 = nullptr;

  // ActionListTimeClock
  QAction *TimeClockEditAction = nullptr;
  QAction *TimeClockRefreshAction = nullptr;
  QAction *TimeClockApproveAction = nullptr;
  QAction *TimeClockGridAction = nullptr;
  QAction *TimeClockAddAction = nullptr;

  // --- IPunchList ---
  void SetUpdateTimeClockRec(bool value, const QVariant &target) override;
  void SetDeleteTimeClockRec(bool value, const QVariant &target) override;
  void SetInsertTimeClockRec(bool value, const QVariant &target) override;
  void SetApproveTimeClockRecs(bool value, const QVariant &target) override;
  void SetRecalcTimeClock(bool value, const QVariant &target) override;
  TTimeClockListView *ListView1() const override { return FListView1; }
  void ResetPunchList() override;

  // --- State ---
  TDateTime FromDate() const { return FFromDate; }
  TDateTime ToDate() const { return FToDate; }
  int FilterParam() const { return FFilterParam; }
  void SetFilterParam(int Value);
  int EmpID() const { return FEmpID; }
  bool AddTimeRec() const { return FAddTimeRec; }
  bool UpdateTimeClockRec() const { return FUpdateTimeClockRec; }
  bool InsertTimeClockRec() const { return FInsertTimeClockRec; }
  bool DeleteTimeClockRec() const { return FDeleteTimeClockRec; }
  bool ApproveTimeClockRecs() const { return FApproveTimeClockRecs; }
  bool ApproveAll() const { return FApproveAll; }
  // The list's edit (approval) mode.
  bool EditMode() const { return FEditMode; }
  QString TempStr;

  // --- Screen operations ---
  void OpenDataSets();
  void RefreshData(TDateTime FromDate, TDateTime ToDate);
  void SetFilter();
  void SetApprovalButtons(bool ButtonState);
  void SetRadioButtons(bool Visible);
  void LocateListViewItem(int TimeClockID);
  bool SelectListView(const QString &EmpName);
  // Colours the status button of a row from its text.
  void ListView1UpdateObjects(int row);
  static QColor StatusColour(const QString &buttonText);

  // --- Rows of the list ---
  int ItemCount() const;
  int ItemIndex() const; // the selected row, -1 when none
  void SetItemIndex(int row);
  QString ItemText(int row) const;
  QString ItemDetail(int row) const;
  QString ItemButtonText(int row) const;
  QColor ItemButtonColour(int row) const;
  int ItemTag(int row) const;

  // --- Event handlers ---
  void TimeClockRefreshActionExecute();
  void TimerTimeClockTimer();
  void Timer2Timer();
  void deTimeClockDateChange();
  void rgAllChange(QRadioButton *Sender);
  void cbCostCenterChange();
  void btnClearFilterClick();
  void ListView1KeyUp(int Key, const QString &KeyChar);
  void ListView1ItemClickEx(int ItemIndex, bool onButton, bool onCheck = false);
  void ListView1EditModeChange();
  void btnApproveAllClick(QPushButton *Sender);
  // Approves (or withdraws approval of) the listed completed records the question was asked about;
  // throws when the server does not take one.
  void ApproveTimeClock(const QVariant &target);
  // Whether a row shows its check glyph in approval mode.
  bool ItemCheckVisible(int row) const;
  bool ItemChecked(int row) const;
  void ListView1DblClick();
  void TimeClockEditActionExecute();
  void TimeClockAddActionExecute();
  void TimeClockGridActionExecute();
  void TimeClockApproveActionExecute();
  void btnRecalcClick();
  void RecalcListed(const std::vector<qint64> &ids);

  // --- Clocking ---
  void ProcessScan(const QString &ScanData);
  QString UpdateTimeClock();
  QString InsertTimeClock(int EmpID, int EmpTimeID, const QString &sFilter);
  QString DeleteTimeClock();
  // The clock time: the shown date plus the current time of day, to the whole minute.
  TDateTime ClockTime() const;
  // The date the list shows.
  TDateTime ShownDate() const;
  // Shows `date` without loading it (the caller loads).
  void ShowDate(TDateTime date);

  // --- Record editor ---
  TFrameStand *FrameStand1 = nullptr;
  TFrameInfo<TTimeClockEditFrame> *FTimeClockEditFrame = nullptr;
  // The time-record grid's slot: a host creates the grid there; the punch list never does. While the
  // session's TimeClockGrid is set, closing the editor shows the grid and reloads go through its refresh.
  TFrameInfo<TTimeClockGridFrame> *FTimeClockGridFrame = nullptr;
  bool EditorOpen() const;
  void TimeClockEditSaveClick();
  void TimeClockEditCancelClick();
  void TimeClockEditDeleteClick();

private:
  void BuildControls();
  void BindList();
  void FillCombo(QComboBox *combo, const QString &tableName);
  void FocusList();
  void ShowMessage(const QString &text);
  // A record operation's failure text, after "An Error Occurred Processing Time Record!"; nothing for
  // an empty text or a refusal that showed its own message.
  void ShowRecordError(const QString &result);
  // Puts the list's filter back and, unless told not to, reloads it with the scanned record selected.
  void CloseScan(const QString &savedFilter, int scannedEmpID, bool reload = true);
  QVariant RecordTarget() const;
  bool LocateTarget(const QVariant &target);
  void AskBackIn(const QString &name, int empID);
  void SyncListToTable();
  void SetApprovalMode(bool on);
  void SetRecordApproved(bool approved);
  void CloseEditor(const std::function<void()> &then = {});
  // Puts back the list's filter that the editor's opening replaced.
  void RestoreListFilter();
  bool GridMode() const;
  // Reloads what is shown: the grid's range in grid mode, else the list's day.
  void RefreshShownRecords();
  bool CurrentRecordEditable() const;

  TDateTime FFromDate;
  TDateTime FToDate;
  int FFilterParam = 0;
  int FEmpID = 0;
  bool FAddTimeRec = false;
  bool FUpdateTimeClockRec = false;
  bool FInsertTimeClockRec = false;
  bool FDeleteTimeClockRec = false;
  bool FApproveTimeClockRecs = false;
  bool FApproveAll = false;
  bool FEditMode = false;
  // The record the last clocking changed, selected again after a scan's reload.
  int FClockedTimeClockID = 0;
  // The list's filter while the record editor is open, which shows every record so that the hours
  // it computes count the employee's whole day.
  std::optional<QString> FEditorSavedFilter;
  // A failed post's text not yet shown, which a failing reload shows before its own; and the text
  // that reload showed, so that it is not shown twice.
  QString FPostFailure;
  QString FPostFailureShown;

  TTimeClockListView *FListView1 = nullptr;
  TDataSetModel *FModel = nullptr;
  bool FSyncing = false;
};
