/*
 * Turns the values of a drawn row into colours and captions for the door-shop screen: order-list
 * cells by column, the start dot, configurator grid titles and cells, and line-panel edits. Each
 * rule table is searched in order, and the first rule whose name matches and whose condition holds
 * gives the colour; no match leaves the widget's own.
 */
#include "DoorShopColours.h"

#include <cmath>

namespace DoorShopColours {

namespace {

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(TAlphaColor c)
{
  // WCAG channel linearisation on 0..1; 255 gives s = 1 and a linear value of 1.
  auto channel = [](unsigned v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // Red, green and blue are read from bits 16, 8 and 0; alpha is ignored.
  return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel(c & 0xFF);
}

} // namespace

TAlphaColor ContrastingTextColor(TAlphaColor background)
{
  // Pure red gives l = 0.2126: white contrast 1.05 / 0.2626 ≈ 4.0, black 0.2626 / 0.05 ≈ 5.25, so
  // the text is black.
  const double l = Luminance(background);
  // contrast with white (1.05 / (l + 0.05)) against contrast with black ((l + 0.05) / 0.05)
  return 1.05 / (l + 0.05) > (l + 0.05) / 0.05 ? White : Black;
}

TOrderCellStyle OrderCellStyle(TOrderColumn column, const TOrderRow &row, bool operationRejected)
{
  TOrderCellStyle style;
  switch (column) {
  case TOrderColumn::Indicator:
    // A row without an order (SO_ID 0) gets neither a button nor a fill.
    if (row.SoId == 0) {
      style.DrawDefault = false;
      style.BackColor = None;
    }
    break;
  case TOrderColumn::Start:
    if (row.SoId == 0) {
      style.DrawDefault = false;
      style.BackColor = None;
    } else {
      // Any nonzero InProgress paints the cell red; only zero gives green.
      style.BackColor = row.InProgress != 0 ? Red : Green;
    }
    // the leading spaces keep the word clear of the dot
    if (!operationRejected)
      style.StartCaption = row.InProgress >= 1 ? QStringLiteral("   End") : QStringLiteral("   Start");
    break;
  case TOrderColumn::Other:
    if (row.Status == QLatin1String("W"))
      style.BackColor = Yellow;
    break;
  }
  return style;
}

std::optional<TOrderDot> OrderDot(const QRectF &cell, const TOrderRow &row)
{
  if (row.SoId == 0)
    return std::nullopt;
  // The dot's side is half the cell height, inset by half of that: a 50-pixel cell gives a
  // 25-pixel dot 12.5 pixels from the top-left corner.
  const double d = cell.height() / 2;
  return TOrderDot{QRectF(cell.left() + d / 2, cell.top() + d / 2, d, d), row.InProgress != 0 ? Red : Green};
}

std::optional<TAlphaColor> ConfiguratorTitleColor(const QString &fieldName)
{
  if (fieldName == QLatin1String("LHQty"))
    return Yellow;
  if (fieldName == QLatin1String("RHQty"))
    return Pink;
  if (fieldName == QLatin1String("DDQty"))
    return Orange;
  if (fieldName == QLatin1String("SlabQty"))
    return LightSkyBlue;
  return std::nullopt;
}

namespace {

bool JambMarked(const TDoorLine &line)
{
  // A jamb is marked only when one is named and it is not the default.
  return !line.Jamb.isEmpty() && !line.DefaultJamb;
}

} // namespace

std::optional<TAlphaColor> ConfiguratorCellColor(const QString &fieldName, const TDoorLine &line)
{
  const struct {
    const char *Field;
    bool Applies;
    TAlphaColor Color;
  } rules[] = {
      {"LHQty", line.LHQty >= 1, Yellow},    {"RHQty", line.RHQty >= 1, Pink},
      {"DDQty", line.DDQty >= 1, Orange},    {"SlabQty", line.SlabQty >= 1, LightSkyBlue},
      {"Jamb", JambMarked(line), Lime},      {"FBRCMC", line.DDQty >= 1, Orange},
      {"Drilling", line.DDQty >= 1, Orange},
  };
  // Each field has one rule, so the first match is the only one; FBRCMC and Drilling follow the
  // double-door count.
  for (const auto &rule : rules)
    if (fieldName == QLatin1String(rule.Field) && rule.Applies)
      return rule.Color;
  return std::nullopt;
}

TPanelStyle LinePanelStyle(const QString &controlName, const TDoorLine &line)
{
  // Height is handled apart because it also sets the text: white on navy for a non-standard
  // height, black on the default fill for the standard one.
  if (controlName == QLatin1String("edHeight")) {
    if (line.Height != StandardHeight)
      return {Navy, White};
    return {std::nullopt, Black};
  }
  const struct {
    const char *Control;
    bool Applies;
    TAlphaColor Color;
  } rules[] = {
      {"edLH", line.LHQty >= 1, Yellow},       {"edRH", line.RHQty >= 1, Pink},
      {"edDD", line.DDQty >= 1, Orange},       {"edSlab", line.SlabQty >= 1, LightSkyBlue},
      {"edJamb", JambMarked(line), Lime},      {"edFBRCMC", line.DDQty >= 1, Orange},
      {"edDrilling", line.DDQty >= 1, Orange}, {"edBF", line.BFQty >= 1, Purple},
  };
  // These rules set only the background and leave the text colour to the caller; edBF has a rule
  // here but none in the grid.
  for (const auto &rule : rules)
    if (controlName == QLatin1String(rule.Control) && rule.Applies)
      return {rule.Color, std::nullopt};
  return {};
}

} // namespace DoorShopColours
