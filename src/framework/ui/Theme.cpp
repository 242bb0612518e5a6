/*
 * Supplies the program's look: a proxy over Fusion that enlarges indicators, scroll bars and spin
 * or combo buttons and paints solid focus rings, a palette built from Theme's colours, and helpers
 * that fit single widgets. ProgramStyle hands out one style object created on first call;
 * ApplyProgramLook installs it with the palette, and MakeTouchFriendly also sets it on each check
 * box and radio button directly. The helpers attach small event-filter objects parented to the
 * widget they watch, so each filter is deleted with that widget. The colour functions compute WCAG
 * luminance and contrast, blend colours, and step lightness until a required contrast is met.
 */
#include "Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

// Turns an sRGB component in 0..1 into linear light, the step WCAG relative luminance takes before
// weighting; 0 stays 0 and 1 stays 1.
double Channel(double c)
{
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Side of the drawn check and radio indicators; their tap area is widened separately in
// subElementRect, so the mark stays smaller than TouchSize.
constexpr int IndicatorSize = 24;

// Integer division puts an odd leftover pixel on the right or bottom; for an area 100 wide and w
// 24 the rect starts 38 pixels in.
QRect Centred(const QRect &area, int w, int h)
{
  return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

// A solid ring of FocusWidth pixels just inside `r`.
void DrawRing(QPainter *painter, const QRect &r, const QColor &colour)
{
  // Antialiasing is off so each band is exactly w pixels and sharp; bottom() and right() are
  // inclusive, hence the +1: for a rect with top 0 and height 30, bottom() is 29 and the bottom
  // band starts at row 28.
  const int w = FocusWidth;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(QRect(r.left(), r.top(), r.width(), w), colour);
  painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour);
  painter->fillRect(QRect(r.left(), r.top(), w, r.height()), colour);
  painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), colour);
  painter->restore();
}

// Both flags are required, so a disabled widget that still reports focus gets no ring.
bool Focused(const QStyleOption *option)
{
  return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled);
}

// The list of a combo box's pop-up: the view sits in a container whose parent is the box.
bool InComboPopup(const QWidget *widget)
{
  // Checks the widget and at most two ancestors: the view, its container, then the combo box.
  for (int i = 0; widget && i < 3; ++i, widget = widget->parentWidget())
    if (qobject_cast<const QComboBox *>(widget))
      return true;
  return false;
}

