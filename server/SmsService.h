#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <mutex>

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
// configured account and token (challenging a request without it), keeps every accepted message and
// answers 201 with the message as JSON, as the service does.
class TSmsService {
public:
  explicit TSmsService(TSmsServiceOptions options);
  void Register(THttpFront &http);

  QList<TSmsMessage> Messages() const;
  int Challenges() const; // 401 answers sent

private:
  TSmsServiceOptions FOptions;
  mutable std::mutex FLock;
  QList<TSmsMessage> FMessages;
  int FChallenges = 0;
};
