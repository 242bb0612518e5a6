/*
 * Works out how far the viewport must move so the focused control clears the virtual keyboard, and
 * the content height that move needs.
 */
#include "KeyboardAvoidance.h"

#include <algorithm>

TKeyboardOffset CalcKeyboardOffset(const std::optional<QRectF> &focused, QPointF viewport,
                                   const QRectF &keyboard)
{
  TKeyboardOffset result;
  if (!focused)
    return result;
  const QRectF r = focused->translated(viewport);
  const QRectF &k = keyboard;
  const bool overlaps =
      r.left() < k.right() && r.right() > k.left() && r.top() < k.bottom() && r.bottom() > k.top();
  if (overlaps && r.bottom() > k.top()) {
    result.NeedOffset = true;
    // Example: control 500 to 540 at viewport 0, keyboard top 520: the viewport moves 20.
    result.ViewportY = r.bottom() - k.top();
  }
  return result;
}

double CalcContentBottom(bool needOffset, double contentBottom, double clientHeight, const QRectF &keyboard)
{
  // Client 800, keyboard top 500: the bottom is at least 1100; a top of 0 (no keyboard) leaves it
  // as it is.
  if (needOffset && keyboard.top() > 0)
    return std::max(contentBottom, 2 * clientHeight - keyboard.top());
  return contentBottom;
}
