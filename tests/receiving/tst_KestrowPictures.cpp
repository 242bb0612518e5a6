/*
 * Unit tests for the picture list, the Send rule, the tab colour, the rename checks and the path
 * join, all run without any screen. Each test builds its own TKestrowPictures list, or feeds a row
 * of its data table straight into the pure function under test, so tests share no state and can
 * run in any order. Expected results live in the _data tables; each matching test fetches one row
 * and makes a single comparison against it.
 */
#include "framework/data/MemTable.h"
#include "receiving/KestrowPictures.h"

#include <QTest>

using namespace KestrowPictures;

class tst_KestrowPictures : public QObject {
  Q_OBJECT
private slots:
  void namesAfterTheDocument();
  void deleteKeepsNumbersAndPreviews_data();
  void deleteKeepsNumbersAndPreviews();
  void renameActsOnThePictureChosen();
  void sendRule_data();
  void sendRule();
  void tabColour();
  void renameRefusals_data();
  void renameRefusals();
  void joinPath_data();
  void joinPath();
};

// A picture's Text comes from PictureName with the sales order and a running number, while Detail
// keeps the whole scanned code. Append must give each picture its own Id even though every call
// passes 0 in the first field; the last check depends on this.
void tst_KestrowPictures::namesAfterTheDocument()
{
  // Scanned as CL12345-2: the suffix is cut to the sales order.
  TKestrowPictures list;
  for (int n = 1; n <= 2; ++n)
    list.Append({0, {}, {}, PictureName(QStringLiteral("12345"), n), QStringLiteral("CL12345-2"), 0});
  QCOMPARE(list.At(0).Text, QStringLiteral("12345-IMG1"));
  QCOMPARE(list.At(1).Text, QStringLiteral("12345-IMG2"));
  QCOMPARE(list.At(1).Detail, QStringLiteral("CL12345-2"));
  QVERIFY(list.At(0).Id != list.At(1).Id);
}

// Worked rule from the rows: deleting index d returns d - 1 when d > 0, 0 when the first goes and
// others remain, and -1 when the list becomes empty.
void tst_KestrowPictures::deleteKeepsNumbersAndPreviews_data()
{
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("deleted");
  QTest::addColumn<int>("preview"); // the index previewed next, -1 none
  QTest::addColumn<QStringList>("left");
  QTest::newRow("2 of 3: the one before") << 3 << 1 << 0 << QStringList{"12345-IMG1", "12345-IMG3"};
  QTest::newRow("last of 3: the one before") << 3 << 2 << 1 << QStringList{"12345-IMG1", "12345-IMG2"};
  QTest::newRow("first of 3: the new first") << 3 << 0 << 0 << QStringList{"12345-IMG2", "12345-IMG3"};
  QTest::newRow("the only one: none") << 1 << 0 << -1 << QStringList{};
}

// The running number lives in the caller's counter, not in the list. For example, after deleting
// IMG2 of 3 the list holds 2 pictures, but the next name must be IMG4; a name built from Count() +
// 1 would reuse IMG3.
void tst_KestrowPictures::deleteKeepsNumbersAndPreviews()
{
  QFETCH(int, count);
  QFETCH(int, deleted);
  QFETCH(int, preview);
  QFETCH(QStringList, left);
  TKestrowPictures list;
  int number = 0;
  for (int i = 0; i < count; ++i)
    list.Append({0, {}, {}, PictureName(QStringLiteral("12345"), ++number), {}, 0});
  QCOMPARE(list.Delete(deleted), preview);
  QStringList names;
  for (const TPicture &p : list.Items())
    names << p.Text;
  QCOMPARE(names, left);
  // The number goes on: a picture taken now is count + 1, never a reused one.
  list.Append({0, {}, {}, PictureName(QStringLiteral("12345"), ++number), {}, 0});
  QCOMPARE(list.At(list.Count() - 1).Text, QStringLiteral("12345-IMG%1").arg(count + 1));
}