// Fusion drawn for fingers and for reading at arm's length: flat selections in the brand blue, a solid
// focus ring, spin-box arrows side by side and a calendar or list button as wide as a fingertip, check
// boxes that take a tap on their whole area, pop-up rows of touch height.
class TProgramStyle : public QProxyStyle {
public:
  // Every override below falls back to this Fusion base for the cases it does not handle.
  TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
  {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return IndicatorSize;
    case PM_ScrollBarExtent:
      return TouchSize; // a scroll bar is dragged with a finger too
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

  using QProxyStyle::polish;
  void polish(QWidget *widget) override
  {
    QProxyStyle::polish(widget);
    if (auto *calendar = qobject_cast<QCalendarWidget *>(widget))
      PolishCalendar(calendar);
  }

  QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
  {
    // The whole widget rect becomes the click area, so a tap on the label or on blank space beside
    // it toggles the box.
    if ((element == SE_CheckBoxClickRect || element == SE_RadioButtonClickRect) && widget)
      return widget->rect();
    const QRect r = QProxyStyle::subElementRect(element, option, widget);
    // A check box in a list or grid is hit anywhere in a finger-sized square around it.
    if (element == SE_ItemViewItemCheckIndicator && r.isValid()) {
      // Example: an indicator at (4,10) of 24x24 gives a 44x44 hit at (-6,0); the clamp moves it
      // to the cell's left edge, and the intersection keeps it inside the cell. The max() keeps
      // clamp's upper bound from falling below its lower one in a cell narrower than 44.
      QRect hit = Centred(r, TouchSize, TouchSize);
      const QRect cell = option->rect;
      hit.moveLeft(
          std::clamp(hit.left(), cell.left(), std::max(cell.left(), cell.right() + 1 - hit.width())));
      hit.moveTop(std::clamp(hit.top(), cell.top(), std::max(cell.top(), cell.bottom() + 1 - hit.height())));
      return hit & cell;
    }
    return r;
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                       const QWidget *widget) const override
  {
    const QRect r = option->rect;
    // Button width: TouchSize, but never more than a third of the control, so a narrow box keeps
    // an edit field; a width of 90 gives 30, a width of 200 gives 44.
    const int b = std::min(TouchSize, r.width() / 3);
    if (control == CC_SpinBox) {
      const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
      if (spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        switch (sub) {
        // Up is the rightmost button and Down sits left of it. With width 200 and b 44, Up covers
        // x 156..199, Down 112..155, and the field covers x 3..110.
        case SC_SpinBoxUp:
          return QRect(r.right() - b + 1, r.top(), b, r.height());
        case SC_SpinBoxDown:
          return QRect(r.right() - 2 * b + 1, r.top(), b, r.height());
        case SC_SpinBoxEditField:
          return QRect(r.left() + 3, r.top() + 3, r.width() - 2 * b - 4, r.height() - 6);
        default:
          break;
        }
      }
    }
    // The combo arrow uses the same b as the spin buttons; the edit field keeps Fusion's rect but
    // never reaches under the arrow.
    if (control == CC_ComboBox) {
      if (sub == SC_ComboBoxArrow)
        return QRect(r.right() - b + 1, r.top(), b, r.height());
      if (sub == SC_ComboBoxEditField) {
        QRect field = QProxyStyle::subControlRect(control, option, sub, widget);
        field.setRight(std::min(field.right(), r.right() - b));
        return field;
      }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                         const QWidget *widget) const override
  {
    // Widths match subControlRect: a spin box gets its contents plus two buttons plus 10, a combo
    // box its contents plus one button plus 12. Only the rows of a combo pop-up grow to TouchSize;
    // other menus and views keep Fusion's height.
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    switch (type) {
    case CT_SpinBox:
      if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
          spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons)
        size.setWidth(contents.width() + 2 * TouchSize + 10);
      size.setHeight(std::max(size.height(), TouchSize));
      break;
    case CT_ComboBox:
      size.setWidth(contents.width() + TouchSize + 12);
      size.setHeight(std::max(size.height(), TouchSize));
      break;
    case CT_MenuItem:
    case CT_ItemViewItem:
      if (InComboPopup(widget))
        size.setHeight(std::max(size.height(), TouchSize));
      break;
    default:
      break;
    }
    return size;
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
  {
    switch (element) {
    case PE_PanelItemViewItem:
      // One flat fill, so text on a selected row reads the same on every pixel.
      if (option->state & State_Selected) {
        // Uses the Active highlight even when the window is inactive, so a selection looks the
        // same with or without window focus.
        painter->fillRect(option->rect, option->palette.brush(QPalette::Active, QPalette::Highlight));
        return;
      }
      break;
    // The ring's colour is chosen against the item's own background, or the window colour when
    // there is none. The return happens even when the cast fails, so Fusion's focus rectangle is
    // never drawn.
    case PE_FrameFocusRect:
      if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option))
        DrawRing(painter, option->rect,
                 FocusColour(focus->backgroundColor.isValid() ? focus->backgroundColor
                                                              : option->palette.color(QPalette::Window)));
      return;
    // The item-view check mark is drawn at IndicatorSize in the middle of its possibly larger hit
    // rect, then outlined.
    case PE_IndicatorItemViewItemCheck: {
      QStyleOption box = *option;
      box.rect = Centred(option->rect, IndicatorSize, IndicatorSize);
      QProxyStyle::drawPrimitive(element, &box, painter, widget);
      DrawOutline(painter, box.rect, false, option);
      return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      DrawOutline(painter, option->rect, element == PE_IndicatorRadioButton, option);
      return;
    // Fusion draws the frame first; the ring goes on top, with its colour picked against Base, the
    // field colour.
    case PE_FrameLineEdit:
    case PE_PanelButtonCommand:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      if (Focused(option))
        DrawRing(painter, option->rect, FocusColour(option->palette.color(QPalette::Base)));
      return;
    default:
      break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget) const override
  {
    switch (element) {
    case CE_CheckBox:
    case CE_RadioButton:
      // The ring goes round the whole box, as far as a tap reaches, not round the label alone.
      if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
          button && Focused(option)) {
        // Drawing with HasFocus cleared stops Fusion adding its own focus mark before the ring is
        // drawn around the full option rect.
        QStyleOptionButton unfocused = *button;
        unfocused.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &unfocused, painter, widget);
        DrawRing(painter, option->rect, FocusColour(option->palette.color(QPalette::Window)));
        return;
      }
      break;
    case CE_ShapedFrame:
      // A list, grid or text box with the keyboard shows it on its frame.
      QProxyStyle::drawControl(element, option, painter, widget);
      // Only scroll areas (lists, grids, text boxes) get a ring on their frame; other shaped
      // frames are drawn by Fusion alone.
      if (Focused(option) && qobject_cast<const QAbstractScrollArea *>(widget))
        DrawRing(painter, option->rect, FocusColour(option->palette.color(QPalette::Window)));
      return;
    default:
      break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                          const QWidget *widget) const override
  {
    // A spin box with buttons is drawn entirely by DrawSpinBox; a combo box gets Fusion's drawing
    // followed by a ring.
    if (control == CC_SpinBox) {
      const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
      if (spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        DrawSpinBox(spin, painter, widget);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && Focused(option))
      DrawRing(painter, option->rect, FocusColour(option->palette.color(QPalette::Base)));
  }

private:
  // A control's outline reads at 3:1 on white (Fusion's is 1.9:1); a disabled one stays faint.
  static void DrawOutline(QPainter *painter, const QRect &r, bool round, const QStyleOption *option)
  {
    // A disabled control keeps Fusion's own outline, which is fainter.
    if (!(option->state & State_Enabled))
      return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, round);
    painter->setPen(QPen(Outline, 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel shifts put a 1-pixel pen on pixel centres so the line is crisp, and the -1.5
    // keeps the right and bottom edges inside r.
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -1.5, -1.5);
    if (round)
      painter->drawEllipse(box);
    else
      painter->drawRect(box);
    painter->restore();
  }

  // A calendar for fingers: day rows and month arrows of touch size, weekend days readable (the
  // default red is 4.0:1 on white).
  static void PolishCalendar(QCalendarWidget *calendar)
  {
    // Runs at every polish of the calendar, so the sizes are set again whenever the style polishes
    // it.
    for (QToolButton *button : calendar->findChildren<QToolButton *>())
      button->setMinimumSize(TouchSize, TouchSize);
    for (QTableView *days : calendar->findChildren<QTableView *>()) {
      days->verticalHeader()->setMinimumSectionSize(TouchSize);
      days->verticalHeader()->setDefaultSectionSize(TouchSize);
      days->horizontalHeader()->setMinimumSectionSize(TouchSize);
    }
    // Starts from Saturday's existing format so only the foreground changes, then applies that
    // format to both weekend days.
    QTextCharFormat weekend = calendar->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(WeekendInk);
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
      calendar->setWeekdayTextFormat(day, weekend);
    // Width is seven touch-size columns plus 2 pixels; height is nine touch-size rows.
    calendar->setMinimumSize(7 * TouchSize + 2, 7 * TouchSize + 2 * TouchSize);
  }

  // A field with two square buttons at its right: down, then up.
  void DrawSpinBox(const QStyleOptionSpinBox *spin, QPainter *painter, const QWidget *widget) const
  {
    // The panel is drawn without focus so the single ring at the end surrounds the whole box,
    // buttons included.
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(*spin);
    frame.lineWidth = spin->frame ? 1 : 0;
    frame.state &= ~State_HasFocus;
    proxy()->drawPrimitive(PE_PanelLineEdit, &frame, painter, widget);
    const struct {
      SubControl Sub;
      PrimitiveElement Arrow;
      QAbstractSpinBox::StepEnabledFlag Step;
    } buttons[] = {{SC_SpinBoxDown, PE_IndicatorArrowDown, QAbstractSpinBox::StepDownEnabled},
                   {SC_SpinBoxUp, PE_IndicatorArrowUp, QAbstractSpinBox::StepUpEnabled}};
    for (const auto &b : buttons) {
      // The 1-pixel insets keep the button fill off the frame's top, right and bottom lines.
      const QRect r = subControlRect(CC_SpinBox, spin, b.Sub, widget).adjusted(0, 1, -1, -1);
      // An arrow shows as disabled when its step is not allowed, for example Down while the value
      // sits at its minimum.
      const bool enabled = (spin->state & State_Enabled) && (spin->stepEnabled & b.Step);
      const bool down = (spin->activeSubControls & b.Sub) && (spin->state & State_Sunken);
      // A pressed button is filled 120% darker, a resting one 104%; the 1-pixel Mid column on its
      // left separates it from its neighbour.
      painter->fillRect(r, spin->palette.color(QPalette::Button).darker(down ? 120 : 104));
      painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), spin->palette.color(QPalette::Mid));
      QStyleOption arrow = *spin;
      arrow.rect = Centred(r, 16, 16);
      arrow.state = enabled ? State_Enabled : State_None;
      arrow.palette.setColor(QPalette::ButtonText,
                             enabled ? spin->palette.color(QPalette::ButtonText)
                                     : spin->palette.color(QPalette::Disabled, QPalette::ButtonText));
      proxy()->drawPrimitive(b.Arrow, &arrow, painter, widget);
    }
    if (Focused(spin))
      DrawRing(painter, spin->rect, FocusColour(spin->palette.color(QPalette::Base)));
  }
};

