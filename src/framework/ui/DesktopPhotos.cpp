/*
 * Gives the desktop a camera and a photo library that both work through a picture-file dialog.
 * Taking a photo or picking one from the library opens a chooser, reads the chosen file with its
 * orientation applied, and hands the image to the caller's callback. Saving to the library writes
 * a numbered PNG into a folder. That folder is the one given to InstallDesktopPhotoServices, or
 * else a folder under the user's pictures location, or under the app data folder when there is no
 * pictures location. The chosen folder lives in a file-scope string, so installing must come
 * before any library call for it to take effect.
 */
#include "DesktopPhotos.h"

#include "framework/Dialogs.h"
#include "framework/device/AppPaths.h"
#include "framework/device/Photos.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

namespace {

// Set only by InstallDesktopPhotoServices. While it is empty, the default folder is worked out
// again on each call.
QString FLibraryFolder;

// Builds the dialog filter from every format the image reader supports. For example, the formats
// png and jpg give "Pictures (*.png *.jpg)".
QString ImageFilter()
{
  QStringList patterns;
  for (const QByteArray &format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QStringLiteral("Pictures (%1)").arg(patterns.join(u' '));
}

// There is no camera on the desktop: the user picks the photo as a file instead, and the dialog says so.
// A picture file chosen in a dialog of that title, opened in folder; onTaken gets it, a file that is
// no picture gets a message.
void ChoosePhotoFile(const QString &title, const QString &folder, const QString &accept, TPhotoTaken onTaken)
{
  // The dialog is parented to the active window and deleted when it closes, so nothing here keeps
  // it. open() returns at once, and the result arrives later through fileSelected.
  auto *dialog = new QFileDialog(QApplication::activeWindow(), title, folder, ImageFilter());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setLabelText(QFileDialog::Accept, accept);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [onTaken = std::move(onTaken)](const QString &file) {
                     QImageReader reader(file);
                     // Applies the file's own orientation tag so that a photo taken sideways
                     // arrives upright.
                     reader.setAutoTransform(true);
                     const QImage image = reader.read();
                     // A file that cannot be decoded gets a message naming the file and the
                     // reader's reason, and onTaken is not called. If the user cancels, neither
                     // happens.
                     if (image.isNull())
                       ShowMessage(QStringLiteral("%1 is not a picture: %2")
                                       .arg(QFileInfo(file).fileName(), reader.errorString()));
                     else if (onTaken)
                       onTaken(image);
                   });
  dialog->open();
}

// There is no camera on the desktop: the user picks the photo as a file instead, and the dialog says so.
class TDesktopCameraService final : public TCameraService {
protected:
  void Take(TPhotoTaken onTaken) override
  {
    // The camera opens in the pictures location with its accept button labelled Take, not in the
    // library folder.
    ChoosePhotoFile(QStringLiteral("Camera (stand-in): choose a photo file"),
                    QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                    QStringLiteral("Take"), std::move(onTaken));
  }
};

class TDesktopPhotoLibraryService final : public TPhotoLibraryService {
public:
  bool Available() const override { return true; }
  void AddToSavedPhotosAlbum(const QImage &image) override
  {
    const QString folder = DesktopPhotoLibraryFolder();
    if (!QDir().mkpath(folder))
      throw Exception(QStringLiteral("The folder %1 cannot be made.").arg(folder));
    // The stamp is to the second. The loop below adds a counter that starts at 1, so two saves
    // within one second get names ending in -1.png and -2.png.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path;
    for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
      path = QDir(folder).filePath(QStringLiteral("IMG-%1-%2.png").arg(stamp).arg(n));
    QImageWriter writer(path, "png");
    if (!writer.write(image))
      throw Exception(QStringLiteral("%1 cannot be written: %2").arg(path, writer.errorString()));
  }

protected:
  void Pick(TPhotoTaken onPicked) override
  {
    const QString folder = DesktopPhotoLibraryFolder();
    // Unlike saving, a folder that cannot be made is not reported here; the dialog is opened with
    // it all the same.
    QDir().mkpath(folder);
    ChoosePhotoFile(QStringLiteral("Photo library: choose a photo"), folder, QStringLiteral("Choose"),
                    std::move(onPicked));
  }
};

} // namespace

// Returns the installed folder when one was given. Otherwise it builds a fixed subfolder of the
// pictures location, or of the app data "Pictures" folder when the platform reports no pictures
// location.
QString DesktopPhotoLibraryFolder()
{
  if (!FLibraryFolder.isEmpty())
    return FLibraryFolder;
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty())
    pictures = AppPaths::DataFile(QStringLiteral("Pictures"));
  return QDir(pictures).filePath(QStringLiteral("QVX Time Clock"));
}

void InstallDesktopPhotoServices(const QString &libraryFolder)
{
  // An empty folder string keeps the default.
  FLibraryFolder = libraryFolder;
  TCameraServices::Set(std::make_unique<TDesktopCameraService>());
  TPhotoLibraryServices::Set(std::make_unique<TDesktopPhotoLibraryService>());
}
