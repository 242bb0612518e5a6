// The pictures of the yard-receiving screen: taking them, the list and its preview, the full-screen
// view, the rename of an asset's pictures, the Send rule and the test hooks.
#include "Frames.Kestrow.h"

#include "capture/CaptureClientdm.h"
#include "framework/Dialogs.h"
#include "framework/data/MemTable.h"
#include "framework/device/Photos.h"
#include "framework/ui/Shell.h"
#include "session/Session.h"
#include "viewers/ImageZoomU.h"

#include <QAction>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

using namespace KestrowPictures;

TKestrowFrame::TTestHooks &TKestrowFrame::TestHooks()
{
  static TTestHooks hooks;
  return hooks;
}

void TKestrowFrame::ConnectPictures()
{
  connect(tabPictures, &TKestrowPicturesTab::ItemDeleted, this,
          [this](int row) { Guarded([&] { lstHistoryDeleteItem(row); }); });
  connect(tabPictures, &TKestrowPicturesTab::ItemClicked, this,
          [this](QListWidgetItem *item) { Guarded([&] { lstHistoryItemClick(item); }); });
  connect(tabPictures, &TKestrowPicturesTab::ItemDoubleClicked, this,
          [this] { Guarded([this] { lstHistoryDblClick(); }); });
  connect(tabPictures, &TKestrowPicturesTab::PreviewClicked, this,
          [this] { Guarded([this] { imgCameraViewClick(); }); });

  // The camera and the photo library answer later; the frame may be gone by then.
  connect(TakePhotoFromCameraAction1, &QAction::triggered, this, [this] {
    CameraService().TakePhoto([frame = QPointer<TKestrowFrame>(this)](const QImage &image) {
      if (frame)
        Guarded([&] { frame->TakePhotoFromCameraAction1DidFinishTaking(image); });
    });
  });
  connect(TakePhotoFromLibraryAction, &QAction::triggered, this, [this] {
    PhotoLibraryService().PickPhoto([frame = QPointer<TKestrowFrame>(this)](const QImage &image) {
      if (frame)
        Guarded([&] { frame->TakePhotoFromLibraryActionDidFinishTaking(image); });
    });
  });
}

void TKestrowFrame::ShowInPreview(const QImage &Image)
{
  tabPictures->ShowPreview(Image);
}

QList<QImage> TKestrowFrame::Pictures() const
{
  QList<QImage> pictures;
  for (const TPicture &picture : FPictures.Items())
    pictures << picture.Picture();
  return pictures;
}

void TKestrowFrame::TakePhotoFromLibrary()
{
  TakePhotoFromLibraryAction->trigger();
}

void TKestrowFrame::AddPicture(const QImage &Image, const QString &name, const QString &path)
{
  // Kept as the server is sent it: a 16-bit photo would make a PNG of twice the size it can take.
  TPicture picture{0, path, EightBitsAChannel(Image), name, FScan->ScanData(), 0, {}, false};
  // Its PNG is made while the worker goes on (what Send sends). The list keeps the PNG alone: the
  // encoder holds the pixels until it is done with them, so no photo's 12 MB stay while the event loop
  // does not run (photos taken in a row, then Send).
  picture.Png = EncodeLater(&FEncoders, picture.Bitmap);
  picture.Encoding = true;
  const int index = FPictures.Append(std::move(picture));
  tabPictures->AddItem(FPictures.At(index)); // its icon from the pixels
  FPictures.DropBitmap(FPictures.At(index).Id);
  ActivateSendButton();
}

void TKestrowFrame::TakePhotoFromCameraAction1DidFinishTaking(const QImage &Image)
{
  ShowInPreview(Image);
  FScan->SetPictureNumber(FScan->PictureNumber() + 1);
  AddPicture(Image, PictureName(FScan->Suffix(), FScan->PictureNumber()));
}

void TKestrowFrame::TakePhotoFromLibraryActionDidFinishTaking(const QImage &Image)
{
  DoDidFinishLibrary(Image);
}

void TKestrowFrame::DoDidFinishLibrary(const QImage &Image)
{
  ShowInPreview(Image);
  FScan->SetPictureNumber(FScan->PictureNumber() + 1);
  AddPicture(tabPictures->Preview(), PictureName(FScan->Suffix(), FScan->PictureNumber()));
}

