#pragma once

#include <QComboBox>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class TDataSetModel;
class TdmDoorShopClient;
class TMemTableListener;
class TLinePanel;

// The resource choice: reports when its list closes, after any choice made in it.
class TResourceComboBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void hidePopup() override;
signals:
  void popupClosed();
};

// The door shop of one production resource: the resource's door orders of a date or all active
// ones, the start and end questions, and an order's view with its configurator lines, additional
// lines and comments. It reads and edits the door-shop data module's tables; nothing is sent to the
// server. The host calls OpenDataSets after showing it; nothing in the program opens it.
class TDoorShopFrame : public QWidget {
  Q_OBJECT
public:
  // Works on dmDoorShopClient, which must exist; asks through the running shell.
  explicit TDoorShopFrame(QWidget *parent = nullptr);
  ~TDoorShopFrame() override;

  // Top panel
  QWidget *Panel1 = nullptr;
  QLabel *Label1 = nullptr;
  TResourceComboBox *cbResources = nullptr;
  QLabel *lbUsername = nullptr;
  QStackedWidget *tcDoorShop = nullptr;
  // Order list
  QWidget *tabOrders = nullptr;
  QLabel *lbTimeClockDate = nullptr;
  QDateEdit *deScheduleDate = nullptr;
  QToolButton *btnRefresh = nullptr;
  QPushButton *btnDateFilter = nullptr;
  QPushButton *btnShippingTags = nullptr;
  QTableView *dbgDoorShopOrders = nullptr;
  QGroupBox *gbNotes = nullptr;
  QPlainTextEdit *memOrdersFooter = nullptr;
  // Order view
  QWidget *tabRecordView = nullptr;
  QToolButton *SpeedButton1 = nullptr;
  QToolButton *SpeedButton3 = nullptr;
  QLabel *lbConfiguratorSONo = nullptr;
  QLabel *lbNoofDoors = nullptr;
  QScrollArea *sbLines = nullptr;
  QWidget *logConfiguration = nullptr;
  QTableView *wwDataGrid1 = nullptr;
  QWidget *logOrders = nullptr;
  QGroupBox *gbHeaderComments = nullptr;
  QPlainTextEdit *Memo1 = nullptr;
  QTableView *dgAdditional = nullptr;

  // 0: the orders of the date edit's date; 1: every active order.
  int btnDateFilterTag() const { return FDateFilterTag; }
  // The identifier of the resource the choice shows.
  int cbResourcesTag() const { return FResourcesTag; }
  bool OperationRejected() const { return FOperationRejected; }
  void SetOperationRejected(bool value) { FOperationRejected = value; }
  // The start column's caption as last drawn.
  QString btnStartEndCaption() const { return FStartCaption; }
  std::vector<TLinePanel *> LinePanels() const { return FPanels; }

  void OpenDataSets();
  void SetFilter();
  void SetTransition(bool Reverse);

  void btnRefreshActionExecute();
  void btnDateFilterActionExecute();
  void deScheduleDateChange();
  void cbResourcesClosePopup();
  // The start column's button of a view row of the order list.
  void btnStartEndClick(int row);
  // The ">" button of a view row: opens the order.
  void btnIndicatorActionExecute(int row);
  void btnStartActionExecute();
  void btnShippingTagsActionExecute();
  // The answer of a question this frame asked (the door shop's message types).
  void MessageAnswered(int msgType, int msgResult, const QVariant &target);

  // The start column's caption while a row is drawn (the order list's delegate).
  void SetStartCaption(const QString &caption) { FStartCaption = caption; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void BuildTopPanel(QVBoxLayout *layout);
  void BuildOrders();
  void BuildRecordView();
  void FillResources();
  void ShowCurrentResource();
  void ShowCurrentOrder();
  void ShowLines();
  void ShowCurrentLine();
  void UpdateDoorCount();
  void Guard(const std::function<void()> &action);
  void Ask(const QString &message, int dialogType, int msgType, const QVariant &target = QVariant());
  void WriteComment(qint64 rowId, const char *field, const QString &text);
  void LeaveOrderView(bool keepComments);
  void FitLineColumns();
  void PlaceOpenColumn();
  void FitOrderTitle();
  static constexpr int OrderTitlePixels = 24;
  static constexpr int OrderTitleMinPixels = 14;

  TdmDoorShopClient *FDm;
  std::unique_ptr<TDataSetModel> FOrdersModel;
  std::unique_ptr<TDataSetModel> FAdditionalModel;
  std::unique_ptr<TDataSetModel> FConfiguratorModel;
  std::unique_ptr<TMemTableListener> FResourcesListener;
  std::unique_ptr<TMemTableListener> FOrdersListener;
  std::unique_ptr<TMemTableListener> FLinesListener;
  std::unique_ptr<TMemTableListener> FAdditionalListener;
  std::vector<TLinePanel *> FPanels;
  QBoxLayout *FToolBarRows = nullptr;
  int FDateFilterTag = 0;
  int FResourcesTag = 0;
  bool FOperationRejected = false;
  bool FFillingResources = false;
  QString FStartCaption = QStringLiteral("Start");
};

// One configurator line in the order view: its values under the header cells, its class and its
// comment.
class TLinePanel : public QWidget {
  Q_OBJECT
public:
  TLinePanel(qint64 rowId, QWidget *parent);
  qint64 RowId() const { return FRowId; }
  QPlainTextEdit *Memo2 = nullptr;
  // Fills the edits from the view row and colours them.
  void Show(TdmDoorShopClient *dm, int viewRow, bool alternate, bool current);
  void SetCurrent(bool current);
  std::function<void(qint64 rowId)> OnActivate;
  std::function<void(qint64 rowId, const QString &text)> OnCommentLeft;

protected:
  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  qint64 FRowId;
  bool FAlternate = false;
};
