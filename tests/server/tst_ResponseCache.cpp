// The answers kept between loads, and the memory of those a change dropped.

#include "ResponseCache.h"

#include <QtTest>

class tst_ResponseCache : public QObject {
  Q_OBJECT

private slots:
  // After a change, a load finds no answer, but the next one of its key is built in the old one's memory,
  // once; the change after that lets the memory go.
  void sparesOfAChange()
  {
    const QString db = QStringLiteral("CV_A");
    TResponseCache cache({db, QStringLiteral("CV_B")});
    const quint64 first = cache.Generation(db);
    cache.Store(db, QStringLiteral("day"), first, QByteArray("answer of the day"));
    cache.Store(QStringLiteral("CV_B"), QStringLiteral("day"), first, QByteArray("other company"));
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("day")), QByteArray()); // nothing changed yet

    cache.Changed(db);
    const quint64 second = cache.Generation(db);
    QVERIFY(second != first);
    QCOMPARE(cache.Find(db, QStringLiteral("day"), second), QByteArray());
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("week")), QByteArray());
    QCOMPARE(cache.TakeSpare(QStringLiteral("CV_B"), QStringLiteral("day")), QByteArray());
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("day")), QByteArray("answer of the day"));
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("day")), QByteArray()); // once
    QCOMPARE(cache.Find(QStringLiteral("CV_B"), QStringLiteral("day"), first), QByteArray("other company"));

    cache.Store(db, QStringLiteral("day"), second, QByteArray("new answer"));
    cache.Store(db, QStringLiteral("week"), second, QByteArray("week answer"));
    cache.Changed(db);
    cache.Changed(db); // nobody asked in between: the first change's spares are let go
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("day")), QByteArray());
    QCOMPARE(cache.TakeSpare(db, QStringLiteral("week")), QByteArray());
  }
};

QTEST_MAIN(tst_ResponseCache)
#include "tst_ResponseCache.moc"
