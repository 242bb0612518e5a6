/*
 * Tests the module registry: registering a module, refusing a clash, and how the main form builds
 * its drawer items, actions and message answers from a registration. TShellModules::Register adds
 * or replaces a module, All lists the modules, and Answer returns the handler for a message type.
 * The registry is a shared static, so init and cleanup clear it and no test sees another test's
 * modules.
 */
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/Shell.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// A module registered with the shell: what the shell does with each part of its registration.
class TestShellModules : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    ResetGlobals();
    TShellModules::Clear();
  }
  void cleanup() { TShellModules::Clear(); }

  // A module called "first" always holds type 40 first. Each row then registers a second module
  // with the row's name and type, and says whether that second registration should be accepted.
  void messageTypesBelongToOneModule_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("msgType");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("another module's type") << "other" << 40 << false;
    QTest::newRow("a free type") << "other" << 41 << true;
    QTest::newRow("the same module again") << "first" << 40 << true;
    // The shell's own message types, none and logout, are refused for any module.
    QTest::newRow("the shell's none") << "other" << int(msgNone) << false;
    QTest::newRow("the shell's logout") << "other" << int(msgLogOut) << false;
  }
  void messageTypesBelongToOneModule()
  {
    QFETCH(QString, name);
    QFETCH(int, msgType);
    QFETCH(bool, accepted);
    int answered = 0;
    TShellModule first;
    first.Name = QStringLiteral("first");
    first.Answers[40] = [&](int, const QVariant &) { answered = 1; };
    TShellModules::Register(first);
    TShellModule second;
    second.Name = name;
    second.Answers[msgType] = [&](int, const QVariant &) { answered = 2; };
    bool thrown = false;
    try {
      TShellModules::Register(second);
    } catch (const Exception &) {
      thrown = true;
    }
    // A refused registration throws Exception. An accepted one either adds a module or, when the
    // name is "first" again, replaces it, which is why the count stays at 1 in that case.
    QCOMPARE(thrown, !accepted);
    QCOMPARE(int(TShellModules::All().size()), accepted && name != QLatin1String("first") ? 2 : 1);
    (*TShellModules::Answer(accepted ? msgType : 40))(mrYes, {});
    QCOMPARE(answered, accepted ? 2 : 1);
  }

  void theShellUsesTheRegistration()
  {
    TTestDataDir dir;
    QStringList calls;
    bool shown = false;
    TShellModule module;
    module.Name = QStringLiteral("sample");
    // A drawer item holds an id, a caption, a rule for whether it shows, and a click handler. Here
    // the rule reads `shown`, which the test changes between clicks.
    module.DrawerItems.push_back({QStringLiteral("lbiSample"), QStringLiteral("Sample"),
                                  [&] { return shown; }, [&] { calls << QStringLiteral("sample item"); }});
    // One of the shell's own items, taken over.
    module.DrawerItems.push_back(
        {QStringLiteral("lbiManualPO"), QString(), {}, [&] { calls << QStringLiteral("PO item"); }});
    // The module takes over an action already on the form. The btnMap click below reaches the
    // module's handler.
    module.Actions.push_back({QStringLiteral("GoogleMapsAction"), [&] { calls << QStringLiteral("map"); }});
    module.Actions.push_back(
        {QStringLiteral("SampleAction"), [] { throw Exception(QStringLiteral("refused")); }});
    module.Answers[40] = [&](int result, const QVariant &target) {
      calls << QStringLiteral("answer %1 %2").arg(result).arg(target.toString());
    };
    TShellModules::Register(module);

    TfrmKestrowClient form;
    form.show();
    // The click helper finds an item by the id stored in its UserRole, opens the drawer, and
    // clicks the item only if it is not hidden. It returns false when the item is hidden or
    // missing.
    auto click = [&](const QString &name) {
      for (int i = 0; i < form.ListBox1->count(); ++i)
        if (form.ListBox1->item(i)->data(Qt::UserRole).toString() == name) {
          form.MultiView1->ShowMaster();
          QListWidgetItem *item = form.ListBox1->item(i);
          const bool visible = !item->isHidden();
          if (visible)
            QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {},
                              form.ListBox1->visualItemRect(item).center());
          form.MultiView1->HideMaster();
          return visible;
        }
      return false;
    };
    // The drawer has ten entries, the module's new item included.
    QCOMPARE(form.ListBox1->count(), 10);
    QVERIFY(!click(QStringLiteral("lbiSample"))); // hidden by its rule
    // Once `shown` is true the same item can be clicked, so the rule is read again rather than
    // only at registration.
    shown = true;
    QVERIFY(click(QStringLiteral("lbiSample")));
    QVERIFY(click(QStringLiteral("lbiManualPO")));
    form.btnMap->click();
    QCOMPARE(calls, (QStringList{"sample item", "PO item", "map"}));

    // A failing action shows its message instead of reaching the event loop.
    form.Action(QStringLiteral("SampleAction"))->trigger();
    // The action's Exception text is shown in the message dialog.
    QVERIFY(form.FWaitFrame && form.FWaitFrame->Visible());
    QCOMPARE(form.FWaitFrame->Frame()->MessageText(), QStringLiteral("refused"));
    form.FWaitFrame->Frame()->btnOK->click();

    // The No button's result, 7, and the target, 42, reach the type-40 answer, and MsgResult also
    // reports No.
    form.ShowMessageDlg(QStringLiteral("question"), dtYesNo, 40, 42);
    form.FWaitFrame->Frame()->btnNo->click();
    QCOMPARE(calls.last(), QStringLiteral("answer 7 42"));
    QCOMPARE(form.MsgResult(), int(mrNo));
  }
};

QTEST_MAIN(TestShellModules)
#include "tst_ShellModules.moc"
