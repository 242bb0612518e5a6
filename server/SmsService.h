#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <mutex>

#include "LoginThrottle.h"
#include "ServerClock.h"

class THttpFront;

// The account the SMS stand-in accepts. Unset, it accepts none.
struct TSmsServiceOptions {
  QString AccountSid;
  QString AuthToken; // never logged or answered

  // QVX_SERVER_SMS_ACCOUNT and QVX_SERVER_SMS_TOKEN.
  static TSmsServiceOptions FromEnvironment();
};

// One message the stand-in accepted: the form as it decoded it, fields in the order sent.
struct TSmsMessage {
  QString AccountSid;
  QList<QPair<QString, QString>> Form;
};

// A stand-in of the SMS service's message resource,
// POST /2010-04-01/Accounts/{AccountSid}/Messages.json: it demands Basic authentication with the
// configured account and token (challenging a request without it, slowing wrong ones down as
// logins are), takes only phone numbers and bodies the service takes, keeps the latest accepted
// messages and answers 201 with the message as JSON, as the service does.
class TSmsService {
public:
  static constexpr int MaxBodyChars = 1600;      // the service's own limit
  static constexpr qsizetype KeptMessages = 500; // the oldest go first

  explicit TSmsService(TSmsServiceOptions options, TServerClock clock = {});
  void Register(THttpFront &http);

  QList<TSmsMessage> Messages() const;
  int Challenges() const; // 401 answers sent

private:
  TSmsServiceOptions FOptions;
  TServerClock FClock;
  TLoginThrottle FThrottle;
  mutable std::mutex FLock;
  std::deque<TSmsMessage> FMessages;
  int FChallenges = 0;
};
