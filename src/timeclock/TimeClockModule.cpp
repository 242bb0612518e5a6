#include "TimeClockModule.h"

#include "Frames.TimeClock.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "session/Session.h"

IPunchList *PunchList()
{
  IShell *shell = Shell();
  TFrameInfoBase *frame = shell ? shell->FrameSlot(QLatin1String(TimeClockFrameSlot)) : nullptr;
  return frame ? dynamic_cast<IPunchList *>(frame->FrameWidget()) : nullptr;
}

void ShowRecordFailure(const QString &text, bool sendFailed)
{
  if (sendFailed)
    ShowSendFailure(text);
  else
    ShowShellMessage(text);
}

void RegisterTimeClockModule(std::function<void()> openPunchList)
{
  if (!openPunchList)
    openPunchList = [] { TTimeClockFrame::OpenPunchList(); };
  TShellModule module;
  module.Name = QStringLiteral("timeclock");
  // Each answer reaches the punch list, Yes or not; without a punch list it is dropped.
  auto answer = [](void (IPunchList::*set)(bool, const QVariant &)) {
    return [set](int result, const QVariant &target) {
      if (IPunchList *punchList = PunchList())
        (punchList->*set)(result == mrYes, target);
    };
  };
  module.Answers[msgUpdateTimeClockRec] = answer(&IPunchList::SetUpdateTimeClockRec);
  module.Answers[msgDeleteTimeClockRec] = answer(&IPunchList::SetDeleteTimeClockRec);
  module.Answers[msgApproveTimeClockRecs] = answer(&IPunchList::SetApproveTimeClockRecs);
  module.Answers[msgRecalcTimeClock] = answer(&IPunchList::SetRecalcTimeClock);
  module.Answers[msgInsertTimeClockRec] = answer(&IPunchList::SetInsertTimeClockRec);
  module.AfterLogin = [openPunchList] {
    if (Session().AllowTimeClockAccess())
      openPunchList();
  };
  module.AtLogout = [] {
    if (IPunchList *punchList = PunchList())
      punchList->ResetPunchList();
  };
  // The badge scanner types into whatever has the focus: for users who only clock, that is the list;
  // for everyone, once the screen over the punch list closed.
  module.FocusControl = [](TFocusMoment moment) -> QWidget * {
    IPunchList *punchList = PunchList();
    if (!punchList)
      return nullptr;
    if (moment == TFocusMoment::Activated)
      return Session().TimeClockAdmin() ? nullptr : punchList->ListView1();
    return Shell()->FrameSlot(QLatin1String(TimeClockFrameSlot))->Visible() ? punchList->ListView1()
                                                                            : nullptr;
  };
  // A badge: "E-" and the employee's number, as the punch list reads it.
  module.IsScan = [](const QString &line) {
    return line.size() > 2 && line.startsWith(QLatin1String("E-"), Qt::CaseInsensitive);
  };
  // Scans are the punch list's while it is the screen on top.
  module.ScanControl = []() -> QWidget * {
    IPunchList *punchList = PunchList();
    TFrameInfoBase *frame = punchList ? Shell()->FrameSlot(QLatin1String(TimeClockFrameSlot)) : nullptr;
    return frame && frame->Visible() ? punchList->ListView1() : nullptr;
  };
  TShellModules::Register(std::move(module));
}
