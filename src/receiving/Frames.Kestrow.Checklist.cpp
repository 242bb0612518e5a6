// The checklist tab of the yard-receiving screen: the record-type filter, the ticks written through
// the checklist table, the confirmation with the odometer and severity rules, and the layout by
// orientation.
#include "Frames.Kestrow.h"

#include "capture/CaptureClientdm.h"
#include "framework/data/MemTable.h"
#include "framework/device/Orientation.h"
#include "framework/ui/Shell.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

using namespace KestrowChecklist;

namespace {

const QString DefaultStatus = QStringLiteral("DEFAULT_STATUS");

// Runs a callback when the watched widget is resized, shown or hidden.
class TGeometryWatcher : public QObject {
public:
  TGeometryWatcher(QWidget *watched, std::function<void()> onChange)
      : QObject(watched), FOnChange(std::move(onChange))
  {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override
  {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide)
      FOnChange();
    return false;
  }

private:
  std::function<void()> FOnChange;
};

} // namespace

void TKestrowFrame::ConnectChecklist()
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  FSiteHazardsListener = std::make_unique<TMemTableListener>(checklist);
  FSiteHazardsListener->OnFieldChanged = [this](TField *field) {
    bsSiteHazardsSubDataSourceDataChange(field);
  };
  TKestrowChecklistTab *tab = tabSiteHazards;
  connect(tab, &TKestrowChecklistTab::StatusToggled, this,
          [this](int row) { Guarded([&] { ToggleStatus(row); }); });
  connect(tab, &TKestrowChecklistTab::RecTypeChosen, this,
          [this] { Guarded([this] { rgSiteHazardLumberChange(); }); });
  connect(tab, &TKestrowChecklistTab::OdometerEdited, this,
          [this] { Guarded([this] { edOdometerReadingChangeTracking(); }); });
  connect(tab, &TKestrowChecklistTab::ConfirmClicked, this,
          [this] { Guarded([this] { btnSiteHazardConfirmedClick(); }); });

  // The layout follows the window's shape and the screen, and is laid out again on the checklist tab.
  new TGeometryWatcher(this, [this] { SetOrientation(); });
  connect(&OrientationService(), &TOrientationService::OrientationChanged, this,
          [this] { SetOrientation(); });
  connect(tcKestrow, &QTabWidget::currentChanged, this, [this] { SetOrientation(); });
}

void TKestrowFrame::ToggleStatus(int row)
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  tabSiteHazards->SetCurrentRow(row);
  if (checklist->CurrentRowId() < 0)
    return;
  checklist->Edit();
  TField *status = checklist->FieldByName(DefaultStatus);
  status->SetAsBoolean(!status->AsBoolean());
  checklist->Post();
}

void TKestrowFrame::SetSiteHazardConfirmed(bool Value)
{
  // The answer of the same-reading question comes through here: a refused reading is not kept.
  if (FSameMileagePending) {
    FSameMileagePending = false;
    if (Value) {
      FScan->SetCurrentMileage(FPendingMileage);
      ClearSeverity(dmCaptureClient->FDMTSiteHazards);
    }
  }
  FScan->SetSiteHazardConfirmed(Value);
}

void TKestrowFrame::bsSiteHazardsSubDataSourceDataChange(TField *Field)
{
  if (Field && Field->FieldName().compare(DefaultStatus, Qt::CaseInsensitive) == 0) {
    FScan->MarkAnswered(Field->DataSet()->FieldByName(QStringLiteral("REC_TYPE"))->AsString());
    SetSiteHazardConfirmed(false);
  }
}

void TKestrowFrame::edOdometerReadingChangeTracking()
{
  SetSiteHazardConfirmed(false);
}

void TKestrowFrame::rgSiteHazardLumberChange()
{
  TRecType selected = TRecType::Inspection;
  if (rgSiteHazardLumber->isChecked())
    selected = TRecType::Lumber;
  else if (rgSiteHazardFinishing->isChecked())
    selected = TRecType::Finishing;
  dmCaptureClient->FDMTSiteHazards->SetFilter(RecTypeFilter(FScan->Prefix(), selected));
}

bool TKestrowFrame::InspectionFailed() const
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  const bool failed = KestrowChecklist::InspectionFailed(checklist);
  FSeverityRow = failed ? checklist->CurrentRowId() : -1;
  return failed;
}

void TKestrowFrame::AskSeverity()
{
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(QStringLiteral("Please Enter Severity of Inspection Failure"), dtSeverity,
                          msgInspectionSeverity);
}

