#pragma once

#include <QVariant>

#include <functional>

class QWidget;

// The start of the message of a time-record change the server did not take.
inline const QString UpdateFailure = QStringLiteral("An Error Occured Updating the Time Record - ");

// A time-record action's failure on the running shell's overlay: a failed send (not sent, refused or
// outcome unknown) stays until tapped, and a scan typed meanwhile is refused; anything else is an
// information that a scan closes.
void ShowRecordFailure(const QString &text, bool sendFailed);

// The time clock's message types: the punch list's questions, answered through the overlay dialog.
enum TTimeClockMsgType : int {
  msgUpdateTimeClockRec = 4,   // clock the employee in or out
  msgDeleteTimeClockRec = 5,   // delete the time record
  msgRecalcTimeClock = 6,      // recalculate the listed records, withdrawing their approvals
  msgApproveTimeClockRecs = 7, // approve or unapprove the listed records
  msgInsertTimeClockRec = 8,   // clock the employee back in
};

// What the shell's answers and focus ask of the punch list. A question's answer carries the target
// the question was asked about (the record or the employee and date), as the caller gave it.
class IPunchList {
public:
  virtual ~IPunchList() = default;
  virtual void SetUpdateTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetDeleteTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetInsertTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetApproveTimeClockRecs(bool value, const QVariant &target) = 0;
  virtual void SetRecalcTimeClock(bool value, const QVariant &target) = 0;
  // The list that keeps the keyboard focus for the badge scanner.
  virtual QWidget *ListView1() const = 0;
  // Logout: the next user starts without the editor, the approval mode or the filters of this one.
  virtual void ResetPunchList() = 0;
};

// The shell's slot for the punch list.
inline constexpr char TimeClockFrameSlot[] = "FTimeClockFrame";

// The punch list the running shell hosts; null before the first login with time-clock access.
IPunchList *PunchList();

// The time clock in the shell: the answers of its message types, the punch list opened after the
// login of a user with time-clock access (by openPunchList; tests count it instead) and reset at
// logout, and the list's hold on the keyboard.
void RegisterTimeClockModule(std::function<void()> openPunchList = {});