// Rename finds its picture by Id, not by row, so a rename asked about row 1 still reaches the
// right picture after Delete(0) has moved it to row 0. A renamed picture gets Tag 1.
void tst_KestrowPictures::renameActsOnThePictureChosen()
{
  TKestrowPictures list;
  list.Append({0, {}, {}, QStringLiteral("4001-IMG1"), {}, 0});
  list.Append({0, {}, {}, QStringLiteral("4001-IMG2"), {}, 0});
  const quint64 chosen = list.At(1).Id;
  list.Delete(0); // the list moved under the open question
  QVERIFY(list.Rename(chosen, QStringLiteral("Left door")));
  QCOMPARE(list.At(0).Text, QStringLiteral("Left door"));
  QCOMPARE(list.At(0).Tag, 1);
  list.Delete(0);
  // Once the Id is gone, Rename returns false and changes nothing, and IndexOf reports -1.
  QVERIFY(!list.Rename(chosen, QStringLiteral("Gone"))); // deleted meanwhile: nothing renamed
  QCOMPARE(list.IndexOf(chosen), -1);
}

// The rules these rows expect: nothing without a scan; there must be a picture or an asset
// (faHdrId not 0); an asset needs confirmation whether or not the option is on; other documents
// need confirmation only with the option on and a prefix other than DS, ST or CL; a send with
// nothing changed since disables Send.
void tst_KestrowPictures::sendRule_data()
{
  QTest::addColumn<bool>("capture");
  QTest::addColumn<int>("pictures");
  QTest::addColumn<int>("faHdrId");
  QTest::addColumn<bool>("confirmed");
  QTest::addColumn<bool>("siteHazardInfo");
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<bool>("sent"); // sent, and nothing changed since
  QTest::addColumn<bool>("enabled");
  QTest::newRow("not scanned") << false << 2 << 0 << true << false << "S-" << false << false;
  QTest::newRow("no pictures, no asset") << true << 0 << 0 << true << true << "S-" << false << false;
  QTest::newRow("pictures, option off") << true << 1 << 0 << false << false << "S-" << false << true;
  QTest::newRow("pictures, option on, unconfirmed")
      << true << 1 << 0 << false << true << "S-" << false << false;
  QTest::newRow("pictures, option on, confirmed") << true << 1 << 0 << true << true << "S-" << false << true;
  QTest::newRow("DS needs no checklist") << true << 1 << 0 << false << true << "DS" << false << true;
  QTest::newRow("ST needs no checklist") << true << 1 << 0 << false << true << "ST" << false << true;
  QTest::newRow("CL needs no checklist") << true << 1 << 0 << false << true << "CL" << false << true;
  QTest::newRow("asset without pictures, unconfirmed")
      << true << 0 << 4001 << false << true << "F-" << false << false;
  QTest::newRow("asset without pictures, confirmed")
      << true << 0 << 4001 << true << true << "F-" << false << true;
  // An asset's inspection goes only once confirmed, whatever the option says.
  QTest::newRow("asset without pictures, option off")
      << true << 0 << 4001 << false << false << "F-" << false << false;
  QTest::newRow("asset, option off, confirmed")
      << true << 0 << 4001 << true << false << "F-" << false << true;
  QTest::newRow("sent, nothing changed since") << true << 1 << 0 << true << true << "S-" << true << false;
  QTest::newRow("serialized asset, confirmed") << true << 0 << 4002 << true << true << "FS" << false << true;
}

void tst_KestrowPictures::sendRule()
{
  QFETCH(bool, capture);
  QFETCH(int, pictures);
  QFETCH(int, faHdrId);
  QFETCH(bool, confirmed);
  QFETCH(bool, siteHazardInfo);
  QFETCH(QString, prefix);
  QFETCH(bool, sent);
  QFETCH(bool, enabled);
  // The brace list fills SendEnabled's argument in the column order above, so a new column must go
  // in the same place in both.
  QCOMPARE(SendEnabled({capture, pictures, faHdrId, confirmed, siteHazardInfo, prefix, sent}), enabled);
}