// Keeps a pop-up inside its anchor's window on each Show and Move. Setting the geometry sends
// another Move, and FMoving stops the filter from handling that one. FAnchor becomes null if the
// anchor is destroyed, and then nothing is adjusted.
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
      // Example: in a window spanning x 0..479, a 300-wide pop-up at left 400 is moved to 480 -
      // 300 = 180.
      r.moveLeft(std::clamp(r.left(), window.left(), window.right() + 1 - r.width()));
      // The bottom is checked before the top, so a pop-up taller than the window ends up aligned
      // to the window's top.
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

// Created on the first call; later calls return the same pointer, which ApplyProgramLook compares
// against the current style.
QStyle *ProgramStyle()
{
  // Owned by the application once it is the application's style; until then by nobody.
  static QStyle *style = new TProgramStyle;
  return style;
}

QPalette ProgramPalette()
{
  // Active and Inactive get identical colours, so losing window focus changes nothing. Every
  // disabled text role, and the disabled highlight, becomes the Inactive grey, with white text on
  // that highlight.
  QPalette p = ProgramStyle()->standardPalette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, Canvas);
    p.setColor(group, QPalette::WindowText, Ink);
    p.setColor(group, QPalette::Base, Paper);
    p.setColor(group, QPalette::Text, Ink);
    p.setColor(group, QPalette::Button, Canvas);
    p.setColor(group, QPalette::ButtonText, Ink);
    p.setColor(group, QPalette::Highlight, Brand);
    p.setColor(group, QPalette::HighlightedText, Paper);
    p.setColor(group, QPalette::PlaceholderText, Hint);
    p.setColor(group, QPalette::Link, Brand);
  }
  for (const QPalette::ColorRole text :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
    p.setColor(QPalette::Disabled, text, Inactive);
  p.setColor(QPalette::Disabled, QPalette::Highlight, Inactive);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, Paper);
  return p;
}

