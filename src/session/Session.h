#pragma once

#include <QObject>
#include <QString>

// The session state of the program: who is logged in, for which department, with which rights, and
// what the host and the scanner last did. The main form's properties read and write it; frames and
// data modules read it here instead of reaching into the main form. Each change of value signals.
class TSession : public QObject {
  Q_OBJECT
public:
  explicit TSession(QObject *parent = nullptr);
  ~TSession() override;

  // The session of the running program: the first one made and not yet destroyed (the main form's).
  // Without one, a default session with nobody logged in.
  static TSession &Current();

  QString Username() const { return FUsername; }
  void SetUsername(const QString &value);
  QString Password() const { return FPassword; }
  void SetPassword(const QString &value);
  qint32 UserLoginID() const { return FUserLoginID; }
  void SetUserLoginID(qint32 value);
  qint32 DepartmentID() const { return FDepartmentID; }
  void SetDepartmentID(qint32 value);
  bool TimeClockAdmin() const { return FTimeClockAdmin; }
  void SetTimeClockAdmin(bool value);
  bool AllowTimeClockAccess() const { return FAllowTimeClockAccess; }
  void SetAllowTimeClockAccess(bool value);
  bool LoggedIn() const { return FLoggedIn; }
  void SetLoggedIn(bool value);
  bool HostConnected() const { return FHostConnected; }
  void SetHostConnected(bool value);
  qint32 RefreshRate() const { return FRefreshRate; }
  void SetRefreshRate(qint32 value);
  qint32 FilterParam() const { return FFilterParam; }
  void SetFilterParam(qint32 value);
  bool SiteHazardInfo() const { return FSiteHazardInfo; }
  void SetSiteHazardInfo(bool value);
  bool Scanned() const { return FScanned; }
  void SetScanned(bool value);
  bool TimeClock() const { return FTimeClock; }
  void SetTimeClock(bool value);
  bool TimeClockGrid() const { return FTimeClockGrid; }
  void SetTimeClockGrid(bool value);
  // The user's default position, from the login.
  double DefLatitude() const { return FDefLatitude; }
  void SetDefLatitude(double value);
  double DefLongitude() const { return FDefLongitude; }
  void SetDefLongitude(double value);
  // A comment of a door-shop line was changed and not yet saved or reverted.
  bool CommentChange() const { return FCommentChange; }
  void SetCommentChange(bool value);

signals:
  void UsernameChanged();
  void PasswordChanged();
  void UserLoginIDChanged();
  void DepartmentIDChanged();
  void TimeClockAdminChanged();
  void AllowTimeClockAccessChanged();
  void LoggedInChanged();
  void HostConnectedChanged();
  void RefreshRateChanged();
  void FilterParamChanged();
  void SiteHazardInfoChanged();
  void ScannedChanged();
  void TimeClockChanged();
  void TimeClockGridChanged();
  void DefPositionChanged();
  void CommentChangeChanged();

private:
  QString FUsername;
  QString FPassword;
  qint32 FUserLoginID = 0;
  qint32 FDepartmentID = 0;
  bool FTimeClockAdmin = false;
  bool FAllowTimeClockAccess = false;
  bool FLoggedIn = false;
  bool FHostConnected = false;
  qint32 FRefreshRate = 0;
  qint32 FFilterParam = 0;
  bool FSiteHazardInfo = false;
  bool FScanned = false;
  bool FTimeClock = false;
  bool FTimeClockGrid = false;
  double FDefLatitude = 0;
  double FDefLongitude = 0;
  bool FCommentChange = false;

  struct TDetached {};
  explicit TSession(TDetached);
};

// TSession::Current().
inline TSession &Session()
{
  return TSession::Current();
}
