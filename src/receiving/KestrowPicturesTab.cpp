/*
 * Builds the Pictures tab: a preview image above a list of picture items, with a delete button
 * under them. Each item carries its icon, detail, tag and id under the roles the header declares,
 * and the delegate draws the detail as a second text line. The tab only mirrors what the screen
 * passes in through ShowPreview, AddItem, RenameItem and Clear, and reports clicks, double clicks,
 * deletions and preview taps as signals. A deleted item is gone from the widget before ItemDeleted
 * is emitted, so the screen must drop its own picture at that same row to keep both lists in step.
 */
#include "KestrowPicturesTab.h"

#include "KestrowPictures.h"
#include "framework/ui/Theme.h"
#include "viewers/ImageControl.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A picture's name with the code it was taken under on the line below.
class TPictureItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // The base call fills in the item's name first, so the detail is added below it; an item without
  // detail keeps a single line.
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
  {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString detail = index.data(TKestrowPicturesTab::PictureDetailRole).toString();
    if (!detail.isEmpty())
      option->text += QChar(QChar::LineSeparator) + detail;
  }
};

} // namespace

TKestrowPicturesTab::TKestrowPicturesTab(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("tabPictures"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  imgCameraView = new TImage(this);
  imgCameraView->setObjectName(QStringLiteral("imgCameraView"));
  imgCameraView->setMinimumHeight(120);
  imgCameraView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  // Left-button releases on the preview are caught in eventFilter and reported as PreviewClicked.
  imgCameraView->installEventFilter(this);
  // The stretch factors give the preview three fifths of the spare height and the list two fifths.
  layout->addWidget(imgCameraView, 3);
  lstHistory = new QListWidget(this);
  lstHistory->setObjectName(QStringLiteral("lstHistory"));
  lstHistory->setIconSize(QSize(64, 64));
  lstHistory->setStyleSheet(QStringLiteral("QListWidget::item { min-height: 68px; color: black; }"
                                           "QListWidget::item:selected { background: %1; color: %2; }")
                                .arg(Theme::Brand.name(), Theme::Paper.name()));
  lstHistory->setItemDelegate(new TPictureItemDelegate(lstHistory));
  Theme::SetFontPixels(lstHistory, Theme::TextPixels);
  layout->addWidget(lstHistory, 2);
  connect(lstHistory, &QListWidget::itemClicked, this, &TKestrowPicturesTab::ItemClicked);
  connect(lstHistory, &QListWidget::itemDoubleClicked, this, [this] { emit ItemDoubleClicked(); });

  btnDeletePicture = new QPushButton(QStringLiteral("Delete Picture"), this);
  btnDeletePicture->setObjectName(QStringLiteral("btnDeletePicture"));
  btnDeletePicture->setMinimumHeight(Theme::TouchSize);
  // Stays disabled until the list has a current row; the currentRowChanged connection below turns
  // it on and off.
  btnDeletePicture->setEnabled(false);
  Theme::SetFontPixels(btnDeletePicture, Theme::TextPixels);
  layout->addWidget(btnDeletePicture);
  // Shared by the button and the Delete key. With no current row (-1) nothing happens; otherwise
  // the item is deleted first and its row reported afterwards.
  const auto deleteSelected = [this] {
    const int row = lstHistory->currentRow();
    if (row < 0)
      return;
    delete lstHistory->takeItem(row);
    emit ItemDeleted(row);
  };
  connect(btnDeletePicture, &QPushButton::clicked, this, deleteSelected);
  auto *deleteKey = new QAction(lstHistory);
  deleteKey->setShortcut(QKeySequence::Delete);
  // The Delete key acts only while the list itself has focus.
  deleteKey->setShortcutContext(Qt::WidgetShortcut);
  lstHistory->addAction(deleteKey);
  connect(deleteKey, &QAction::triggered, this, deleteSelected);
  connect(lstHistory, &QListWidget::currentRowChanged, this,
          [this](int row) { btnDeletePicture->setEnabled(row >= 0); });
}

void TKestrowPicturesTab::ShowPreview(const QImage &image)
{
  FPreview = image;
  imgCameraView->SetBitmap(QPixmap::fromImage(image));
}

void TKestrowPicturesTab::AddItem(const TPicture &picture)
{
  auto *item = new QListWidgetItem(picture.Text);
  // The list keeps a small copy: the picture itself is the list's (TKestrowPictures).
  const QImage icon = picture.Bitmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  item->setData(PictureBitmapRole, icon);
  item->setData(PictureDetailRole, picture.Detail);
  item->setData(PictureTagRole, picture.Tag);
  item->setData(PictureIdRole, picture.Id);
  item->setToolTip(picture.Detail);
  item->setIcon(QIcon(QPixmap::fromImage(icon)));
  lstHistory->setUpdatesEnabled(false);
  lstHistory->addItem(item);
  lstHistory->setUpdatesEnabled(true);
  // Selecting the new item makes it the current row, which also enables the delete button.
  lstHistory->setCurrentItem(item);
}

void TKestrowPicturesTab::RenameItem(int index, const QString &name)
{
  // The index is a row of the list, which matches the picture's index in TKestrowPictures while
  // both are appended and removed in the same order.
  QListWidgetItem *item = lstHistory->item(index);
  item->setText(name);
  item->setData(PictureTagRole, 1);
}

void TKestrowPicturesTab::Clear()
{
  lstHistory->clear();
}

bool TKestrowPicturesTab::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == imgCameraView && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
    emit PreviewClicked();
  // The base result is returned, so the event still reaches the image widget.
  return QWidget::eventFilter(watched, event);
}
