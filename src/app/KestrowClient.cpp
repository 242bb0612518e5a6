#include "KestrowClient.h"

TfrmKestrowClient *frmKestrowClient = nullptr;

TfrmKestrowClient::TfrmKestrowClient(QWidget *parent) : QMainWindow(parent)
{
  setWindowTitle(QStringLiteral("QVX Time Clock"));
  resize(420, 800);
}
