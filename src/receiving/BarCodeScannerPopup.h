#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The camera scanner of the receiving screen on a desktop: a keyboard-wedge scanner types into its
// field, or the user does, and Enter hands the code over; "Decode Image File" reads the barcodes of a
// picture file instead. It covers its parent while shown and closes once it has codes.
class TBarCodeScannerPopup : public QWidget {
  Q_OBJECT
public:
  explicit TBarCodeScannerPopup(QWidget *parent);

  QLabel *lbTitle = nullptr;
  QLabel *lbStatus = nullptr;
  QLineEdit *edCode = nullptr;
  QPushButton *btnDecodeImage = nullptr;
  QPushButton *btnCancel = nullptr;

  // Shown over its parent, the field empty and taking the keyboard.
  void Show();
  // The barcodes of a picture file, each handed over in the reader's order; the popup stays with a
  // message when there are none or the file is no picture.
  void DecodeImageFile(const QString &fileName);

signals:
  // One code, as scanned or typed.
  void codeCaptured(const QString &code);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void Submit();
  void ChooseImageFile();
  void Deliver(const QStringList &codes);
};
