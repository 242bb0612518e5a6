#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line where the next one would not fit, so a bar
// of controls stays whole at a phone's width and on one line on a desktop.
class TFlowLayout : public QLayout {
public:
  explicit TFlowLayout(QWidget *parent = nullptr, int spacing = 6);
  ~TFlowLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

private:
  int Arrange(const QRect &rect, bool apply) const;

  QList<QLayoutItem *> FItems;
};
