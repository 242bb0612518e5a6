#include "app/KestrowClient.h"

#include <QApplication>

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QVXTimeClock"));
  QApplication::setOrganizationName(QStringLiteral("QVX"));
  TfrmKestrowClient form;
  frmKestrowClient = &form;
  form.show();
  const int rc = app.exec();
  frmKestrowClient = nullptr;
  return rc;
}
