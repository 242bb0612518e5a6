#pragma once

#include "DeviceService.h"
#include "framework/SysUtils.h"

#include <QImage>
#include <QList>

#include <functional>

// The device's camera and photo library. On the desktop the camera is a stand-in (a picture file the
// user chooses) and the photo library a folder under the pictures location.

using TPhotoTaken = std::function<void(const QImage &image)>;

class TCameraService {
public:
  virtual ~TCameraService() = default;
  // Asks for a photo and returns at once; onTaken runs later on the main thread with the photo, and
  // not at all when the user gives up.
  virtual void TakePhoto(TPhotoTaken onTaken) = 0;
};

// Hands out the photos it was given, one a request, at once; none left: the user gave up. Also the
// tests' fake.
class TMemoryCameraService : public TCameraService {
public:
  void TakePhoto(TPhotoTaken onTaken) override
  {
    ++Requests;
    if (!Photos.isEmpty() && onTaken)
      onTaken(Photos.takeFirst());
  }
  QList<QImage> Photos;
  int Requests = 0;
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
  virtual void PickPhoto(TPhotoTaken onPicked) = 0;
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
  // Hands out the library's photos, one a request; none left: the user gave up.
  void PickPhoto(TPhotoTaken onPicked) override
  {
    if (!Library.isEmpty() && onPicked)
      onPicked(Library.takeFirst());
  }
  bool IsAvailable = true;
  int FailAt = -1;
  int Attempts = 0;
  QList<QImage> Saved;
  QList<QImage> Library;
};

using TPhotoLibraryServices = TDeviceService<TPhotoLibraryService, TMemoryPhotoLibraryService>;
inline TPhotoLibraryService &PhotoLibraryService()
{
  return TPhotoLibraryServices::Get();
}
