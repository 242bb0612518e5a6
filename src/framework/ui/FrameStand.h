#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TFrameStand;

// A hosted screen: the frame plus its show and hide operations. Created once by a TFrameStand and kept
// for the life of the stand; the frame itself belongs to its parent widget.
class TFrameInfoBase {
public:
  virtual ~TFrameInfoBase() = default;
  QWidget *FrameWidget() const { return FFrame.data(); }
  // Shown by its stand (and not hidden since), whether or not its window is on screen yet.
  bool Visible() const { return FFrame && !FFrame->isHidden(); }
  // Aligns the frame to fill its parent, puts it on top and shows it; the stand's top-most frame, while
  // shown, stays above it.
  void Show();
  // Hides the frame after delayMs and then runs `then` on the main thread. The frames have no hide
  // animations, so with a delay of 0 both happen at once, within this call.
  void Hide(int delayMs = 0, std::function<void()> then = {});

protected:
  explicit TFrameInfoBase(QWidget *frame) : FFrame(frame) {}

private:
  friend class TFrameStand;
  QPointer<QWidget> FFrame;
  TFrameStand *FStand = nullptr;
};

template <class T> class TFrameInfo : public TFrameInfoBase {
public:
  explicit TFrameInfo(T *frame) : TFrameInfoBase(frame) {}
  T *Frame() const { return static_cast<T *>(FrameWidget()); }
};

// Creates hosted frames under a parent and keeps each one aligned to fill it.
class TFrameStand : public QObject {
  Q_OBJECT
  friend class TFrameInfoBase;

public:
  explicit TFrameStand(QObject *owner = nullptr);

  // A new, hidden frame of class T under parent; the stand keeps the returned frame info.
  template <class T> TFrameInfo<T> *NewFrame(QWidget *parent)
  {
    auto *frame = new T(parent);
    auto info = std::make_unique<TFrameInfo<T>>(frame);
    TFrameInfo<T> *result = info.get();
    Adopt(frame, parent, std::move(info));
    return result;
  }

  static void FillParent(QWidget *frame);

  // The frame that no other frame of this stand may cover while it is shown (the overlay dialog). It
  // is only raised among its siblings, so it belongs under the window itself.
  void SetTopMost(TFrameInfoBase *info) { FTopMost = info; }
  TFrameInfoBase *TopMost() const { return FTopMost; }
  void KeepTopMostOnTop();

  // Taps that repeat the one that closed a screen (the same spot, each within this time of the last)
  // were meant for the screen that is gone: nobody takes them.
  static constexpr qint64 ClosingTapMs = 400;
  static constexpr int ClosingTapDistance = 24;
  void ScreenClosing(QWidget *frame);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Adopt(QWidget *frame, QWidget *parent, std::unique_ptr<TFrameInfoBase> info);

  std::vector<std::unique_ptr<TFrameInfoBase>> FInfos;
  TFrameInfoBase *FTopMost = nullptr;
  QPointF FLastPress; // where the last tap taken came down, in global coordinates
  QPointer<QWidget> FLastPressOn;
  QEvent *FLastPressEvent = nullptr;
  QElapsedTimer FLastPressAt;
  QElapsedTimer FClosedAt; // since a screen closed, or since the last tap meant for it
  QPointF FClosingTap;
  bool FSwallowRelease = false;
};