void ApplyProgramLook()
{
  // The style is set only when it differs, so the call can repeat for every screen; the palette is
  // applied every time.
  if (QApplication::style() != ProgramStyle())
    QApplication::setStyle(ProgramStyle());
  QApplication::setPalette(ProgramPalette());
}

QColor FocusColour(const QColor &background)
{
  // On white, Brand's luminance is 0.0722 and its ratio is 1.05 / 0.1222, about 8.6, so Brand is
  // used. On a Brand background the ratio is 1, and white (about 8.6) beats black (about 2.4). A
  // tie goes to Paper.
  if (ContrastRatio(Brand, background) >= LargeTextContrast)
    return Brand;
  return ContrastRatio(Paper, background) >= ContrastRatio(Ink, background) ? Paper : Ink;
}

namespace {

QPixmap Chevron(const QColor &colour)
{
  // Drawn at 48x48 with a 6-pixel pen; MakeBackButton shows it at 24x24, scaled down.
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF{QPointF(30, 8), QPointF(14, 24), QPointF(30, 40)});
  return pixmap;
}

QIcon BackIcon(const QColor &colour)
{
  // The normal pixmap uses the caller's colour; the Disabled mode gets its own pixmap in
  // DisabledMark.
  QIcon icon(Chevron(colour));
  // Disabled, it must not read as a live button (Qt's own greying gave #5f5f5f).
  icon.addPixmap(Chevron(DisabledMark), QIcon::Disabled);
  return icon;
}

