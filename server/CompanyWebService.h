#pragma once

class THttpFront;
class TServerDatabases;

// The company web service's purchase-order look-up, GET /AP/GetPOID/{number}?ID={company}: the
// purchase order whose number is {number} in the database of the company {company} (its security
// records' CompanyEMSID), answered as {"PO_ID": id}. A number without such an order is 404, a
// missing or unknown company 400. Like the real service it takes no session.
void RegisterCompanyWebService(THttpFront &http, TServerDatabases &dbs);