// Zero pictures and one picture give different tab colours; the screen test reads them as a red
// tab for none and a green one when there are pictures.
void tst_KestrowPictures::tabColour()
{
  QCOMPARE(PicturesTabColour(0), 0xFFFF0000u);
  QCOMPARE(PicturesTabColour(1), 0xFF008000u);
}

void tst_KestrowPictures::renameRefusals_data()
{
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("refusal");
  const QString invalid = QStringLiteral("Invalid Filename - Retry!");
  const QString exists = QStringLiteral("Filename Already Exists - Retry!");
  QTest::newRow("free name") << "Rear axle"
                             << "";
  QTest::newRow("trimmed free name") << "  Rear axle  "
                                     << "";
  QTest::newRow("a path") << "sub/Rear axle" << invalid;
  QTest::newRow("a back-slash path") << "sub\\Rear axle" << invalid;
  QTest::newRow("up a folder") << ".." << invalid;
  QTest::newRow("up inside") << "a..b" << invalid;
  QTest::newRow("absolute name") << "/etc/passwd" << invalid;
  QTest::newRow("drive name") << "C:name" << invalid;
  QTest::newRow("control character") << QStringLiteral("Rear\tAxle") << invalid;
  QTest::newRow("reserved character") << "Rear?" << invalid;
  QTest::newRow("100 characters") << QString(100, QLatin1Char('x')) << "";
  QTest::newRow("101 characters") << QString(101, QLatin1Char('x'))
                                  << "Filename Must Be 100 Characters or Less - Retry!";
  QTest::newRow("duplicate") << "Front Left" << exists;
  QTest::newRow("duplicate in another case") << "FRONT left" << exists;
  QTest::newRow("duplicate with blanks around") << " front left " << exists;
  QTest::newRow("same name, other folder") << "Cab"
                                           << "";
}

// The rename check gets a small in-memory attachment table whose COMMAND holds
// "path/description/name.bmp", with one file in the asset's own folder and one in another.
void tst_KestrowPictures::renameRefusals()
{
  QFETCH(QString, typed);
  QFETCH(QString, refusal);
  TMemTable attach(QStringLiteral("FDMTFAAttach"));
  attach.AddFields({{"FA_HDR_ID", ftInteger}, {"DESCRIPTION", ftString, 100}, {"COMMAND", ftString, 512}});
  attach.Open();
  for (const char *command : {"FA/4001/Forklift 3/Front Left.bmp", "FA/4001/Other/Cab.bmp"}) {
    attach.Append();
    attach.FieldByName(QStringLiteral("COMMAND"))->SetAsString(QString::fromUtf8(command));
    attach.Post();
  }
  // The asset's path and description as the server sends them, blanks and all.
  QCOMPARE(RenameRefusal(typed, QStringLiteral(" FA/4001 "), QStringLiteral("Forklift 3 "), &attach),
           refusal);
}

// JoinPath adds exactly one separator between the parts, lets an absolute right side replace the
// left, and returns the other side unchanged when one side is empty.
void tst_KestrowPictures::joinPath_data()
{
  QTest::addColumn<QString>("left");
  QTest::addColumn<QString>("right");
  QTest::addColumn<QString>("joined");
  QTest::newRow("separator added") << "FA/4001"
                                   << "Cab.bmp"
                                   << "FA/4001/Cab.bmp";
  QTest::newRow("left ends in one") << "FA/4001/"
                                    << "Cab.bmp"
                                    << "FA/4001/Cab.bmp";
  QTest::newRow("absolute right replaces") << "FA/4001"
                                           << "/Cab.bmp"
                                           << "/Cab.bmp";
  QTest::newRow("empty left") << ""
                              << "Cab.bmp"
                              << "Cab.bmp";
  QTest::newRow("empty right") << "FA/4001"
                               << ""
                               << "FA/4001";
}

void tst_KestrowPictures::joinPath()
{
  QFETCH(QString, left);
  QFETCH(QString, right);
  QFETCH(QString, joined);
  QCOMPARE(JoinPath(left, right), joined);
}

// The picture logic needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(tst_KestrowPictures)
#include "tst_KestrowPictures.moc"
