#include "DoorShopColours.h"

namespace DoorShopColours {

TOrderCellStyle OrderCellStyle(TOrderColumn column, const TOrderRow &row, bool operationRejected)
{
  TOrderCellStyle style;
  switch (column) {
  case TOrderColumn::Indicator:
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
  for (const auto &rule : rules)
    if (fieldName == QLatin1String(rule.Field) && rule.Applies)
      return rule.Color;
  return std::nullopt;
}

TPanelStyle LinePanelStyle(const QString &controlName, const TDoorLine &line)
{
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
  for (const auto &rule : rules)
    if (controlName == QLatin1String(rule.Control) && rule.Applies)
      return {rule.Color, std::nullopt};
  return {};
}

} // namespace DoorShopColours
