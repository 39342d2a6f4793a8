/*
 * Loads libpq at run time and hands out one table of its function pointers. The first call to
 * Client opens the library and looks up each function in turn, and later calls return the same
 * table. A missing library or function raises Failure with the loader's own text, so a caller
 * never receives a half-filled table.
 */
#include "quillon/engine/PostgresClient.h"

#include "external/Failure.h"

#include <QString>

#include <dlfcn.h>

namespace quillon::postgres {

namespace {

constexpr const char* kLibrary = "libpq.so.5";

QString LoadError() {
    // Read once into a variable: dlerror clears its state when called, so a second call would
    // answer null.
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
    // The pointer type is deduced from the member, which takes it from libpq's own header.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw Failure(
            QStringLiteral("The PostgreSQL client library %1 has no %2: %3")
                .arg(QString::fromLatin1(kLibrary), QString::fromLatin1(name), LoadError()));
}

ClientLibrary Load() {
    // Kept loaded for the program's life, as the driver keeps it.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw Failure(QStringLiteral("Cannot load the PostgreSQL client library %1: %2")
                          .arg(QString::fromLatin1(kLibrary), LoadError()));
    ClientLibrary client{};
#define QUILLON_RESOLVE(name) Resolve(library, #name, client.name)
    QUILLON_RESOLVE(PQclear);
    QUILLON_RESOLVE(PQcmdTuples);
    QUILLON_RESOLVE(PQerrorMessage);
    QUILLON_RESOLVE(PQescapeIdentifier);
    QUILLON_RESOLVE(PQexec);
    QUILLON_RESOLVE(PQexecPrepared);
    QUILLON_RESOLVE(PQfreemem);
    QUILLON_RESOLVE(PQftype);
    QUILLON_RESOLVE(PQgetisnull);
    QUILLON_RESOLVE(PQgetlength);
    QUILLON_RESOLVE(PQgetvalue);
    QUILLON_RESOLVE(PQnfields);
    QUILLON_RESOLVE(PQntuples);
    QUILLON_RESOLVE(PQprepare);
    QUILLON_RESOLVE(PQresultErrorField);
    QUILLON_RESOLVE(PQresultErrorMessage);
    QUILLON_RESOLVE(PQresultStatus);
    QUILLON_RESOLVE(PQtransactionStatus);
#undef QUILLON_RESOLVE
    return client;
}

}  // namespace

const ClientLibrary& Client() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const ClientLibrary client = Load();
    return client;
}

}  // namespace quillon::postgres
