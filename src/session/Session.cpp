/*
 * Keeps one process-wide current session. The first TSession constructed claims it, and only that
 * session's destructor clears it. Current falls back to a static detached session that never
 * registers. Each setter goes through Assign, so its signal fires only when the stored value
 * differs.
 */
#include "Session.h"

namespace {

TSession *CurrentSession = nullptr;

// Assigns and signals only when the value changes.
template <class T, class U> bool Assign(T &field, const U &value)
{
  // For example, SetRefreshRate(30) called twice signals once, because the second call finds an
  // equal value. A NaN never equals itself, so setting NaN always signals.
  if (field == value)
    return false;
  field = value;
  return true;
}

} // namespace

TSession::TSession(QObject *parent) : QObject(parent)
{
  if (!CurrentSession)
    CurrentSession = this;
}

// It skips registration and has no parent, so the fallback can never become the current session.
TSession::TSession(TDetached) {}

TSession::~TSession()
{
  if (CurrentSession == this)
    CurrentSession = nullptr;
}

TSession &TSession::Current()
{
  // It is built on the first call and kept until exit, so values written to it while no session
  // exists persist between calls.
  static TSession none{TDetached{}};
  return CurrentSession ? *CurrentSession : none;
}

void TSession::SetUsername(const QString &value)
{
  if (Assign(FUsername, value))
    emit UsernameChanged();
}

void TSession::SetPassword(const QString &value)
{
  if (Assign(FPassword, value))
    emit PasswordChanged();
}

void TSession::SetUserLoginID(qint32 value)
{
  if (Assign(FUserLoginID, value))
    emit UserLoginIDChanged();
}

void TSession::SetDepartmentID(qint32 value)
{
  if (Assign(FDepartmentID, value))
    emit DepartmentIDChanged();
}

void TSession::SetTimeClockAdmin(bool value)
{
  if (Assign(FTimeClockAdmin, value))
    emit TimeClockAdminChanged();
}

void TSession::SetAllowTimeClockAccess(bool value)
{
  if (Assign(FAllowTimeClockAccess, value))
    emit AllowTimeClockAccessChanged();
}

void TSession::SetLoggedIn(bool value)
{
  if (Assign(FLoggedIn, value))
    emit LoggedInChanged();
}

void TSession::SetCommentChange(bool value)
{
  if (Assign(FCommentChange, value))
    emit CommentChangeChanged();
}

void TSession::SetHostConnected(bool value)
{
  if (Assign(FHostConnected, value))
    emit HostConnectedChanged();
}

void TSession::SetRefreshRate(qint32 value)
{
  if (Assign(FRefreshRate, value))
    emit RefreshRateChanged();
}

void TSession::SetFilterParam(qint32 value)
{
  if (Assign(FFilterParam, value))
    emit FilterParamChanged();
}

void TSession::SetSiteHazardInfo(bool value)
{
  if (Assign(FSiteHazardInfo, value))
    emit SiteHazardInfoChanged();
}

void TSession::SetScanned(bool value)
{
  if (Assign(FScanned, value))
    emit ScannedChanged();
}

void TSession::SetTimeClock(bool value)
{
  if (Assign(FTimeClock, value))
    emit TimeClockChanged();
}

void TSession::SetTimeClockGrid(bool value)
{
  if (Assign(FTimeClockGrid, value))
    emit TimeClockGridChanged();
}

void TSession::SetDefLatitude(double value)
{
  // Latitude and longitude share one signal, so changing both emits DefPositionChanged twice.
  if (Assign(FDefLatitude, value))
    emit DefPositionChanged();
}

void TSession::SetDefLongitude(double value)
{
  if (Assign(FDefLongitude, value))
    emit DefPositionChanged();
}
