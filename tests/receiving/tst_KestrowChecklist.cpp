/*
 * Runs GUI-less tests of the KestrowChecklist helpers. They cover odometer checks against a
 * previous mileage, the REC_TYPE filter chosen from a scan prefix and a radio choice, and the walk
 * that decides whether a filtered inspection failed. They also cover clearing SEVERITY on the rows
 * a filter shows, and the portrait or landscape choice for a window size. Checklist builds
 * in-memory tables shaped like the server's site-hazard list and commits them, so later edits
 * stand apart in the change log. Most table tests set a filter first and then run one helper on
 * the table.
 */
#include "framework/data/MemTable.h"
#include "receiving/KestrowChecklist.h"

#include <QTest>

using namespace KestrowChecklist;

namespace {

// A checklist as the server sends it: (REC_TYPE, DEFAULT_STATUS) per row, SEVERITY set to 9 so that a
// written 0 shows.
std::unique_ptr<TMemTable> Checklist(const QList<std::pair<const char *, bool>> &rows)
{
  auto t = std::make_unique<TMemTable>(QStringLiteral("FDMTSiteHazards"));
  t->AddFields({{"SEQ", ftInteger},
                {"REC_TYPE", ftString, 1},
                {"DEFAULT_STATUS", ftBoolean},
                {"CURRENT_MILEAGE", ftInteger},
                {"SEVERITY", ftInteger}});
  t->Open();
  // SEQ counts from 1 in row order, so reading SEQ after a walk tells which row the cursor stopped
  // on.
  int seq = 0;
  for (const auto &[type, status] : rows) {
    t->Append();
    t->FieldByName(QStringLiteral("SEQ"))->SetAsInteger(++seq);
    t->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(QString::fromLatin1(type));
    t->FieldByName(QStringLiteral("DEFAULT_STATUS"))->SetAsBoolean(status);
    t->FieldByName(QStringLiteral("SEVERITY"))->SetAsInteger(9);
    t->Post();
  }
  // Committing makes the built rows the baseline, so ChangeCount later counts only what a helper
  // edits.
  t->CommitUpdates();
  return t;
}

// Returns SEQ of the table's current row.
int Seq(TMemTable *t)
{
  return t->FieldByName(QStringLiteral("SEQ"))->AsInteger();
}

} // namespace

class tst_KestrowChecklist : public QObject {
  Q_OBJECT
private slots:
  void odometer_data();
  void odometer();
  void recTypeFilter_data();
  void recTypeFilter();
  void inspectionFailed_data();
  void inspectionFailed();
  void unreadableChecklistFails();
  void severityClearedOnShownRowsOnly();
  void orientation_data();
  void orientation();
};

