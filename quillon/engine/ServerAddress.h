#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace quillon {

// A workspace on a PostgreSQL server, named by a libpq connection URI:
// postgresql://[user@]host[:port]/database[?option=value&...]. The
// password never comes from the URI: libpq reads it from the password file
// (~/.pgpass, PGPASSFILE) or PGPASSWORD, so no name the program shows,
// logs or remembers can hold it.
struct ServerAddress {
    QString Host;  // empty: libpq's default (the local socket)
    int Port = -1;
    QString Database;
    QString User;  // empty: libpq's default (PGUSER, the login name)
    // Further libpq connection options, in the URI's order.
    std::vector<std::pair<QString, QString>> Options;

    // The URI as the program shows and remembers it.
    QString Uri() const;
    // The same address with another database.
    ServerAddress WithDatabase(const QString& database) const;
};

// True when the name is a postgresql:// (or postgres://) URI.
bool IsServerWorkspace(const QString& name);

// Parses the URI; raises Failure with a plain message naming the URI
// (without its password) when it is malformed, names no database or
// carries a password.
ServerAddress ParseServerAddress(const QString& uri);

// The name safe to show or store: a URI loses any password it carries,
// anything else is returned unchanged.
QString ShownWorkspaceName(const QString& name);

}  // namespace quillon
