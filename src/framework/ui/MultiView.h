#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

// The side drawer: a panel that slides over its parent from the left, with a shadow over the rest that
// closes it when tapped. Its master button opens and closes it.
class TMultiView : public QWidget {
  Q_OBJECT
public:
  enum class TMode { Drawer };

  explicit TMultiView(QWidget *parent);

  QWidget *Panel() const { return FPanel; }
  void SetMasterButton(QAbstractButton *button);
  QAbstractButton *MasterButton() const { return FMasterButton; }
  void SetMode(TMode mode) { FMode = mode; }
  TMode Mode() const { return FMode; }
  void SetDrawerWidth(int width);
  int DrawerWidth() const { return FDrawerWidth; }
  void SetShadowEnabled(bool enabled);
  bool ShadowEnabled() const { return FShadowEnabled; }
  void SetTouchAreaSize(int size) { FTouchAreaSize = size; }
  int TouchAreaSize() const { return FTouchAreaSize; }

  bool IsShowed() const { return isVisible(); }
  void ShowMaster();
  void HideMaster();

signals:
  void StartShowing();
  void StartHiding();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void Realign();

  QWidget *FPanel = nullptr;
  QPointer<QAbstractButton> FMasterButton;
  TMode FMode = TMode::Drawer;
  int FDrawerWidth = 500;
  int FTouchAreaSize = 15;
  bool FShadowEnabled = true;
};