void tst_KestrowChecklist::odometer_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("previous");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("current");
  QTest::addColumn<QString>("message");
  // Every refused row expects this one text, whatever made it unreadable.
  const QString refused = QStringLiteral("Odometer Reading Must Be a Whole Number From 0 to 9,999,999.");
  // Empty and blank-only text are Required rather than Refused, with CurrentMileage 0.
  QTest::newRow("empty") << "" << 1000 << int(TMileage::Required) << 0 << "Current Mileage is Required.";
  QTest::newRow("blanks only") << "   " << 1000 << int(TMileage::Required) << 0
                               << "Current Mileage is Required.";
  QTest::newRow("lower") << "999" << 1000 << int(TMileage::Lower) << 999
                         << "Entered Mileage of 999 Must Be >= Previous Mileage of 1000";
  QTest::newRow("same") << "1000" << 1000 << int(TMileage::Same) << 1000
                        << "Entered Mileage of 1000 is the Same as the Previous Mileage Entered - Continue?";
  QTest::newRow("higher") << "1001" << 1000 << int(TMileage::Higher) << 1001 << "";
  // With previous 0, any positive reading is Higher, while 0 itself is Same and asks to continue.
  QTest::newRow("serialized asset, any positive") << "5" << 0 << int(TMileage::Higher) << 5 << "";
  QTest::newRow("serialized asset, zero")
      << "0" << 0 << int(TMileage::Same) << 0
      << "Entered Mileage of 0 is the Same as the Previous Mileage Entered - Continue?";
  // Leading zeros are read as the number: 001001 is 1001, which is above 1000.
  QTest::newRow("leading zeros") << "001001" << 1000 << int(TMileage::Higher) << 1001 << "";
  // What the server takes: up to 9,999,999.
  QTest::newRow("largest reading") << "9999999" << 1000 << int(TMileage::Higher) << 9999999 << "";
  // One above 9,999,999 is Refused, and a refused reading always leaves CurrentMileage at 0.
  QTest::newRow("beyond the server's range") << "10000000" << 1000 << int(TMileage::Refused) << 0 << refused;
  // 2147483648 is one past the largest 32-bit signed int, so the text must be refused rather than
  // wrapped into some other number.
  QTest::newRow("beyond 32 bits") << "2147483648" << 1000 << int(TMileage::Refused) << 0 << refused;
  QTest::newRow("far beyond") << "99999999999999999999" << 1000 << int(TMileage::Refused) << 0 << refused;
  QTest::newRow("letters") << "12a4" << 1000 << int(TMileage::Refused) << 0 << refused;
  QTest::newRow("sign") << "-5" << 0 << int(TMileage::Refused) << 0 << refused;
  QTest::newRow("plus sign") << "+1001" << 1000 << int(TMileage::Refused) << 0 << refused;
  QTest::newRow("decimal") << "1001.5" << 1000 << int(TMileage::Refused) << 0 << refused;
  // Digits outside ASCII 0 to 9 are refused as well.
  QTest::newRow("other digits") << QStringLiteral("١٠٠١") << 1000 << int(TMileage::Refused) << 0 << refused;
}

void tst_KestrowChecklist::odometer()
{
  QFETCH(QString, text);
  QFETCH(int, previous);
  QFETCH(int, kind);
  QFETCH(int, current);
  QFETCH(QString, message);
  // All three outputs are checked: a rejected reading must also leave CurrentMileage at 0, and an
  // accepted higher one has an empty message.
  const TMileageCheck check = CheckMileage(text, previous);
  QCOMPARE(int(check.Kind), kind);
  QCOMPARE(check.CurrentMileage, current);
  QCOMPARE(check.Message, message);
}

void tst_KestrowChecklist::recTypeFilter_data()
{
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<int>("radio");
  QTest::addColumn<QString>("filter");
  // For prefixes other than F- and FS, the radio choice picks the letter: Lumber L, Finishing F,
  // Inspection I. The filter text ends in a space.
  QTest::newRow("lumber") << "S-" << int(TRecType::Lumber) << "REC_TYPE = 'L' ";
  QTest::newRow("finishing") << "W-" << int(TRecType::Finishing) << "REC_TYPE = 'F' ";
  QTest::newRow("inspection") << "QV" << int(TRecType::Inspection) << "REC_TYPE = 'I' ";
  // Asset prefixes, F- and FS, give 'A' whatever the radio says.
  QTest::newRow("asset keeps A") << "F-" << int(TRecType::Finishing) << "REC_TYPE = 'A' ";
  QTest::newRow("serialized asset keeps A") << "FS" << int(TRecType::Lumber) << "REC_TYPE = 'A' ";
}

void tst_KestrowChecklist::recTypeFilter()
{
  QFETCH(QString, prefix);
  QFETCH(int, radio);
  QFETCH(QString, filter);
  QCOMPARE(RecTypeFilter(prefix, TRecType(radio)), filter);
  // No rows are compared here; setting the filter only shows that the text is one the table
  // accepts.
  auto t = Checklist({{"L", true}, {"F", true}, {"A", true}, {"F", false}});
  t->SetFilter(filter); // a text the table takes
}

