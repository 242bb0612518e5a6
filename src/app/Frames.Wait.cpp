/*
 * Builds a message box over a darkened background: a 285-pixel bordered box holding a 280-pixel
 * panel with a blue title bar, the message, a hidden refusal line and two button rows, Yes/OK/No
 * and High/Med/Low, each followed by a hidden progress bar. SetSeverity shows exactly one of the
 * two rows. A click stores the button's Tag in FButtonPressed and runs OnClick. FMessageText keeps
 * the message as given, while the label shows it with break points added, and FitToText grows a
 * label's height to its text so the box gets taller rather than cutting it.
 */
#include "Frames.Wait.h"

#include "framework/ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// A word wider than the box (a variable's name, a path, an address) would be cut at its edge: a
// zero-width space after each of its characters lets the label wrap it instead.
QString BreakWideWords(const QString &text, const QFontMetrics &metrics, int width)
{
  QString shown;
  shown.reserve(text.size());
  // Words are runs between whitespace characters. Each whitespace character is copied as it is,
  // and two in a row make an empty word, which adds nothing.
  qsizetype start = 0;
  const auto addWord = [&](qsizetype end) {
    const QString word = text.mid(start, end - start);
    // A word that fits is copied unchanged.
    if (metrics.horizontalAdvance(word) <= width) {
      shown += word;
      return;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
      shown += word[i];
      // No break goes between a high surrogate and its low half, nor after the last character, so
      // a wide "abc" becomes a, U+200B, b, U+200B, c.
      if (!word[i].isHighSurrogate() && i + 1 < word.size())
        shown += QChar(0x200B);
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isSpace()) {
      addWord(i);
      shown += text[i];
      start = i + 1;
    }
  }
  // The last word has no whitespace after it, so it is added here.
  addWord(text.size());
  return shown;
}

} // namespace

TWaitFrame::TWaitFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("WaitFrame"));
  setFocusPolicy(Qt::NoFocus);

  BackgroundRectangle = new QWidget(this);
  BackgroundRectangle->setObjectName(QStringLiteral("BackgroundRectangle"));
  BackgroundRectangle->setAttribute(Qt::WA_StyledBackground);
  BackgroundRectangle->setStyleSheet(
      QStringLiteral("#BackgroundRectangle { background-color: rgba(0, 0, 0, 178); }"));
  auto *frameLayout = new QVBoxLayout(this);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->addWidget(BackgroundRectangle);

  Rectangle2 = new QWidget(BackgroundRectangle);
  Rectangle2->setObjectName(QStringLiteral("Rectangle2"));
  Rectangle2->setAttribute(Qt::WA_StyledBackground);
  Rectangle2->setStyleSheet(QStringLiteral("#Rectangle2 { border: 1px solid white; }"));
  // A message longer than the box has room for makes it taller, never cut.
  Rectangle2->setFixedWidth(285);
  Rectangle2->setMinimumHeight(236);
  auto *centre = new QVBoxLayout(BackgroundRectangle);
  centre->addWidget(Rectangle2, 0, Qt::AlignCenter);

  Panel1 = new QWidget(Rectangle2);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAutoFillBackground(true);
  // The panel sits inside the bordered box with 285 − 280 = 5 px to spare; its fixed width is also
  // the width that messages are measured against.
  Panel1->setFixedWidth(280);
  Panel1->setMinimumHeight(232);
  auto *boxLayout = new QVBoxLayout(Rectangle2);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->addWidget(Panel1, 0, Qt::AlignCenter);

  auto *panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);

  Rectangle1 = new QWidget(Panel1);
  Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
  Rectangle1->setAttribute(Qt::WA_StyledBackground);
  Rectangle1->setStyleSheet(QStringLiteral("#Rectangle1 { background-color: #0000FF; }"));
  Rectangle1->setFixedHeight(33);
  lbDialogType = new QLabel(Rectangle1);
  lbDialogType->setObjectName(QStringLiteral("lbDialogType"));
  lbDialogType->setTextFormat(Qt::PlainText);
  lbDialogType->setAlignment(Qt::AlignCenter);
  lbDialogType->setStyleSheet(QStringLiteral("color: white;"));
  auto *titleLayout = new QHBoxLayout(Rectangle1);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->addWidget(lbDialogType);
  panelLayout->addWidget(Rectangle1);

  MessageLabel = new QLabel(Panel1);
  MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
  MessageLabel->setTextFormat(Qt::PlainText); // server texts are shown as they are
  MessageLabel->setAlignment(Qt::AlignCenter);
  MessageLabel->setWordWrap(true);
  QFont messageFont = MessageLabel->font();
  messageFont.setPixelSize(16);
  MessageLabel->setFont(messageFont);
  MessageLabel->setContentsMargins(Theme::Padding, Theme::Padding, Theme::Padding, Theme::Padding);
  panelLayout->addWidget(MessageLabel, 1);

  lbRefused = new QLabel(Panel1);
  lbRefused->setObjectName(QStringLiteral("lbRefused"));
  lbRefused->setTextFormat(Qt::PlainText);
  lbRefused->setAlignment(Qt::AlignCenter);
  lbRefused->setWordWrap(true);
  QFont refusedFont = lbRefused->font();
  refusedFont.setPixelSize(14);
  refusedFont.setBold(true);
  lbRefused->setFont(refusedFont);
  lbRefused->hide();
  panelLayout->addWidget(lbRefused);

  // Each row is a fixed-height panel, and its progress bar is added right after it in the panel's
  // column; the bar is parented to Panel1, not to the row, and starts hidden.
  auto newPanel = [this, panelLayout](const QString &name, QProgressBar *&bar, const QString &barName) {
    auto *panel = new QWidget(Panel1);
    panel->setObjectName(name);
    // The buttons keep clear of the box's edges.
    panel->setFixedHeight(72 + Theme::Padding);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(Theme::Padding, 0, Theme::Padding, Theme::Padding);
    bar = new QProgressBar(Panel1);
    bar->setObjectName(barName);
    bar->setOrientation(Qt::Horizontal);
    bar->setFixedHeight(40);
    bar->hide();
    panelLayout->addWidget(panel);
    panelLayout->addWidget(bar);
    return std::pair{panel, row};
  };

  auto [confirm, confirmRow] =
      newPanel(QStringLiteral("PnlConfirm"), ProgressBar1, QStringLiteral("ProgressBar1"));
  PnlConfirm = confirm;
  // Tags: Yes 6, OK 1, No 7, High 1, Med 2, Low 3; OK and High both give 1.
  btnYes = NewButton(PnlConfirm, QStringLiteral("btnYes"), QStringLiteral("Yes"), 6);
  btnOK = NewButton(PnlConfirm, QStringLiteral("btnOK"), QStringLiteral("OK"), 1);
  btnNo = NewButton(PnlConfirm, QStringLiteral("btnNo"), QStringLiteral("No"), 7);
  confirmRow->addWidget(btnYes);
  confirmRow->addStretch();
  confirmRow->addWidget(btnOK);
  confirmRow->addStretch();
  confirmRow->addWidget(btnNo);

  auto [severity, severityRow] =
      newPanel(QStringLiteral("PnlSeverity"), ProgressBar2, QStringLiteral("ProgressBar2"));
  PnlSeverity = severity;
  btnSeverityHigh = NewButton(PnlSeverity, QStringLiteral("btnSeverityHigh"), QStringLiteral("High"), 1);
  btnSeverityMed = NewButton(PnlSeverity, QStringLiteral("btnSeverityMed"), QStringLiteral("Med"), 2);
  btnSeverityLow = NewButton(PnlSeverity, QStringLiteral("btnSeverityLow"), QStringLiteral("Low"), 3);
  severityRow->addWidget(btnSeverityHigh);
  severityRow->addStretch();
  severityRow->addWidget(btnSeverityMed);
  severityRow->addStretch();
  severityRow->addWidget(btnSeverityLow);

  // The box starts with the Yes/OK/No row showing.
  SetSeverity(false);
}

