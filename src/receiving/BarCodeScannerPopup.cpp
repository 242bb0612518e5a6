/*
 * Collects barcodes over its parent widget. A keyboard-wedge scanner or the user types into the
 * field, and Enter, Tab or a line feed submits the trimmed text. A picture file chosen in a file
 * dialog is decoded instead. Both paths end in Deliver, which hides the popup and then emits
 * codeCaptured once per code. The popup filters its field's keys and its parent's resizes, so it
 * keeps covering the parent while shown, and Show resets the field and status before each use.
 */
#include "BarCodeScannerPopup.h"

#include "codec/SysUtils.h"
#include "framework/ui/PhotoBarcodes.h"
#include "framework/ui/Theme.h"

#include <QEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

TBarCodeScannerPopup::TBarCodeScannerPopup(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("TMSFMXNativeBarCodeScannerPopup1"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ScannerPanel"));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  panel->setMaximumWidth(520);
  // The stretches of 1 above and 2 below put the panel a third of the way down the free height:
  // 300 spare pixels give 100 above it and 200 below.
  outer->addStretch(1);
  outer->addWidget(panel, 0, Qt::AlignHCenter);
  outer->addStretch(2);

  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);
  lbTitle = new QLabel(QStringLiteral("Scan Barcode"), panel);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  Theme::SetFontPixels(lbTitle, 20, true);
  layout->addWidget(lbTitle);
  auto *hint = new QLabel(QStringLiteral("Scan the code or type it, then press Enter."), panel);
  hint->setWordWrap(true);
  Theme::SetFontPixels(hint, Theme::TextPixels);
  layout->addWidget(hint);
  edCode = new QLineEdit(panel);
  edCode->setObjectName(QStringLiteral("edCode"));
  edCode->setMinimumHeight(Theme::TouchSize);
  edCode->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  Theme::SetFontPixels(edCode, 18);
  layout->addWidget(edCode);
  lbStatus = new QLabel(panel);
  lbStatus->setObjectName(QStringLiteral("lbStatus"));
  lbStatus->setWordWrap(true);
  QPalette status = lbStatus->palette();
  status.setColor(QPalette::WindowText, Theme::ReadableOn(QColor(0xFF, 0, 0), Qt::white));
  lbStatus->setPalette(status);
  Theme::SetFontPixels(lbStatus, Theme::TextPixels, true);
  lbStatus->hide();
  layout->addWidget(lbStatus);
  auto *buttons = new QHBoxLayout;
  btnDecodeImage = new QPushButton(QStringLiteral("Decode Image File"), panel);
  btnDecodeImage->setObjectName(QStringLiteral("btnDecodeImage"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton *b : {btnDecodeImage, btnCancel}) {
    b->setMinimumHeight(Theme::TouchSize);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus); // the scanner keeps typing into the field
    Theme::SetFontPixels(b, Theme::TextPixels);
  }
  buttons->addWidget(btnDecodeImage, 1);
  buttons->addWidget(btnCancel, 1);
  layout->addLayout(buttons);

  connect(edCode, &QLineEdit::returnPressed, this, &TBarCodeScannerPopup::Submit);
  // A scanner ends its code with Enter, CR LF or Tab: Tab must not take the keyboard away.
  edCode->installEventFilter(this);
  connect(btnDecodeImage, &QPushButton::clicked, this, &TBarCodeScannerPopup::ChooseImageFile);
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::hide);
  // The parent is dereferenced here and in Show, so the popup needs a non-null parent.
  parent->installEventFilter(this);
  hide();
}

void TBarCodeScannerPopup::Show()
{
  edCode->clear();
  lbStatus->clear();
  lbStatus->hide();
  // The popup takes the parent's whole rectangle, so the dimming in paintEvent covers everything
  // under it.
  setGeometry(parentWidget()->rect());
  show();
  raise();
  edCode->setFocus();
}

void TBarCodeScannerPopup::Submit()
{
  const QString code = edCode->text().trimmed();
  // Deliver hides the popup but leaves the text in the field, so a Tab or line feed that follows
  // Enter would resend the same code; the visibility check drops it.
  if (code.isEmpty() || !isVisible())
    return;
  Deliver({code});
}

void TBarCodeScannerPopup::ChooseImageFile()
{
  auto *dialog = new QFileDialog(this, QStringLiteral("Decode Image File"),
                                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  QStringList patterns;
  for (const QByteArray &format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  dialog->setNameFilter(QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The dialog deletes itself when it closes, and open() returns at once, so decoding happens
  // later in DecodeImageFile through fileSelected.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, &TBarCodeScannerPopup::DecodeImageFile);
  dialog->open();
}

void TBarCodeScannerPopup::DecodeImageFile(const QString &fileName)
{
  QImageReader reader(fileName);
  // The reader applies the orientation stored in the file, so a rotated photo is decoded upright.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  QString problem;
  QStringList codes;
  if (image.isNull())
    problem = QStringLiteral("The file is not a picture that can be read: ") + reader.errorString();
  else {
    try {
      codes = ReadBarcodesWaiting(image);
    } catch (const std::exception &e) {
      // A decoder error becomes the status text rather than leaving this slot as an exception.
      problem = ExceptionMessage(e); // the decoder could not be loaded
    }
    if (problem.isEmpty() && codes.isEmpty())
      problem = QStringLiteral("No Barcode Detected");
  }
  if (!problem.isEmpty()) {
    lbStatus->setText(problem);
    lbStatus->show();
    // The focus goes back to the field, so a scanner can still type a code after a failed file.
    edCode->setFocus();
    return;
  }
  Deliver(codes);
}

void TBarCodeScannerPopup::Deliver(const QStringList &codes)
{
  // Closed first: a code may open a question that must not sit under the popup.
  hide();
  for (const QString &code : codes)
    emit codeCaptured(code);
}

bool TBarCodeScannerPopup::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == edCode && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // The text checks also catch keys whose code is not Tab but whose text is a tab or a line
    // feed.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->text() == u"\t" ||
        key->text() == u"\n") {
      Submit(); // a line feed after Enter finds the field empty and does nothing
      // Returning true swallows the key, so the focus stays in the field and no character is
      // inserted.
      return true;
    }
  }
  // Resizes arriving while hidden are ignored; Show fits the popup to the parent anyway.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void TBarCodeScannerPopup::keyPressEvent(QKeyEvent *event)
{
  if (event->key() == Qt::Key_Escape) {
    // Escape closes the popup without emitting any code.
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TBarCodeScannerPopup::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 140)); // dims the screen under the popup
}
