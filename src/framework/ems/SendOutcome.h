#pragma once

#include "HttpTransport.h"

// What a send that failed did to the server, as far as the client can know.
enum class TSendFailure {
  NotSent, // nothing of it reached the server
  Refused, // the application server answered no: nothing was stored
  Unknown, // it went out and no answer says what the server did (none came, a cut one, a gateway's
           // 502/503/504)
};

// A post that did not end in the server's plain acceptance. The text says which of the three it was.
class ESendFailed : public Exception {
public:
  ESendFailed(TSendFailure kind, const QString &text, int status = 0)
      : Exception(text), FKind(kind), FStatus(status)
  {
  }
  TSendFailure Kind() const { return FKind; }
  int Status() const { return FStatus; } // the HTTP status that came back, 0 when none did

private:
  TSendFailure FKind;
  int FStatus;
};

// 502, 503 and 504 come from a gateway in front of the application server, not from it: what the server
// did with the request is not known.
inline bool IsGatewayStatus(int status)
{
  return status == 502 || status == 503 || status == 504;
}

inline QString GatewayText(int status)
{
  return QStringLiteral("Sent, outcome unknown: a gateway answered HTTP %1 in place of the server")
      .arg(status);
}

// The failure a send that got no answer comes to.
inline ESendFailed SendFailure(const ENetworkError &error)
{
  if (error.MayHaveArrived())
    return ESendFailed(TSendFailure::Unknown, QStringLiteral("Sent, outcome unknown: ") + error.Message());
  return ESendFailed(TSendFailure::NotSent, QStringLiteral("Not sent: ") + error.Message());
}