QPushButton *TWaitFrame::NewButton(QWidget *parent, const QString &name, const QString &text, int tag)
{
  auto *button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setProperty("Tag", tag);
  // 72 × 72 px, matching the row height less its bottom padding.
  button->setFixedSize(72, 72);
  button->setFocusPolicy(Qt::NoFocus);
  // The buttons take no focus and none becomes a default button, so Enter or Space on the keyboard
  // does not press them.
  button->setAutoDefault(false);
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(20);
  button->setFont(font);
  // Each button passes itself, so btnOKClick reads the pressed button's Tag.
  connect(button, &QPushButton::clicked, this, [this, button] { btnOKClick(button); });
  return button;
}

QString TWaitFrame::MessageText() const
{
  return FMessageText;
}

void TWaitFrame::SetMessageText(const QString &text)
{
  // The text is kept as given, so MessageText returns it without the added zero-width spaces.
  FMessageText = text;
  const QMargins margins = MessageLabel->contentsMargins();
  // The text is measured against the panel's 280 px less the label's side margins, the width it
  // wraps in.
  MessageLabel->setText(BreakWideWords(text, MessageLabel->fontMetrics(),
                                       Panel1->minimumWidth() - margins.left() - margins.right()));
  FitToText(MessageLabel);
}

void TWaitFrame::SetRefusalText(const QString &text)
{
  lbRefused->setText(text);
  FitToText(lbRefused);
}

void TWaitFrame::FitToText(QLabel *label)
{
  // The centred box takes its layout's size hint, which guesses a wrapped label's width: ask for the
  // height the text needs at the box's real width, so a long message makes the box taller, never cut.
  label->setMinimumHeight(label->heightForWidth(Panel1->minimumWidth()));
}

void TWaitFrame::SetSeverity(bool value)
{
  FSeverity = value;
  PnlSeverity->setVisible(value);
  PnlConfirm->setVisible(!value);
}

void TWaitFrame::UpdateMessageText(const QString &text, bool async)
{
  // From another thread, the text is set on the widget's thread and the caller blocks until that
  // is done; checking the thread first avoids the deadlock a blocking queued call on the widget's
  // own thread would cause.
  if (async && QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, text] { SetMessageText(text); }, Qt::BlockingQueuedConnection);
    return;
  }
  SetMessageText(text);
}

void TWaitFrame::btnOKClick(QPushButton *sender)
{
  // Without a handler a click does nothing, and FButtonPressed keeps its earlier value.
  if (!OnClick)
    return;
  // FButtonPressed is set before the handler runs, so it already holds the pressed button's tag.
  FButtonPressed = sender->property("Tag").toInt();
  // The answer may replace OnClick (the next question); the running one must outlive that.
  const std::function<void()> onClick = OnClick;
  onClick();
}
