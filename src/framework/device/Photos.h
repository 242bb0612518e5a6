#pragma once

#include "DeviceService.h"
#include "codec/SysUtils.h"

#include <QImage>
#include <QList>

#include <functional>

// The device's camera and photo library. On the desktop the camera is a stand-in (a picture file the
// user chooses) and the photo library a folder under the pictures location.

using TPhotoTaken = std::function<void(const QImage &image)>;

// The longest side of a picture the camera or the photo library hands over, as a phone's take-photo
// action set to that size gives it: ten such pictures fit one upload.
inline constexpr int MaxPhotoSide = 2048;

// The picture within MaxPhotoSide on its longer side, its shape kept; a smaller one unchanged.
inline QImage PhotoSized(const QImage &image)
{
  if (image.width() <= MaxPhotoSide && image.height() <= MaxPhotoSide)
    return image;
  return image.scaled(MaxPhotoSide, MaxPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Every photo goes through PhotoSized on its way to the caller.
inline TPhotoTaken Sized(TPhotoTaken onTaken)
{
  return [onTaken = std::move(onTaken)](const QImage &image) {
    if (onTaken)
      onTaken(PhotoSized(image));
  };
}

class TCameraService {
public:
  virtual ~TCameraService() = default;
  // Asks for a photo and returns at once; onTaken runs later on the main thread with the photo, and
  // not at all when the user gives up.
  void TakePhoto(TPhotoTaken onTaken) { Take(Sized(std::move(onTaken))); }

protected:
  // The platform's photo, as it comes.
  virtual void Take(TPhotoTaken onTaken) = 0;
};

// Hands out the photos it was given, one a request, at once; none left: the user gave up. Also the
// tests' fake.
class TMemoryCameraService : public TCameraService {
public:
  QList<QImage> Photos;
  int Requests = 0;

protected:
  void Take(TPhotoTaken onTaken) override
  {
    ++Requests;
    if (!Photos.isEmpty())
      onTaken(Photos.takeFirst());
  }
};

using TCameraServices = TDeviceService<TCameraService, TMemoryCameraService>;
inline TCameraService &CameraService()
{
  return TCameraServices::Get();
}

class TPhotoLibraryService {
public:
  virtual ~TPhotoLibraryService() = default;
  // Whether the platform offers a photo library at all.
  virtual bool Available() const = 0;
  // Adds the picture to the saved-photos album; throws Exception with the reason when it cannot.
  virtual void AddToSavedPhotosAlbum(const QImage &image) = 0;
  // Asks the user for a photo of the library and returns at once; onPicked runs later on the main
  // thread with the photo, and not at all when the user gives up.
  void PickPhoto(TPhotoTaken onPicked) { Pick(Sized(std::move(onPicked))); }

protected:
  // The library's photo, as it comes.
  virtual void Pick(TPhotoTaken onPicked) = 0;
};

// Keeps the saved pictures in memory. Also the tests' fake: FailAt refuses the save of that number
// (0 the first).
class TMemoryPhotoLibraryService : public TPhotoLibraryService {
public:
  bool Available() const override { return IsAvailable; }
  void AddToSavedPhotosAlbum(const QImage &image) override
  {
    if (Attempts++ == FailAt)
      throw Exception(QStringLiteral("The photo library is full."));
    Saved.append(image);
  }
  bool IsAvailable = true;
  int FailAt = -1;
  int Attempts = 0;
  QList<QImage> Saved;
  QList<QImage> Library;

protected:
  // Hands out the library's photos, one a request; none left: the user gave up.
  void Pick(TPhotoTaken onPicked) override
  {
    if (!Library.isEmpty())
      onPicked(Library.takeFirst());
  }
};

using TPhotoLibraryServices = TDeviceService<TPhotoLibraryService, TMemoryPhotoLibraryService>;
inline TPhotoLibraryService &PhotoLibraryService()
{
  return TPhotoLibraryServices::Get();
}
