#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "framework/ProgramHeap.h"
#include "framework/device/AppPaths.h"
#include "framework/device/DataFolderLock.h"
#include "framework/device/KeychainCredentialStore.h"
#include "framework/device/Orientation.h"
#include "framework/ui/DesktopDeviceWidgets.h"
#include "framework/ui/DesktopPhotos.h"
#include "framework/ui/WidgetDialogService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char *argv[])
{
  ProgramHeap::Configure();
  // The web views share their GL contexts with the window; Qt wants this before the application object.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QVXTimeClock"));
  QApplication::setApplicationDisplayName(QStringLiteral("QVX Time Clock"));
  QApplication::setOrganizationName(QStringLiteral("QVX"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption dataDir(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")},
                                   QStringLiteral("Folder of Config.ini and the device identifier."),
                                   QStringLiteral("folder"));
  parser.addOption(dataDir);
  parser.process(app);
  if (parser.isSet(dataDir))
    AppPaths::SetDataDir(parser.value(dataDir));

  SetDialogService(std::make_unique<TWidgetDialogService>());

  // Two programs on one data folder would overwrite each other's Config.ini.
  TDataFolderLock folderLock(AppPaths::DataDir());
  if (!folderLock.TryLock()) {
    const QString text = folderLock.AlreadyRunningText();
    QTextStream(stderr) << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::endl;
    DialogService().MessageDialog(text, TMsgDlgType::mtInformation, mbOK, mbOK,
                                  [](int) { QCoreApplication::quit(); });
    app.exec();
    return 1;
  }
  InstallDesktopDeviceServices();
  InstallDesktopPhotoServices();
  auto credentials = std::make_unique<TKeychainCredentialStore>();
  // The login screen shows the saved password: the store answers while the window is built.
  credentials->StartReadingPassword();
  TCredentialStores::Set(std::move(credentials));
  OrientationService().SetSupportedOrientations(soPortrait);

  // The data modules and the modules' registrations come before the main form and live as long as
  // the program.
  TProgramModules modules;

  int rc = 0;
  {
    TfrmKestrowClient form;
    frmKestrowClient = &form;
    form.show();
    rc = app.exec();
    frmKestrowClient = nullptr;
  }
  TCredentialStores::Set(nullptr);
  return rc;
}
