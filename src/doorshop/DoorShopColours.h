#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// The door-shop screen's colours, decided from the values of the row being drawn. Colours are ARGB
// (0xFFFF0000 opaque red); an empty optional leaves the grid's own colour.
namespace DoorShopColours {

using TAlphaColor = quint32;

inline constexpr TAlphaColor None = 0x00000000;
inline constexpr TAlphaColor Yellow = 0xFFFFFF00;
inline constexpr TAlphaColor Pink = 0xFFFFC0CB;
inline constexpr TAlphaColor Orange = 0xFFFFA500;
inline constexpr TAlphaColor LightSkyBlue = 0xFF87CEFA;
inline constexpr TAlphaColor Lime = 0xFF00FF00;
inline constexpr TAlphaColor Purple = 0xFF800080;
inline constexpr TAlphaColor Navy = 0xFF000080;
inline constexpr TAlphaColor White = 0xFFFFFFFF;
inline constexpr TAlphaColor Black = 0xFF000000;
inline constexpr TAlphaColor Red = 0xFFFF0000;
inline constexpr TAlphaColor Green = 0xFF008000;
// the order view's fixed header cells
inline constexpr TAlphaColor SkyBlue = 0xFF87CEEB;
inline constexpr TAlphaColor Orchid = 0xFFDA70D6;

// Black or white, whichever reads better on that opaque background.
TAlphaColor ContrastingTextColor(TAlphaColor background);

// The standard door height, six feet eight inches.
inline const QString StandardHeight = QStringLiteral("6' 8\"");

// A door order as the order list draws it.
struct TOrderRow {
  qint64 SoId = 0;
  qint64 InProgress = 0;
  QString Status;
};

enum class TOrderColumn { Start, Indicator, Other };

struct TOrderCellStyle {
  bool DrawDefault = true; // false: no button in the cell
  std::optional<TAlphaColor> BackColor;
  std::optional<QString> StartCaption; // the start column's button caption for this row
};

// A data cell of the order list. The start caption is left alone while an operation was rejected.
TOrderCellStyle OrderCellStyle(TOrderColumn column, const TOrderRow &row, bool operationRejected);

struct TOrderDot {
  QRectF Rect;
  TAlphaColor Color = None;
};

// The round marker painted on the start cell of an order: a dot of half the cell's height.
std::optional<TOrderDot> OrderDot(const QRectF &cell, const TOrderRow &row);

// A configurator line as the line panels and the configurator grid draw it.
struct TDoorLine {
  qint64 LHQty = 0;
  qint64 RHQty = 0;
  qint64 DDQty = 0;
  qint64 SlabQty = 0;
  qint64 BFQty = 0;
  QString Jamb;
  bool DefaultJamb = false;
  QString Height;
};

// Title cells of the configurator grid, by field name.
std::optional<TAlphaColor> ConfiguratorTitleColor(const QString &fieldName);
// Data cells of the configurator grid: the first matching rule.
std::optional<TAlphaColor> ConfiguratorCellColor(const QString &fieldName, const TDoorLine &line);

struct TPanelStyle {
  std::optional<TAlphaColor> BackColor;
  std::optional<TAlphaColor> FontColor;
};

// An edit of a line panel, by its control name (edHeight, edLH, ...): the first matching rule.
TPanelStyle LinePanelStyle(const QString &controlName, const TDoorLine &line);

} // namespace DoorShopColours
