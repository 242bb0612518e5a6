/*
 * A left-side drawer that covers its parent, holding a panel of the drawer width and painting a
 * translucent shadow over the rest. It follows its parent's resizes to keep both sized, opens and
 * closes by showing and hiding itself, and emits StartShowing or StartHiding before each change; a
 * press outside the panel closes it.
 */
#include "MultiView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TMultiView::TMultiView(QWidget *parent) : QWidget(parent)
{
  FPanel = new QWidget(this);
  FPanel->setObjectName(QStringLiteral("MultiViewPanel"));
  FPanel->setAutoFillBackground(true);
  // Without this filter the drawer would keep its old size after the parent resizes.
  if (parent)
    parent->installEventFilter(this);
  hide();
  Realign();
}

void TMultiView::SetMasterButton(QAbstractButton *button)
{
  // The old button's connections are cut first, so one click never toggles twice.
  if (FMasterButton)
    disconnect(FMasterButton, nullptr, this, nullptr);
  FMasterButton = button;
  if (button)
    connect(button, &QAbstractButton::clicked, this, [this] { IsShowed() ? HideMaster() : ShowMaster(); });
}

void TMultiView::SetDrawerWidth(int width)
{
  FDrawerWidth = width;
  Realign();
}

void TMultiView::SetShadowEnabled(bool enabled)
{
  FShadowEnabled = enabled;
  update();
}

void TMultiView::ShowMaster()
{
  if (IsShowed())
    return;
  emit StartShowing();
  Realign();
  raise();
  show();
}

void TMultiView::HideMaster()
{
  if (!IsShowed())
    return;
  emit StartHiding();
  hide();
}

void TMultiView::Realign()
{
  if (parentWidget())
    setGeometry(parentWidget()->rect());
  // The panel never exceeds the drawer's own width: a 500 drawer in a 320-wide parent gets 320.
  FPanel->setGeometry(0, 0, qMin(FDrawerWidth, width()), height());
}

bool TMultiView::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    Realign();
  return QWidget::eventFilter(watched, event);
}

void TMultiView::mousePressEvent(QMouseEvent *event)
{
  // A tap on the shadow beside the panel closes the drawer.
  if (!FPanel->geometry().contains(event->position().toPoint()))
    HideMaster();
}

void TMultiView::paintEvent(QPaintEvent *)
{
  if (!FShadowEnabled)
    return;
  QPainter painter(this);
  painter.fillRect(rect().adjusted(FPanel->width(), 0, 0, 0), QColor(0, 0, 0, 100));
}
