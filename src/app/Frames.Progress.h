#pragma once

#include <QWidget>

class QVariantAnimation;

// A busy indicator over the screen: an arc turning once a second inside a circle.
class TProgressFrame : public QWidget {
  Q_OBJECT
public:
  explicit TProgressFrame(QWidget *parent = nullptr);

  QVariantAnimation *ProgFloatAnimation = nullptr;
  double RotationAngle() const { return FRotationAngle; }

  void ShowActivity();
  void HideActivity();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double FRotationAngle = 0;
};
