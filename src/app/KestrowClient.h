#pragma once

#include <QMainWindow>

// The main form: hosts every screen of the program.
class TfrmKestrowClient : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmKestrowClient(QWidget *parent = nullptr);
};

extern TfrmKestrowClient *frmKestrowClient;
