#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// Where the content must scroll so that the focused control is not covered by the virtual keyboard.
struct TKeyboardOffset {
  bool NeedOffset = false;
  double ViewportY = 0; // meaningful only with NeedOffset
};

// focused: the focused control's rectangle in the form's client coordinates (none: no focus);
// viewport: the scroll box's current viewport position; keyboard: the keyboard's bounds in client
// coordinates, all zero while none is shown. The control, moved by the viewport position, needs the
// offset when it overlaps the keyboard and its bottom lies below the keyboard's top; the viewport then
// moves down by that difference.
TKeyboardOffset CalcKeyboardOffset(const std::optional<QRectF> &focused, QPointF viewport,
                                   const QRectF &keyboard);

// The content's bottom while shifted: tall enough to scroll the keyboard's height past the form.
double CalcContentBottom(bool needOffset, double contentBottom, double clientHeight, const QRectF &keyboard);
