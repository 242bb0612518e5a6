#include "ScanGuard.h"

#include "framework/ui/Shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaProperty>
#include <QTimer>
#include <QWidget>

namespace {

const char *const RefusalLineName = "lbScanRefused";

bool IsEnter(int key)
{
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A field the user types text into; its user property holds what the typing changed.
bool TakesText(const QWidget *widget)
{
  return widget->testAttribute(Qt::WA_InputMethodEnabled) && widget->metaObject()->userProperty().isValid();
}

} // namespace

TScanGuard::TScanGuard(QObject *parent) : QObject(parent)
{
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

QLabel *TScanGuard::RefusalLine(const QWidget *window)
{
  auto *line = window ? window->findChild<QLabel *>(QLatin1String(RefusalLineName)) : nullptr;
  return line && line->isVisible() ? line : nullptr;
}

bool TScanGuard::IsScan(const QString &line)
{
  for (const TShellModule &module : TShellModules::All())
    if (module.IsScan && module.IsScan(line))
      return true;
  return false;
}

bool TScanGuard::OnTop(const QWidget *widget)
{
  if (!widget->isVisible() || !widget->isEnabled())
    return false;
  // Nothing of another screen, drawer or dialog in front of it anywhere: its corners, edges and centre.
  const QWidget *window = widget->window();
  const QRect r = widget->rect().adjusted(2, 2, -2, -2);
  for (const int x : {r.left(), r.center().x(), r.right()})
    for (const int y : {r.top(), r.center().y(), r.bottom()}) {
      const QWidget *at = window->childAt(widget->mapTo(window, QPoint(x, y)));
      if (!at || (at != widget && !widget->isAncestorOf(at)))
        return false;
    }
  return true;
}

bool TScanGuard::TakesScans(const QWidget *widget)
{
  for (const TShellModule &module : TShellModules::All())
    if (module.ScanControl)
      if (const QWidget *control = module.ScanControl(); control && control == widget)
        return OnTop(control);
  return false;
}

bool TScanGuard::eventFilter(QObject *watched, QEvent *event)
{
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || FReplaying || !watched->isWidgetType())
    return false;
  auto *widget = static_cast<QWidget *>(watched);
  auto *key = static_cast<QKeyEvent *>(event);
  if (type == QEvent::KeyRelease) {
    if (key->isAutoRepeat() || !FEatRelease.removeOne(key->key()))
      return false;
    return true;
  }
  // A key its receiver left passes on to the parents, through this filter again.
  if (event == FSeen && FSeenBy && widget != FSeenBy && widget->isAncestorOf(FSeenBy))
    return false;
  FSeen = event;
  FSeenBy = widget;
  return KeyPressed(widget, key);
}

bool TScanGuard::KeyPressed(QWidget *widget, QKeyEvent *key)
{
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  const bool enter = IsEnter(key->key());
  const bool character = !key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space;
  if (!enter && !character && key->key() != Qt::Key_Backspace)
    return false;
  // A new line: another control, or a pause the scanner never makes.
  if (widget != FTarget || (FLastKey.isValid() && FLastKey.elapsed() > ScannerGapMs)) {
    Replay();
    StartLine(widget);
  }
  FLastKey.start();
  if (TakesScans(widget)) {
    // Its own scan buffer takes the line.
    FLine.clear();
    return false;
  }
  if (key->key() == Qt::Key_Backspace) {
    FLine.chop(1);
    return false;
  }
  if (character) {
    FLine += key->text();
    if (TakesText(widget))
      return false;
    // A control that takes no text gets the keys only once the line proves not to be a scan.
    FHeld.append({key->key(), key->text()});
    FEatRelease.append(key->key());
    return true;
  }
  if (!IsScan(FLine)) {
    Replay();
    StartLine(widget);
    return false;
  }
  FEatRelease.append(key->key());
  Refuse();
  StartLine(widget);
  return true;
}

void TScanGuard::StartLine(QWidget *target)
{
  FTarget = target;
  FLine.clear();
  FHeld.clear();
  FHasBefore = target && TakesText(target);
  if (FHasBefore)
    FBefore = target->metaObject()->userProperty().read(target);
}

void TScanGuard::Replay()
{
  if (FHeld.isEmpty() || !FTarget)
    return;
  const auto held = std::exchange(FHeld, {});
  FReplaying = true;
  for (const auto &[code, text] : held) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(FTarget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(FTarget, &release);
    FEatRelease.removeOne(code);
  }
  FReplaying = false;
}

void TScanGuard::Refuse()
{
  QWidget *target = FTarget;
  if (!target)
    return;
  // The field gets back what it held: the scan's characters change nothing there.
  if (FHasBefore)
    target->metaObject()->userProperty().write(target, FBefore);
  FHeld.clear();
  QApplication::beep();

  QWidget *window = target->window();
  if (auto *box = qobject_cast<QMessageBox *>(window)) {
    box->setInformativeText(Refusal);
    return;
  }
  auto *line = window->findChild<QLabel *>(QLatin1String(RefusalLineName));
  if (!line) {
    line = new QLabel(window);
    line->setObjectName(QLatin1String(RefusalLineName));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setMargin(8);
    line->setAutoFillBackground(true);
    // Seen, never in the way of a tap (nor of the look for what is on top).
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colours = line->palette();
    // White on a deep red: 6.5:1.
    colours.setColor(QPalette::Window, QColor(0xB0, 0x00, 0x20));
    colours.setColor(QPalette::WindowText, Qt::white);
    line->setPalette(colours);
    auto *timer = new QTimer(line);
    timer->setObjectName(QStringLiteral("hideTimer"));
    timer->setSingleShot(true);
    timer->setInterval(4000);
    connect(timer, &QTimer::timeout, line, &QWidget::hide);
  }
  line->setText(Refusal);
  line->setFixedWidth(window->width());
  line->setFixedHeight(std::max(44, line->heightForWidth(window->width())));
  line->move(0, 0);
  line->show();
  line->raise();
  line->findChild<QTimer *>(QStringLiteral("hideTimer"))->start();
}
