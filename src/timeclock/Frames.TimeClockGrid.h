#pragma once

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "codec/DateTime.h"

class QScrollArea;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class TField;
class TMemTable;
class TMemTableListener;
class TTimeClockGridModel;

// The buttons of a table navigator, in their order on screen.
enum class TNavigateButton { First, Prior, Next, Last, Insert, Delete, Post, Cancel };

// Moves through and edits the rows of a memory table. Before a button acts, BeforeAction may cancel
// the button's own action.
class TBindNavigator : public QWidget {
  Q_OBJECT
public:
  TBindNavigator(TMemTable *table, QWidget *parent = nullptr);
  QPushButton *Button(TNavigateButton button) const { return FButtons[size_t(button)]; }
  // Presses a button: BeforeAction, then the button's own action unless cancelled.
  void Click(TNavigateButton button);
  std::function<void(TNavigateButton button, bool &cancel)> BeforeAction;
  // A failure of an action (a refused post); empty: it goes on to the caller.
  std::function<void(const std::exception &)> OnError;

private:
  TMemTable *FTable;
  std::array<QPushButton *, 8> FButtons{};
};

// A column header that can put a group title above some neighbouring columns: those columns show
// the group's title over the upper half and their own titles below it.
class TGroupHeaderView : public QHeaderView {
  Q_OBJECT
public:
  explicit TGroupHeaderView(QWidget *parent = nullptr);
  // Columns first to last (logical indexes) belong to the group `title`.
  void SetGroup(int first, int last, const QString &title);
  // The group title above a column; empty when none.
  QString GroupTitle(int logicalIndex) const;

protected:
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
  int FFirst = -1;
  int FLast = -1;
  QString FTitle;
};

// The grid's table view: Enter moves to the next column as Tab does.
class TTimeClockGridView : public QTableView {
  Q_OBJECT
public:
  using QTableView::QTableView;
  // Puts what is typed in the open cell editor into the record and closes the editor.
  void CommitOpenEditor();

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

// Edits the clock times as "HH:MM" and the absentee code as a choice of the absentee-code table.
class TTimeClockGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override;
  void setEditorData(QWidget *editor, const QModelIndex &index) const override;
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
  // Enter in a cell's editor commits it and moves to the next column, as Tab does.
  bool eventFilter(QObject *object, QEvent *event) override;
};

// The administrators' grid of the time records of a date range or a pay period: filters, grouping,
// in-place editing with a navigator, and hooks for the host. It shares the time table with the
// punch list and never loads it itself: the host's refresh hook does.
class TTimeClockGridFrame : public QWidget {
  Q_OBJECT
protected:
  void resizeEvent(QResizeEvent *event) override;

public:
  using THook = std::function<void()>;

  explicit TTimeClockGridFrame(QWidget *parent = nullptr);
  ~TTimeClockGridFrame() override;

  // --- Hooks ---
  void SetOnAddClick(THook hook) { FOnAddClick = std::move(hook); }
  void SetOnApprovalClick(THook hook) { FOnApprovalClick = std::move(hook); }
  void SetOnUnApprovalClick(THook hook) { FOnUnApprovalClick = std::move(hook); }
  void SetOnPrevClick(THook hook) { FOnPrevClick = std::move(hook); }
  // When it returns, the time table holds the records of the date range shown in the date edits.
  void SetOnRefreshDataClick(THook hook) { FOnRefreshDataClick = std::move(hook); }

