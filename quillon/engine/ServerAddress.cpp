#include "quillon/engine/ServerAddress.h"

#include "external/Failure.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace quillon {

namespace {
bool HasScheme(const QString& name, QLatin1String scheme) {
    return name.startsWith(scheme, Qt::CaseInsensitive);
}

// Quotes the shortened name, since the URI may be refused for the very password it carries.
[[noreturn]] void Refuse(const QString& uri, const QString& why) {
    throw Failure(
        QStringLiteral("The workspace %1 cannot be opened: %2").arg(ShownWorkspaceName(uri), why));
}

// The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing: "my db" becomes
// "my%20db".
QString Encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
}  // namespace

bool IsServerWorkspace(const QString& name) {
    const QString trimmed = name.trimmed();
    return HasScheme(trimmed, QLatin1String("postgresql://")) ||
           HasScheme(trimmed, QLatin1String("postgres://"));
}

QString ShownWorkspaceName(const QString& name) {
    if (!IsServerWorkspace(name)) return name;
    // Cut "user:password@" down to "user@" without trusting the URI to be
    // well formed, and drop a password given as an option.
    QString shown = name.trimmed();
    // The scheme test has passed, so "://" is there to be found.
    const qsizetype start = shown.indexOf(QLatin1String("://")) + 3;
    qsizetype end = start;
    while (end < shown.size() && shown[end] != QLatin1Char('/') && shown[end] != QLatin1Char('?') &&
           shown[end] != QLatin1Char('#'))
        ++end;
    const qsizetype at = shown.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at >= start) {
        const qsizetype colon = shown.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < at) shown.remove(colon, at - colon);
    }
    static const QRegularExpression password(
        QStringLiteral("([?&;\\s]|%20|%3B)password(=|%3D)[^&#;\\s]*&?"),
        QRegularExpression::CaseInsensitiveOption);
    // Puts back the separator in front and takes the & behind: "?password=x&sslmode=require"
    // becomes "?sslmode=require". A password at the end leaves a bare ? or &, which the loop below
    // cuts off.
    shown.replace(password, QStringLiteral("\\1"));
    while (shown.endsWith(QLatin1Char('&')) || shown.endsWith(QLatin1Char('?'))) shown.chop(1);
    return shown;
}

ServerAddress ParseServerAddress(const QString& text) {
    const QString uri = text.trimmed();
    if (!IsServerWorkspace(uri)) Refuse(uri, QStringLiteral("it is not a postgresql:// URI"));
    // Strict mode reports a malformed URI instead of mending it.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid()) Refuse(uri, QStringLiteral("the URI is malformed"));
    if (!url.password().isEmpty())
        Refuse(uri, QStringLiteral("it carries a password. Put the password in the PostgreSQL "
                                   "password file (~/.pgpass) or in PGPASSWORD instead"));
    ServerAddress address;
    address.Host = url.host(QUrl::FullyDecoded);
    // -1 stands for no port given; Uri then writes none.
    address.Port = url.port(-1);
    address.User = url.userName(QUrl::FullyDecoded);
    address.Database = url.path(QUrl::FullyDecoded);
    if (address.Database.startsWith(QLatin1Char('/'))) address.Database.remove(0, 1);
    // The path is decoded first, so a %2F in the name counts as a slash and is refused too.
    if (address.Database.isEmpty() || address.Database.contains(QLatin1Char('/')))
        Refuse(uri, QStringLiteral("it names no database (postgresql://host/database)"));
    if (!url.fragment().isEmpty()) Refuse(uri, QStringLiteral("a URI fragment means nothing here"));
    static const QRegularExpression key(QStringLiteral("^[a-z_]+$"));
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Tested before the pattern, so that "Password" gets this advice and not the message about
        // an unknown option.
        if (name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            Refuse(uri, QStringLiteral("it carries a password. Put the password in the PostgreSQL "
                                       "password file (~/.pgpass) or in PGPASSWORD instead"));
        // Names are limited to lower-case letters and underscores, which is why Uri can write them
        // without encoding.
        if (!key.match(name).hasMatch())
            Refuse(uri, QStringLiteral("%1 is not a connection option").arg(name));
        // The driver joins its options with ';' and libpq reads them as
        // words, so such characters could smuggle in another option.
        for (QChar c : value)
            if (c == QLatin1Char(';') || c.category() == QChar::Other_Control)
                Refuse(uri, QStringLiteral("the value of %1 holds a character that is not allowed")
                                .arg(name));
        address.Options.emplace_back(name, value);
    }
    return address;
}

QString ServerAddress::Uri() const {
    QString uri = QStringLiteral("postgresql://");
    if (!User.isEmpty()) uri += Encoded(User) + QLatin1Char('@');
    // An IPv6 host such as ::1 goes in brackets, or its colons would be read as the start of a
    // port.
    if (Host.contains(QLatin1Char(':')))
        uri += QLatin1Char('[') + Host + QLatin1Char(']');
    else
        uri += Encoded(Host);
    if (Port > 0) uri += QLatin1Char(':') + QString::number(Port);
    uri += QLatin1Char('/') + Encoded(Database);
    // The first option follows a ?, the later ones an &.
    QChar separator = QLatin1Char('?');
    for (const auto& [name, value] : Options) {
        uri += separator + name + QLatin1Char('=') + Encoded(value);
        separator = QLatin1Char('&');
    }
    return uri;
}

// Works on a copy and takes the name as plain text, since Uri does the encoding.
ServerAddress ServerAddress::WithDatabase(const QString& database) const {
    ServerAddress other = *this;
    other.Database = database;
    return other;
}

}  // namespace quillon
