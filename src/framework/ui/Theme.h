#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QAbstractButton;
class QAbstractItemView;
class QDateTimeEdit;
class QStyle;
class QWidget;

// How every screen is drawn for a phone held at a wall: one sans-serif family, text no smaller than
// 14 pixels, every control the user taps at least 44 x 44 pixels, and text colours that keep their
// hue but reach the WCAG AA contrast against what is really behind them.
namespace Theme {

inline constexpr int TouchSize = 44;
inline constexpr int MinTextPixels = 14;
inline constexpr int TextPixels = 16;
inline constexpr double TextContrast = 4.5; // WCAG AA, normal text
inline constexpr double LargeTextContrast = 3.0;

// The program's one palette. The blue of the bars is the program's own; the selection and the focus
// mark are drawn in it too, so every screen reads as one.
inline const QColor Brand{0x00, 0x00, 0xFF};
inline const QColor Paper{0xFF, 0xFF, 0xFF};
inline const QColor Canvas{0xF0, 0xF0, 0xF0};
inline const QColor Ink{0x00, 0x00, 0x00};
inline const QColor Hint{0x5C, 0x5C, 0x5C};         // placeholders: 6.5:1 on white
inline const QColor Inactive{0x66, 0x66, 0x66};     // disabled text: 4.9:1 on the canvas
inline const QColor Outline{0x76, 0x76, 0x76};      // a control's outline: 4.5:1 on white
inline const QColor WeekendInk{0xC0, 0x00, 0x00};   // the calendar's weekend days: 6.5:1 on white
inline const QColor DisabledMark{0xC4, 0xC4, 0xC4}; // a disabled control's glyph, seen as off
inline constexpr int FocusWidth = 2;
inline constexpr int Padding = 8; // around a dialog's text and buttons

// The palette every screen starts from.
QPalette ProgramPalette();

// The program's style: Fusion with flat selections, a solid focus ring, arrows, calendar buttons,
// check boxes and pop-up rows a finger can hit. One object for the whole run.
QStyle *ProgramStyle();

// Makes ProgramStyle and ProgramPalette the application's; the main form calls it, so does every
// screen built on its own.
void ApplyProgramLook();

// Every screen's back button looks the same: the program's arrow, 44 x 44 at least, and the caption
// beside it where the screen has one.
void MakeBackButton(QAbstractButton *button, const QString &caption = QString());

// `field` under a caption that says what it holds; the caption shows and hides with the field. The
// returned widget takes the field's place in a layout.
QWidget *Labelled(QWidget *field, const QString &caption);

// Dates shown without a format of their own appear in the locale's short form.
QString ShortDateFormat();
void UseShortDate(QDateTimeEdit *edit);

// While the view's model has no rows, the view says so in `text`, centred in its viewport.
void SayWhenEmpty(QAbstractItemView *view, const QString &text);

// The colour a focus ring takes on `background`: the brand blue, or white where blue would not show.
QColor FocusColour(const QColor &background);

// The program's one sans-serif family at the given pixel size.
QFont SansFont(int pixelSize = TextPixels);

// The font of a widget at `pixels` and never below MinTextPixels, in the widget's family.
void SetFontPixels(QWidget *widget, int pixels, bool bold = false);

// WCAG 2 relative luminance and contrast ratio (1 to 21) of two opaque colours.
double Luminance(const QColor &colour);
double ContrastRatio(const QColor &a, const QColor &b);

// `top` with its alpha laid over the opaque `bottom`: the colour the eye gets.
QColor Over(const QColor &top, const QColor &bottom);

// `colour` darkened (or, on a dark background, lightened) in steps of lightness, its hue kept, until
// it reaches `ratio` against `background`.
QColor ReadableOn(const QColor &colour, const QColor &background, double ratio = TextContrast);

// A fill in the hue of `colour`, darkened until white text on it reaches `ratio`.
QColor FillForWhiteText(const QColor &colour, double ratio = TextContrast);

// A pop-up (a calendar, a list) opened from `anchor` is kept inside anchor's window: narrowed to
// its width when wider, moved in when it would stand out.
void KeepInsideWindow(QWidget *popup, QWidget *anchor);

// Every button, check box, radio button and selection list under `root` becomes at least TouchSize
// high and wide, every text and spin box TouchSize high, and a check box or radio button takes a tap anywhere
// on its area, not only on its label.
void MakeTouchFriendly(QWidget *root);

} // namespace Theme
