#pragma once

#include <QSize>
#include <QString>

class TMemTable;

// The rules of the checklist tab: the record-type filter, the odometer reading and the confirmation
// of an inspection, the severity of a failure, and the tab's layout by orientation. The checklist is
// the capture module's FDMTSiteHazards; only the rows that pass its filter count.
namespace KestrowChecklist {

// The filter texts, exactly as the server's rows are filtered (a blank at the end).
inline const QString LumberFilter = QStringLiteral("REC_TYPE = 'L' ");
inline const QString FinishingFilter = QStringLiteral("REC_TYPE = 'F' ");
inline const QString InspectionFilter = QStringLiteral("REC_TYPE = 'I' ");
inline const QString AssetFilter = QStringLiteral("REC_TYPE = 'A' ");

enum class TRecType { Lumber, Finishing, Inspection };
bool IsAsset(const QString &Prefix);
// An asset's checklist is always its 'A' rows; a document's follows the chosen radio.
QString RecTypeFilter(const QString &Prefix, TRecType selected);

// What Confirm does with an asset's odometer text against the previous reading.
enum class TMileage {
  Required, // empty: "Current Mileage is Required."
  Refused,  // not a reading: a message, nothing changes
  Lower,    // "Entered Mileage of %d Must Be >= Previous Mileage of %d"
  Same,     // the question "Entered Mileage of %d is the Same as the Previous Mileage Entered - Continue?"
  Higher,   // confirmed
};
struct TMileageCheck {
  TMileage Kind = TMileage::Required;
  int CurrentMileage = 0; // the reading, for Lower, Same and Higher
  QString Message;        // the message or question to show; empty for Higher
};
// The server takes readings from 0 to 9,999,999 (seven digits, as an odometer shows).
inline constexpr int MaxMileage = 9'999'999;
inline constexpr int MaxMileageDigits = 7;
// The reading is digits only (surrounding blanks ignored), at most MaxMileage.
TMileageCheck CheckMileage(const QString &odometerText, int PreviousMileage);

// Confirm on an asset whose inspection is not set up: the server would keep no reading.
inline const QString NoInspectionForReading =
    QStringLiteral("Site Hazard Info Not Setup! - The Odometer Reading Cannot Be Stored.");

// The first shown row that does not pass (DEFAULT_STATUS false) becomes current: true. With none,
// the cursor stays on the last shown row: false. A checklist that cannot be read counts as failed.
bool InspectionFailed(TMemTable *FDMTSiteHazards);

// Writes a value into the current row through the table (edit unless already editing, post), so the
// table's change rules run.
void SetCurrentInteger(TMemTable *table, const QString &fieldName, int value);

// SEVERITY 0 on every shown row; the cursor returns to the first row.
void ClearSeverity(TMemTable *FDMTSiteHazards);

// The checklist's layout: portrait when the window is at least as tall as it is wide, unless a
// setting forces one.
enum class TOrientationSetting { Auto, Portrait, Landscape };
bool PortraitOrientationFor(const QSize &window, TOrientationSetting setting);

} // namespace KestrowChecklist