  // --- Controls ---
  QPushButton *SpeedButton5 = nullptr;
  QDateEdit *deTimeClockEditStart = nullptr;
  QDateEdit *deTimeClockEditEnd = nullptr;
  QPushButton *btnTimeCloclEditRefresh = nullptr;
  QRadioButton *rgSelByDate = nullptr;
  QRadioButton *rgSelByPayPeriod = nullptr;
  QRadioButton *rgSelByCostCenter = nullptr;
  QRadioButton *rgSelByShift = nullptr;
  QRadioButton *rgGroupByDate = nullptr;
  QRadioButton *rgGroupByEmployee = nullptr;
  QRadioButton *rgStatusAll = nullptr;
  QRadioButton *rgStatusIN = nullptr;
  QRadioButton *rgStatusOut = nullptr;
  QRadioButton *rgStatusClockedOut = nullptr;
  QComboBox *cbTaxYear = nullptr;
  QComboBox *cbPayGroup = nullptr;
  QComboBox *cbPayPeriod = nullptr;
  QComboBox *cbTimeClockEmployee = nullptr;
  QComboBox *cbTimeClockCostCenter = nullptr;
  QComboBox *cbTimeClockShift = nullptr;
  QPushButton *btnTimeClockEditClearFilter = nullptr;
  QPushButton *btnPrint = nullptr;
  QPushButton *btnApproveAll = nullptr;
  QPushButton *btnUnapproveAll = nullptr;
  TBindNavigator *BindNavigator1 = nullptr;
  TTimeClockGridView *gridTimeClockEdit = nullptr;
  QComboBox *cbAbsenteeCodeLU = nullptr;

  QAction *SetTimeClockGridControlsAction = nullptr;
  QAction *TimeClockGridPrevAction = nullptr;
  QAction *TimeClockGridClearFilterAction = nullptr;
  QAction *TimeClockGridPrintAction = nullptr;
  QAction *TimeClockGridFilterAction = nullptr;
  QAction *TimeClockGridRefreshAction = nullptr;
  QAction *TimeClockGridGroupByAction = nullptr;
  QAction *TimeClockGridApprovalAction = nullptr;
  QAction *TimeClockGridUnapproveAction = nullptr;
  QAction *TimeClockGridAddAction = nullptr;

  // The grid column of a field; -1 when the grid has none.
  int Column(const QString &fieldName) const;
  // Whether a cell of the current row can be edited now.
  bool CellEditable(int column) const;
  // Background (invalid: the style's) and text colour of a status cell.
  static std::pair<QColor, QColor> StatusColours(const QString &statusDesc);

  // --- Routines ---
  // Fills the pay-group, employee, cost-centre and shift boxes from their loaded tables.
  void FillLists();
  void SetTimeClockGridControlsActionExecute();
  void TimeClockGridFilterActionExecute();
  void TimeClockGridClearFilterActionExecute();
  void TimeClockGridRefreshActionExecute();
  void TimeClockGridGroupByActionExecute(QRadioButton *clicked);
  void TimeClockGridPrevActionExecute();
  void TimeClockGridApprovalActionExecute();
  void TimeClockGridUnapproveActionExecute();
  void TimeClockGridAddActionExecute();
  void cbPayGroupChange();
  void cbPayPeriodChange();
  void LocatePayPeriod(TDateTime SelDate);
  void gridTimeClockEditRowChanged();
  void gridTimeClockEditUpdateColumnControl();
  void bsTimeClockSubDataSourceDataChange(TField *Field);
  void BindNavigator1BeforeAction(TNavigateButton Button, bool &cancel);
  // Posts the record being edited, with what is typed in its open cell: impossible times are refused
  // with the record editor's messages and a change the server did not take is said and kept. True
  // when nothing is left unposted.
  bool PostEdit();

  TDateTime RangeStart() const;
  TDateTime RangeEnd() const;

private:
  void BuildControls();
  void BuildGrid();
  void LayOutSelection();
  void SetRange(TDateTime start, TDateTime end);
  // The status and the boxes of the filter the table has, put back when a change of them could not
  // post the record being edited.
  void KeepAppliedFilter();
  void ShowAppliedFilter();

  THook FOnAddClick;
  THook FOnApprovalClick;
  THook FOnUnApprovalClick;
  THook FOnPrevClick;
  THook FOnRefreshDataClick;

  QWidget *FSelectionBar = nullptr;
  QScrollArea *FSelectionScroller = nullptr;
  TTimeClockGridModel *FModel = nullptr;
  std::unique_ptr<TMemTableListener> FBindSource;
  bool FInFieldChange = false;
  QRadioButton *FAppliedStatus = nullptr;
  std::array<int, 4> FAppliedBoxes{}; // employee, pay group, cost centre, shift
};
