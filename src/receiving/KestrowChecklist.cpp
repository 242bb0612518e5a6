/*
 * Implements the checklist tab's rules as free functions: choosing a record-type filter, checking
 * an odometer reading against the previous one, walking the site-hazards table to find a failed
 * item or to reset severities, and choosing the layout's orientation. The table functions move the
 * table's cursor and leave it where they stop, so callers see that row as current.
 */
#include "KestrowChecklist.h"

#include "codec/SysUtils.h"
#include "framework/data/MemTable.h"

#include <QLocale>

namespace KestrowChecklist {

bool IsAsset(const QString &Prefix)
{
  // An asset is a prefix of exactly "F-" or "FS"; any other prefix, empty included, chooses by the
  // radio.
  return Prefix == QLatin1String("F-") || Prefix == QLatin1String("FS");
}

QString RecTypeFilter(const QString &Prefix, TRecType selected)
{
  if (IsAsset(Prefix))
    return AssetFilter;
  switch (selected) {
  case TRecType::Lumber:
    return LumberFilter;
  case TRecType::Finishing:
    return FinishingFilter;
  case TRecType::Inspection:
    break;
  }
  // Inspection leaves the switch to reach this return, as would any value outside the three, so
  // every path returns a filter.
  return InspectionFilter;
}

TMileageCheck CheckMileage(const QString &odometerText, int PreviousMileage)
{
  const QString text = odometerText.trimmed();
  if (text.isEmpty())
    return {TMileage::Required, 0, QStringLiteral("Current Mileage is Required.")};
  // The digit test is done by hand so that anything toLongLong would otherwise accept, such as a
  // sign, is refused; the 12-character cap keeps the value far inside qlonglong.
  bool digits = true;
  for (const QChar c : text)
    digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  bool ok = false;
  const qlonglong value = digits && text.size() <= 12 ? text.toLongLong(&ok) : 0;
  // For example "9999999" passes, while "10000000", "12a" and "-5" are all Refused.
  if (!ok || value > MaxMileage)
    return {TMileage::Refused, 0,
            QStringLiteral("Odometer Reading Must Be a Whole Number From 0 to %1.")
                .arg(QLocale(QLocale::English).toString(MaxMileage))};
  // The value is at most MaxMileage here, so the narrowing to int cannot overflow.
  const int reading = int(value);
  // With a previous reading of 1200, "1199" gives Lower, "1200" Same and "1201" Higher.
  if (reading < PreviousMileage)
    return {TMileage::Lower, reading,
            QStringLiteral("Entered Mileage of %1 Must Be >= Previous Mileage of %2")
                .arg(reading)
                .arg(PreviousMileage)};
  if (reading == PreviousMileage)
    return {TMileage::Same, reading,
            QStringLiteral("Entered Mileage of %1 is the Same as the Previous Mileage Entered - Continue?")
                .arg(reading)};
  return {TMileage::Higher, reading, {}};
}

bool InspectionFailed(TMemTable *FDMTSiteHazards)
{
  try {
    FDMTSiteHazards->First();
    // The field is looked up once before the loop; an empty table is at Eof at once and returns
    // false.
    const TField *status = FDMTSiteHazards->FieldByName(QStringLiteral("DEFAULT_STATUS"));
    while (!FDMTSiteHazards->Eof()) {
      if (!status->AsBoolean())
        return true;
      FDMTSiteHazards->Next();
    }
    return false;
  } catch (const std::exception &) {
    return true;
  }
}

void SetCurrentInteger(TMemTable *table, const QString &fieldName, int value)
{
  if (table->State() != dsEdit && table->State() != dsInsert)
    table->Edit();
  table->FieldByName(fieldName)->SetAsInteger(value);
  table->Post();
}

void ClearSeverity(TMemTable *FDMTSiteHazards)
{
  FDMTSiteHazards->First();
  while (!FDMTSiteHazards->Eof()) {
    // Each row is edited and posted on its own, so the table's change rules run once per row.
    SetCurrentInteger(FDMTSiteHazards, QStringLiteral("SEVERITY"), 0);
    FDMTSiteHazards->Next();
  }
  FDMTSiteHazards->First();
}

bool PortraitOrientationFor(const QSize &window, TOrientationSetting setting)
{
  switch (setting) {
  case TOrientationSetting::Portrait:
    return true;
  case TOrientationSetting::Landscape:
    return false;
  case TOrientationSetting::Auto:
    break;
  }
  // Auto treats a square window as portrait: 800 by 800 gives true, 801 wide by 800 tall gives
  // false.
  return window.height() >= window.width();
}

} // namespace KestrowChecklist