void tst_KestrowChecklist::inspectionFailed_data()
{
  QTest::addColumn<QList<bool>>("statuses"); // of the shown 'A' rows
  QTest::addColumn<bool>("failed");
  QTest::addColumn<int>("current"); // SEQ of the current row after the walk
  // When all shown rows pass, the walk ends on the last shown row, SEQ 4, and the hidden L row at
  // SEQ 2 is skipped.
  QTest::newRow("all pass: on the last row") << QList<bool>{true, true, true} << false << 4;
  // The walk stops at the first failing shown row; the second shown row is SEQ 3 because SEQ 2 is
  // hidden.
  QTest::newRow("second fails") << QList<bool>{true, false, false} << true << 3;
  QTest::newRow("first fails") << QList<bool>{false, true, true} << true << 1;
}

void tst_KestrowChecklist::inspectionFailed()
{
  QFETCH(QList<bool>, statuses);
  QFETCH(bool, failed);
  QFETCH(int, current);
  // A failing row of another type is not shown and does not count.
  auto t = Checklist({{"A", statuses[0]}, {"L", false}, {"A", statuses[1]}, {"A", statuses[2]}});
  // AssetFilter leaves only the REC_TYPE 'A' rows visible.
  t->SetFilter(AssetFilter);
  QCOMPARE(InspectionFailed(t.get()), failed);
  QCOMPARE(Seq(t.get()), current);
}

void tst_KestrowChecklist::unreadableChecklistFails()
{
  TMemTable t(QStringLiteral("FDMTSiteHazards"));
  // A table without DEFAULT_STATUS counts as a failed inspection, not a passed one.
  t.AddField(QStringLiteral("SEQ"), ftInteger); // no DEFAULT_STATUS
  t.Open();
  t.Append();
  t.Post();
  QVERIFY(InspectionFailed(&t));
}

void tst_KestrowChecklist::severityClearedOnShownRowsOnly()
{
  auto t = Checklist({{"A", false}, {"L", false}, {"A", true}});
  t->SetFilter(AssetFilter);
  // This clears SEVERITY on the two shown rows, SEQ 1 and 3, and leaves the hidden L row at 9.
  ClearSeverity(t.get());
  // Afterwards the table is back in browse state with the cursor on the first shown row.
  QCOMPARE(t->State(), dsBrowse);
  QCOMPARE(Seq(t.get()), 1);
  // With the filter removed, all three rows are read in SEQ order.
  t->SetFilter(QString());
  QList<int> severities;
  for (t->First(); !t->Eof(); t->Next())
    severities << t->FieldByName(QStringLiteral("SEVERITY"))->AsInteger();
  QCOMPARE(severities, (QList<int>{0, 9, 0}));

  // Through the table: the change is in the log, for the upload.
  QCOMPARE(t->ChangeCount(), 2);
}

void tst_KestrowChecklist::orientation_data()
{
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("setting");
  QTest::addColumn<bool>("portrait");
  // Auto picks portrait when the height is at least the width, so 600 by 600 is portrait.
  QTest::newRow("tall") << QSize(360, 640) << int(TOrientationSetting::Auto) << true;
  QTest::newRow("square counts as portrait") << QSize(600, 600) << int(TOrientationSetting::Auto) << true;
  QTest::newRow("wide") << QSize(1280, 800) << int(TOrientationSetting::Auto) << false;
  // A Portrait or Landscape setting overrides the window's shape.
  QTest::newRow("wide, forced portrait") << QSize(1280, 800) << int(TOrientationSetting::Portrait) << true;
  QTest::newRow("tall, forced landscape") << QSize(420, 800) << int(TOrientationSetting::Landscape) << false;
}

void tst_KestrowChecklist::orientation()
{
  QFETCH(QSize, window);
  QFETCH(int, setting);
  QFETCH(bool, portrait);
  QCOMPARE(PortraitOrientationFor(window, TOrientationSetting(setting)), portrait);
}

// No widgets are needed here, so a core application is enough.
QTEST_GUILESS_MAIN(tst_KestrowChecklist)
#include "tst_KestrowChecklist.moc"