void TKestrowFrame::DoIt()
{
  PhotoLibraryService().PickPhoto([frame = QPointer<TKestrowFrame>(this)](const QImage &image) {
    if (frame)
      Guarded([&] { frame->DoDidFinishLibrary(image); });
  });
}

void TKestrowFrame::lstHistoryItemClick(QListWidgetItem *item)
{
  const int index = item ? FPictures.IndexOf(item->data(PictureIdRole).toULongLong()) : -1;
  if (index >= 0)
    ShowInPreview(FPictures.At(index).Picture());
}

void TKestrowFrame::lstHistoryDeleteItem(int AIndex)
{
  const int preview = FPictures.Delete(AIndex);
  if (preview >= 0) {
    ShowInPreview(FPictures.At(preview).Picture());
    lstHistory->setCurrentRow(preview);
  } else {
    ShowInPreview(QImage());
  }
  ActivateSendButton();
}

void TKestrowFrame::imgCameraViewClick()
{
  if (!FPictures.IsEmpty())
    ShowPicture(tabPictures->Preview());
}

void TKestrowFrame::ShowPicture(const QImage &bitmap)
{
  CapturedImage() = QPixmap::fromImage(bitmap);
  TriggerShellAction(QStringLiteral("ShowPictureAction"));
}

void TKestrowFrame::lstHistoryDblClick()
{
  if (!KestrowChecklist::IsAsset(FScan->Prefix()) || FRenameId != 0)
    return; // one rename question at a time (a double tap also comes as a double click)
  QListWidgetItem *item = lstHistory->currentItem();
  if (!item)
    return;
  if (RefusedAsSent(item->data(PictureIdRole).toULongLong()))
    return;
  FRenameId = item->data(PictureIdRole).toULongLong();
  DialogService().InputQuery(QStringLiteral("Enter Description"), {QStringLiteral("Description:")},
                             {item->text()},
                             [frame = QPointer<TKestrowFrame>(this)](int result, const QStringList &values) {
                               if (frame)
                                 Guarded([&] { frame->OnInputQueryImageDesc_Close(result, values); });
                             });
}

void TKestrowFrame::OnInputQueryImageDesc_Close(int AResult, const QStringList &AValues)
{
  const quint64 id = FRenameId;
  FRenameId = 0;
  if (AResult != mrOk || AValues.isEmpty() || IsBlank(AValues.first()) || RefusedAsSent(id))
    return;
  // Checked against the attachments of the asset on screen (a serialized asset's are its asset's).
  if (const QString refusal = RenameRefusal(AValues.first(), FScan->AssetAttachmentPath(),
                                            FScan->AssetDescription(), dmCaptureClient->FDMTFAAttach);
      !refusal.isEmpty()) {
    if (IShell *shell = Shell())
      shell->ShowMessageDlg(refusal, dtOK, msgNone);
    return;
  }
  const QString name = AValues.first().trimmed();
  if (!FPictures.Rename(id, name))
    return; // deleted while the question was open
  tabPictures->RenameItem(FPictures.IndexOf(id), name);
}

bool TKestrowFrame::RefusedAsSent(quint64 id)
{
  if (!FSentPictures.contains(id))
    return false;
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(SentPictureRefusal, dtOK, msgNone);
  return true;
}

void TKestrowFrame::ActivateSendButton()
{
  btnSend->setEnabled(SendEnabled({btnCamera->isEnabled() || btnLoad->isEnabled(), FPictures.Count(),
                                   FScan->FAHdrID(), FScan->SiteHazardConfirmed(), Session().SiteHazardInfo(),
                                   FScan->Prefix(), NothingNewToSend(), !ChecklistApplies()}));
  SetTabTextColour(TabPictures, QColor::fromRgba(PicturesTabColour(FPictures.Count())));
}

void TKestrowFrame::dbgImageDblClick()
{
  if (TestHooks().dbgImageDblClick)
    TestHooks().dbgImageDblClick(*this);
}

void TKestrowFrame::btnLoadActionExecute()
{
  if (TestHooks().btnLoadActionExecute)
    TestHooks().btnLoadActionExecute(*this);
}
