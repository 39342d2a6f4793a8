#pragma once

#include <libpq-fe.h>

namespace quillon::postgres {

// The libpq calls the engine makes on the PostgreSQL driver's connection.
// The library is taken when the first server workspace is opened (Qt's
// driver has loaded it by then), so a program that only opens workspace
// files never loads libpq and the security libraries it pulls in.
struct ClientLibrary {
    decltype(&::PQclear) PQclear;
    decltype(&::PQcmdTuples) PQcmdTuples;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQescapeIdentifier) PQescapeIdentifier;
    decltype(&::PQexec) PQexec;
    decltype(&::PQexecPrepared) PQexecPrepared;
    decltype(&::PQfreemem) PQfreemem;
    decltype(&::PQftype) PQftype;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQprepare) PQprepare;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQtransactionStatus) PQtransactionStatus;
};

// Raises Failure when libpq or one of its calls cannot be found.
const ClientLibrary& Client();

}  // namespace quillon::postgres
