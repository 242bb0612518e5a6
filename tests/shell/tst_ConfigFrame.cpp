#include <QtTest>
class TestConfigFrame : public QObject {
  Q_OBJECT
};
QTEST_MAIN(TestConfigFrame)
#include "tst_ConfigFrame.moc"