void TKestrowFrame::btnSiteHazardConfirmedClick()
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  const auto postPending = [checklist] {
    if (checklist->State() == dsEdit || checklist->State() == dsInsert)
      checklist->Post();
  };
  IShell *shell = Shell();
  if (FScan->FAHdrID() == 0) {
    postPending();
    // The list on screen at Confirm is answered as it stands.
    FScan->MarkAnswered(rgSiteHazardLumber->isChecked()      ? QStringLiteral("L")
                        : rgSiteHazardFinishing->isChecked() ? QStringLiteral("F")
                                                             : QStringLiteral("I"));
    SetSiteHazardConfirmed(true);
    ShowPicturesTab();
    return;
  }

  if (!FScan->HasChecklist()) {
    // The server keeps a reading only with an inspection, and none is set up for this asset.
    if (shell)
      shell->ShowMessageDlg(NoInspectionForReading, dtOK, msgNone);
    return;
  }
  postPending();
  FScan->MarkAnswered(QStringLiteral("A"));
  const TMileageCheck check = CheckMileage(edOdometerReading->text(), FScan->PreviousMileage());
  switch (check.Kind) {
  case TMileage::Required:
  case TMileage::Refused:
  case TMileage::Lower:
    if (shell)
      shell->ShowMessageDlg(check.Message, dtOK, msgNone);
    if (check.Kind != TMileage::Required)
      edOdometerReading->setFocus();
    return;
  case TMileage::Same:
    FSameMileagePending = true;
    FPendingMileage = check.CurrentMileage;
    if (shell)
      shell->ShowMessageDlg(check.Message, dtYesNo, msgSiteHazard);
    return;
  case TMileage::Higher:
    ClearSeverity(checklist); // a severity of an earlier confirmation does not stay
    break;
  }
  FScan->SetCurrentMileage(check.CurrentMileage);
  SetSiteHazardConfirmed(true);
  if (InspectionFailed())
    AskSeverity();
  else if (!checklist->IsEmpty())
    SetCurrentInteger(checklist, QStringLiteral("CURRENT_MILEAGE"), check.CurrentMileage);
}

void TKestrowFrame::StoreSeverity(int severity)
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  if (checklist->IsEmpty())
    return;
  if (severity != 0 && FSeverityRow >= 0)
    checklist->GotoRow(FSeverityRow); // the first failing row, as the question found it
  SetCurrentInteger(checklist, QStringLiteral("SEVERITY"), severity);
}

void TKestrowFrame::SetPortraitOrientation(bool Value)
{
  FPortraitOrientation = Value;
  IShell *shell = Shell();
  QWidget *form = shell ? shell->FrameParent(TFrameParent::Form) : nullptr;
  QWidget *topToolBar = form ? form->findChild<QWidget *>(QStringLiteral("TopToolBar")) : nullptr;
  QWidget *layout8 = form ? form->findChild<QWidget *>(QStringLiteral("Layout8")) : nullptr;
  const auto show = [](QWidget *w, bool visible) {
    if (w)
      w->setVisible(visible);
  };
  // The main form's bars come back whenever the checklist is not what the user sees.
  if (tcKestrow->currentIndex() == TabSiteHazards && isVisible()) {
    tabSiteHazards->SetPortraitColumns(Value);
    // The bars give way to the checklist only where the window cannot hold both: a phone on its side.
    const bool address = btnScanReset->text() != QLatin1String("Scan");
    int barsHeight = address ? lbAddress->sizeHint().height() : 0;
    for (QWidget *bar : {topToolBar, layout8, Rectangle1, static_cast<QWidget *>(gbComment), ToolBar3})
      if (bar)
        barsHeight += bar->sizeHint().height();
    const QWidget *host = window() ? window() : this;
    const bool bars = Value || host->height() >= barsHeight + tabSiteHazards->MinimumUsefulHeight() +
                                                     tcKestrow->tabBar()->sizeHint().height();
    show(topToolBar, bars);
    show(layout8, bars);
    show(Rectangle1, bars);
    show(gbComment, bars);
    show(ToolBar3, bars);
    show(lbAddress, bars && address);
  } else {
    // Off the checklist the screen is whole in either orientation: the bottom tool bar holds Scan,
    // Camera and Send.
    show(topToolBar, true);
    show(layout8, true);
    show(Rectangle1, true);
    show(ToolBar3, true);
  }
}

void TKestrowFrame::SetOrientationSetting(TOrientationSetting value)
{
  FOrientationSetting = value;
  SetOrientation();
}

void TKestrowFrame::SetOrientation()
{
  QWidget *host = window() ? window() : this;
  SetPortraitOrientation(PortraitOrientationFor(host->size(), FOrientationSetting));
}

void TKestrowFrame::dbgSiteHazardsEditingDone(int, int)
{
  TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
  if (checklist->State() == dsEdit || checklist->State() == dsInsert)
    checklist->Post();
  SetSiteHazardConfirmed(false);
}

void TKestrowFrame::bsSiteHazardsSubDataSourceStateChange()
{
  if (dmCaptureClient->FDMTSiteHazards->State() == dsEdit && !FSendingAttachments)
    SetSiteHazardConfirmed(false);
}
