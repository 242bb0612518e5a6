#include "Theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

double Channel(double c)
{
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Check boxes and radio buttons take their clicks on the whole widget: the box and its label alone
// are smaller than a finger.
class TTouchStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
  {
    if ((element == SE_CheckBoxClickRect || element == SE_RadioButtonClickRect) && widget)
      return widget->rect();
    return QProxyStyle::subElementRect(element, option, widget);
  }
};

QStyle *TouchStyle()
{
  static QStyle *style = [] {
    auto *proxy = new TTouchStyle(QStyleFactory::create(QApplication::style()->name()));
    proxy->setParent(qApp);
    return proxy;
  }();
  return style;
}

class TInsideWindow : public QObject {
public:
  TInsideWindow(QWidget *popup, QWidget *anchor) : QObject(popup), FAnchor(anchor) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    auto *popup = qobject_cast<QWidget *>(watched);
    if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && popup && FAnchor && !FMoving) {
      const QRect window = FAnchor->window()->geometry();
      QRect r = popup->geometry();
      if (r.width() > window.width())
        r.setWidth(window.width());
      r.moveLeft(std::clamp(r.left(), window.left(), window.right() + 1 - r.width()));
      if (r.bottom() > window.bottom())
        r.moveBottom(window.bottom());
      if (r.top() < window.top())
        r.moveTop(window.top());
      if (r != popup->geometry()) {
        FMoving = true;
        popup->setGeometry(r);
        FMoving = false;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPointer<QWidget> FAnchor;
  bool FMoving = false;
};

} // namespace

void KeepInsideWindow(QWidget *popup, QWidget *anchor)
{
  popup->installEventFilter(new TInsideWindow(popup, anchor));
}

QFont SansFont(int pixelSize)
{
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(pixelSize, MinTextPixels));
  return font;
}

void SetFontPixels(QWidget *widget, int pixels, bool bold)
{
  QFont font = widget->font();
  font.setPixelSize(std::max(pixels, MinTextPixels));
  font.setBold(bold);
  widget->setFont(font);
}

double Luminance(const QColor &colour)
{
  return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF()) +
         0.0722 * Channel(colour.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Over(const QColor &top, const QColor &bottom)
{
  const int a = top.alpha();
  auto mix = [a](int t, int b) { return (t * a + b * (255 - a) + 127) / 255; };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

QColor ReadableOn(const QColor &colour, const QColor &background, double ratio)
{
  QColor c = colour.toHsl();
  c.setAlpha(255);
  const bool darken = Luminance(background) >= 0.18;
  for (int i = 0; i < 256 && ContrastRatio(c, background) < ratio; ++i) {
    const int l = c.lightness() + (darken ? -4 : 4);
    if (l < 0 || l > 255)
      return darken ? QColor(Qt::black) : QColor(Qt::white);
    c.setHsl(c.hue(), c.saturation(), l);
  }
  return c.toRgb();
}

QColor FillForWhiteText(const QColor &colour, double ratio)
{
  QColor c = colour.toHsl();
  c.setAlpha(255);
  while (ContrastRatio(c, Qt::white) < ratio && c.lightness() > 0)
    c.setHsl(c.hue(), c.saturation(), std::max(0, c.lightness() - 4));
  return c.toRgb();
}

void MakeTouchFriendly(QWidget *root)
{
  const QList<QWidget *> widgets = root->findChildren<QWidget *>();
  for (QWidget *w : widgets) {
    // Text boxes too; a spin box's or combo box's own line edit follows its box.
    const bool inner =
        qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget());
    if ((qobject_cast<QLineEdit *>(w) && !inner) || qobject_cast<QAbstractSpinBox *>(w))
      w->setMinimumHeight(std::max(w->minimumHeight(), TouchSize));
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) {
      w->setMinimumHeight(std::max(w->minimumHeight(), TouchSize));
      w->setMinimumWidth(std::max(w->minimumWidth(), TouchSize));
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
      w->setStyle(TouchStyle());
  }
}

} // namespace Theme
