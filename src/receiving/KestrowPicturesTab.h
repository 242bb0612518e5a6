#pragma once

#include <QImage>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class TImage;
struct TPicture;

// The "Pictures" tab of the yard-receiving screen: the preview of one picture above the list of the
// document's pictures, and the button that deletes the chosen one. It shows what it is told and
// reports what the user does; the screen decides.
class TKestrowPicturesTab : public QWidget {
  Q_OBJECT
public:
  // What a picture item of lstHistory carries besides its text (the picture's name).
  enum TPictureRole : int {
    PictureBitmapRole = Qt::UserRole, // QImage: the picture at icon size
    PictureDetailRole,                // the code it was taken under (ScanData)
    PictureTagRole,                   // 1 once the user renamed it
    PictureIdRole,                    // the picture's id in the screen's picture list
  };

  explicit TKestrowPicturesTab(QWidget *parent = nullptr);

  TImage *imgCameraView = nullptr;
  QListWidget *lstHistory = nullptr;
  QPushButton *btnDeletePicture = nullptr; // removes the selected picture

  // The picture the preview shows; a null picture clears it.
  void ShowPreview(const QImage &image);
  const QImage &Preview() const { return FPreview; }
  // Appends the picture's item and selects it.
  void AddItem(const TPicture &picture);
  // The item of the picture at `index` gets the new name and the renamed tag.
  void RenameItem(int index, const QString &name);
  void Clear();

signals:
  void PreviewClicked();
  void ItemClicked(QListWidgetItem *item);
  void ItemDoubleClicked();
  // The item at `row` has been taken out of the list.
  void ItemDeleted(int row);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QImage FPreview;
};
