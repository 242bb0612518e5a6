#pragma once

#include <QColor>
#include <QFont>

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
