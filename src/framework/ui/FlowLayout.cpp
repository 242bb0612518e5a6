/*
 * A QLayout that places its visible items in rows, starting a new row when the next item would
 * cross the right edge. Arrange does both jobs: with apply false it only measures the height a
 * width needs (heightForWidth), and with apply true it also sets each item's geometry
 * (setGeometry). The layout owns its items and deletes them when it is destroyed. sizeHint asks
 * for a single row, while minimumSize asks only for room for the largest item.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
  // Starts with no margins. The spacing is used both between items on a row and between rows.
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

TFlowLayout::~TFlowLayout()
{
  // takeAt returns null past the end, which ends the loop.
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void TFlowLayout::addItem(QLayoutItem *item)
{
  FItems.append(item);
}

int TFlowLayout::count() const
{
  return int(FItems.size());
}

QLayoutItem *TFlowLayout::itemAt(int index) const
{
  return FItems.value(index);
}

QLayoutItem *TFlowLayout::takeAt(int index)
{
  // An out-of-range index gives null, as QLayout callers expect, instead of a failed list access.
  return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
  return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
  return true;
}

int TFlowLayout::heightForWidth(int width) const
{
  return Arrange(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
  QSize size;
  // Takes the widest width and the tallest height among the items: any one item must fit, and
  // wrapping handles the rest.
  for (const QLayoutItem *item : FItems)
    if (!item->isEmpty())
      size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
  // One line: what a wide window shows.
  int width = 0;
  int height = 0;
  for (const QLayoutItem *item : FItems) {
    if (item->isEmpty())
      continue;
    // Spacing is added only between items, never before the first one.
    width += item->sizeHint().width() + (width > 0 ? spacing() : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int TFlowLayout::Arrange(const QRect &rect, bool apply) const
{
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem *item : FItems) {
    if (item->isEmpty())
      continue;
    // An item wider than the area is narrowed to the area's width, so it sits alone on its row
    // without crossing the edge.
    QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    if (item->hasHeightForWidth()) // a flow of its own, wrapped to the room it gets
      size.setHeight(item->heightForWidth(size.width()));
    // A new row starts only when something is already on the current one. For example, in an area
    // from x=0 to 99 with spacing 6, two items 60 wide: the second would start at 66 and end at
    // 126, past 100, so it moves to the next row.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + spacing();
      lineHeight = 0;
    }
    if (apply)
      item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + spacing();
    lineHeight = std::max(lineHeight, size.height());
  }
  const QMargins m = contentsMargins();
  // Gives the height used below the top of rect, including the bottom margin. Two rows 30 high
  // with spacing 6 and no margins give y=36 and lineHeight 30, so 66.
  return y + lineHeight - rect.y() + m.bottom();
}