// A child of the view that filters the view's viewport. While the model has no rows under the root
// index, it paints the text and returns true, so the viewport's own paint is skipped. Without a
// model, painting happens as usual.
class TEmptyText : public QObject {
public:
  TEmptyText(QAbstractItemView *view, const QString &text) : QObject(view), FView(view), FText(text)
  {
    view->viewport()->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (event->type() == QEvent::Paint && watched == FView->viewport() && FView->model() &&
        FView->model()->rowCount(FView->rootIndex()) == 0) {
      QPainter p(FView->viewport());
      p.setFont(SansFont(TextPixels));
      p.setPen(FView->palette().color(QPalette::Text));
      p.drawText(FView->viewport()->rect().adjusted(Padding, Padding, -Padding, -Padding),
                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FText);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QAbstractItemView *FView;
  QString FText;
};

// Shows and hides a field's caption box with the field.
class TFollowVisibility : public QObject {
public:
  // Parented to the box so it is deleted with it. ShowToParent and HideToParent come from explicit
  // show and hide calls on the field, and the box follows them.
  TFollowVisibility(QWidget *field, QWidget *box) : QObject(box), FBox(box)
  {
    field->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (event->type() == QEvent::ShowToParent)
      FBox->setVisible(true);
    else if (event->type() == QEvent::HideToParent)
      FBox->setVisible(false);
    return QObject::eventFilter(watched, event);
  }

private:
  QWidget *FBox;
};

} // namespace

QWidget *Labelled(QWidget *field, const QString &caption)
{
  // The box is created in the field's current parent so it can take the field's place there.
  auto *box = new QWidget(field->parentWidget());
  box->setObjectName(field->objectName() + QStringLiteral("Box"));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto *label = new QLabel(caption, box);
  // As the label's buddy, the field takes focus when the label's mnemonic is used.
  label->setBuddy(field);
  SetFontPixels(label, MinTextPixels);
  // The hidden state is read before the layout takes the field, because reparenting into the box
  // hides the field; both widgets are then set from that value.
  const bool hidden = field->isHidden();
  column->addWidget(label);
  column->addWidget(field);
  field->setVisible(!hidden);
  box->setVisible(!hidden);
  new TFollowVisibility(field, box);
  return box;
}

void MakeBackButton(QAbstractButton *button, const QString &caption)
{
  // The icon colour comes from the button's palette at call time; a later palette change does not
  // recolour it.
  button->setIcon(BackIcon(button->palette().color(QPalette::ButtonText)));
  button->setIconSize(QSize(24, 24));
  button->setText(caption);
  // With no caption, the button still has an accessible name.
  if (caption.isEmpty())
    button->setAccessibleName(QStringLiteral("Back"));
  if (auto *tool = qobject_cast<QToolButton *>(button)) {
    // Without NoArrow a tool button would show its arrow instead of the icon; it shows only the
    // icon when there is no caption.
    tool->setArrowType(Qt::NoArrow);
    tool->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  }
  SetFontPixels(button, TextPixels);
  button->setMinimumSize(TouchSize, TouchSize);
}

QString ShortDateFormat()
{
  // Uses the default locale at call time, so setting the locale later affects only later calls.
  return QLocale().dateFormat(QLocale::ShortFormat);
}

void UseShortDate(QDateTimeEdit *edit)
{
  edit->setDisplayFormat(ShortDateFormat());
}

void SayWhenEmpty(QAbstractItemView *view, const QString &text)
{
  new TEmptyText(view, text);
}

void KeepInsideWindow(QWidget *popup, QWidget *anchor)
{
  popup->installEventFilter(new TInsideWindow(popup, anchor));
}

QFont SansFont(int pixelSize)
{
  // If the named family is missing, the style hint asks for any sans-serif font; sizes are raised
  // to the minimum, so 10 becomes 14.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(pixelSize, MinTextPixels));
  return font;
}

void SetFontPixels(QWidget *widget, int pixels, bool bold)
{
  QFont font = widget->font();
  font.setPixelSize(std::max(pixels, MinTextPixels));
  // Bold is always set explicitly, so a call without `bold` clears any bold the widget had.
  font.setBold(bold);
  widget->setFont(font);
}

double Luminance(const QColor &colour)
{
  // Standard WCAG weights: white gives 1, black 0, and pure Brand blue 0.0722.
  return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF()) +
         0.0722 * Channel(colour.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Does not depend on argument order; ranges from 1 for equal colours to 21 for black on white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Over(const QColor &top, const QColor &bottom)
{
  const int a = top.alpha();
  // Blends with rounding and returns an opaque colour. Example: black at alpha 128 over white
  // gives (255*127 + 127) / 255 = 127 per channel.
  auto mix = [a](int t, int b) { return (t * a + b * (255 - a) + 127) / 255; };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

QColor ReadableOn(const QColor &colour, const QColor &background, double ratio)
{
  QColor c = colour.toHsl();
  c.setAlpha(255);
  // Backgrounds at luminance 0.18 or above are treated as light, so the colour is darkened; below
  // that it is lightened.
  const bool darken = Luminance(background) >= 0.18;
  for (int i = 0; i < 256 && ContrastRatio(c, background) < ratio; ++i) {
    const int l = c.lightness() + (darken ? -4 : 4);
    // Each step moves lightness by 4, for at most 256 steps; if the next step would leave 0..255,
    // pure black or white is returned, since those have the most contrast in that direction.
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
  // Darkens in steps of 4; it stops at lightness 0 at the latest, where the colour is black and
  // reaches 21:1.
  while (ContrastRatio(c, Qt::white) < ratio && c.lightness() > 0)
    c.setHsl(c.hue(), c.saturation(), std::max(0, c.lightness() - 4));
  return c.toRgb();
}

void MakeTouchFriendly(QWidget *root)
{
  // findChildren searches recursively, so nested widgets are included.
  const QList<QWidget *> widgets = root->findChildren<QWidget *>();
  for (QWidget *w : widgets) {
    // Text boxes too; a spin box's or combo box's own line edit follows its box.
    const bool inner =
        qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget());
    // QAbstractButton also covers check boxes and radio buttons, so they get the minimum width as
    // well as the height.
    if ((qobject_cast<QLineEdit *>(w) && !inner) || qobject_cast<QAbstractSpinBox *>(w))
      w->setMinimumHeight(std::max(w->minimumHeight(), TouchSize));
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) {
      w->setMinimumHeight(std::max(w->minimumHeight(), TouchSize));
      w->setMinimumWidth(std::max(w->minimumWidth(), TouchSize));
    }
    // The style is set on each widget so the whole-area click rect applies even when the
    // application style is different.
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
      w->setStyle(ProgramStyle());
  }
}

} // namespace Theme
