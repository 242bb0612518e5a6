#pragma once

#include "framework/ui/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QImage>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <vector>

// Figures of what a screen really shows, taken from grabbed pixels: how well its text stands out
// from every pixel behind it, how visible a focus mark is, and how big the parts a finger taps are.
namespace ScreenMeasure {

inline QImage Pixels(QWidget *widget, const QRect &area = QRect())
{
  return widget->grab(area.isValid() ? area : widget->rect()).toImage().convertToFormat(QImage::Format_RGB32);
}

struct TTextContrast {
  double Ratio = 0; // the worst line: text against what is behind it there
  QColor Text;      // the text's colour: the one that stands out most from the image's main colour
  QColor Behind;    // the background on the worst line
  QString Describe() const
  {
    return QStringLiteral("%1 on %2: %3").arg(Text.name(), Behind.name()).arg(Ratio, 0, 'f', 2);
  }
};

// The text's contrast with the background on every pixel line it covers. The background of a line
// is its most frequent colour among the pixels that are not text, so a gradient behind the text is
// judged at its worst line, not at its average.
inline TTextContrast TextOnEveryPixel(const QImage &image)
{
  TTextContrast result;
  QHash<QRgb, int> count;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ++count[image.pixel(x, y) | 0xFF000000];
  if (count.isEmpty())
    return result;
  QRgb main = count.cbegin().key();
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (it.value() > count.value(main))
      main = it.key();
  QRgb text = main;
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (Theme::ContrastRatio(QColor(it.key()), QColor(main)) >
        Theme::ContrastRatio(QColor(text), QColor(main)))
      text = it.key();
  result.Text = QColor(text);
  result.Behind = QColor(main);
  result.Ratio = Theme::ContrastRatio(result.Text, result.Behind);
  if (text == main)
    return result;
  // Pixels nearer the text's colour than the main colour are text (the edges of anti-aliased glyphs).
  const auto isText = [&](QRgb p) {
    return Theme::ContrastRatio(QColor(p), result.Text) < Theme::ContrastRatio(QColor(p), result.Behind);
  };
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (isText(image.pixel(x, y) | 0xFF000000))
        box |= QRect(x, y, 1, 1);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    QHash<QRgb, int> line;
    for (int x = box.left(); x <= box.right(); ++x)
      if (const QRgb p = image.pixel(x, y) | 0xFF000000; !isText(p))
        ++line[p];
    if (line.isEmpty())
      continue;
    QRgb behind = line.cbegin().key();
    for (auto it = line.cbegin(); it != line.cend(); ++it)
      if (it.value() > line.value(behind))
        behind = it.key();
    const double ratio = Theme::ContrastRatio(result.Text, QColor(behind));
    if (ratio < result.Ratio) {
      result.Ratio = ratio;
      result.Behind = QColor(behind);
    }
  }
  return result;
}

struct TFocusMark {
  double Ratio = 0; // the contrast that a one-pixel outline's worth of changed pixels reaches
  int Changed = 0;  // pixels that differ between the focused and the unfocused control
  int Outline = 0;  // the pixels of a one-pixel outline of the control
  QString Describe() const
  {
    return QStringLiteral("%1 of %2 outline pixels changed, reaching %3:1")
        .arg(Changed)
        .arg(Outline)
        .arg(Ratio, 0, 'f', 2);
  }
};

// How the focused control differs from the same control without the focus, pixel by pixel.
inline TFocusMark FocusMark(const QImage &unfocused, const QImage &focused)
{
  TFocusMark mark;
  mark.Outline = 2 * (focused.width() + focused.height());
  std::vector<double> ratios;
  for (int y = 0; y < std::min(focused.height(), unfocused.height()); ++y)
    for (int x = 0; x < std::min(focused.width(), unfocused.width()); ++x)
      if (focused.pixel(x, y) != unfocused.pixel(x, y))
        ratios.push_back(Theme::ContrastRatio(QColor(focused.pixel(x, y)), QColor(unfocused.pixel(x, y))));
  mark.Changed = int(ratios.size());
  if (mark.Changed >= mark.Outline) {
    std::nth_element(ratios.begin(), ratios.begin() + (mark.Outline - 1), ratios.end(), std::greater<>());
    mark.Ratio = ratios[mark.Outline - 1];
  }
  return mark;
}

// The control grabbed without and with the keyboard focus.
inline TFocusMark FocusMarkOf(QWidget *widget)
{
  QWidget *other = QApplication::focusWidget();
  if (other == widget || !other)
    widget->clearFocus();
  else
    other->setFocus(Qt::OtherFocusReason);
  widget->clearFocus();
  QApplication::processEvents();
  const QImage before = Pixels(widget);
  widget->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage after = Pixels(widget);
  return FocusMark(before, after);
}

struct TTarget {
  QString Name;
  QRect Rect;
};

// The parts of the controls under `root` that a finger taps on their own: spin-box arrows, the
// calendar or list button of a date edit or combo box, the check boxes of a list or grid's first row,
// and every button. Only what is shown and enabled counts.
inline QList<TTarget> TapTargets(QWidget *root)
{
  QList<TTarget> targets;
  for (QWidget *w : root->findChildren<QWidget *>()) {
    if (!w->isVisible() || !w->isEnabled() || w->width() == 0)
      continue;
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    auto *dateEdit = qobject_cast<QDateTimeEdit *>(w);
    if (qobject_cast<QComboBox *>(w) || (dateEdit && dateEdit->calendarPopup())) {
      QStyleOptionComboBox option;
      option.initFrom(w);
      option.subControls = QStyle::SC_All;
      option.editable = dateEdit || static_cast<QComboBox *>(w)->isEditable();
      targets.append({name + QStringLiteral(" button"),
                      w->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, w)});
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w);
               spin && spin->buttonSymbols() != QAbstractSpinBox::NoButtons) {
      QStyleOptionSpinBox option;
      option.initFrom(w);
      option.subControls = QStyle::SC_All;
      option.buttonSymbols = spin->buttonSymbols();
      option.frame = spin->hasFrame();
      for (const auto &[sub, part] :
           {std::pair{QStyle::SC_SpinBoxUp, "up"}, {QStyle::SC_SpinBoxDown, "down"}})
        targets.append({name + QLatin1Char(' ') + QLatin1String(part),
                        w->style()->subControlRect(QStyle::CC_SpinBox, &option, sub, w)});
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
      for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
        const QModelIndex index = view->model()->index(0, column, view->rootIndex());
        if (!(view->model()->flags(index) & Qt::ItemIsUserCheckable) || view->visualRect(index).isEmpty())
          continue;
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        option.index = index;
        option.widget = view;
        option.displayAlignment = Qt::AlignCenter;
        targets.append(
            {name + QStringLiteral(" check ") + view->model()->headerData(column, Qt::Horizontal).toString(),
             w->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)});
      }
    } else if (qobject_cast<QAbstractButton *>(w) && !name.startsWith(QLatin1String("qt_"))) {
      targets.append({name, w->rect()});
    }
  }
  return targets;
}

// The height of a combo box's pop-up rows, as the pop-up lays them out.
inline int PopupRowHeight(QComboBox *combo)
{
  if (combo->count() == 0)
    return 0;
  combo->showPopup();
  QApplication::processEvents();
  const int height = combo->view()->visualRect(combo->model()->index(0, combo->modelColumn())).height();
  combo->hidePopup();
  return height;
}

} // namespace ScreenMeasure
