#pragma once

#include <QString>

// The company web service's translation of a typed purchase-order number into the purchase order's
// identifier: GET <company address>/AP/GetPOID/<number>?ID=<company>. Blocks the calling thread until
// the answer or the timeout, without running an event loop.
struct TPOLookup {
  enum class TResult {
    Found,   // POID holds the identifier
    Invalid, // no purchase order of that number: 404, or a 200 without a PO_ID
    Refused, // another status, in Status
    Failed,  // no answer, or an answer that is not a JSON object; Error says why
  };
  TResult Result = TResult::Failed;
  QString POID;
  int Status = 0;
  QString Error;
};

// A purchase-order number as typed: digits only, blanks around it aside.
bool IsPONumber(const QString &typed);

// `number` must be a purchase-order number (IsPONumber, trimmed). It goes into the address as one
// path segment, percent-encoded.
TPOLookup LookupPOID(const QString &companyBaseUrl, const QString &number, const QString &companyId,
                     int timeoutMs = 15000);
