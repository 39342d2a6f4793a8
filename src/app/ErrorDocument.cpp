/*
 * Turns error texts into XML records and collects them in m_Text. FormatXMLError takes the
 * server's XML unchanged when there is some; otherwise BuildRecord makes an element from the
 * object's ID, name and description and embeds the error through ErrorToXML. The free functions
 * pull the description out of a KelvoError text, escape characters and test for well-formed XML.
 * OpeningText and ClosingText supply the Errors root element that goes around the records.
 */
#include "app/ErrorDocument.h"

#include "external/Failure.h"

#include <QDomDocument>

#include <optional>

namespace {

QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) out += EscapeXMLChar(c);
    return out;
}

const QString kWriteView = QStringLiteral("WriteView");

}  // namespace

// The tag at the start is matched in any case, the Desc attribute only as spelled here.
std::optional<QString> KelvoErrorDesc(const QString& text) {
    if (!text.startsWith(QLatin1String("<KelvoError"), Qt::CaseInsensitive)) return std::nullopt;
    const QString marker = QStringLiteral("Desc=\"");
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return std::nullopt;
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    // Covers both a missing closing quote, where end is -1, and an empty description.
    if (end <= start) return std::nullopt;
    return text.mid(start, end - start);
}

// Sees one UTF-16 unit at a time; the halves of a surrogate pair fall to the default and stay
// intact.
QString EscapeXMLChar(QChar c) {
    switch (c.unicode()) {
        case '<':
            return QStringLiteral("&lt;");
        case '>':
            return QStringLiteral("&gt;");
        case '&':
            return QStringLiteral("&amp;");
        case '\'':
            return QStringLiteral("&apos;");
        case '"':
            return QStringLiteral("&quot;");
        default:
            return QString(c);
    }
}

QString ErrorMessageOf(const QString& text) {
    return KelvoErrorDesc(text).value_or(text);
}

bool IsWellFormedXML(const QString& text) {
    QDomDocument doc;
    // Some Qt versions answer with a result object that converts to bool only explicitly.
    return static_cast<bool>(doc.setContent(text));
}

QString ErrorToXML(const QString& text, bool check) {
    // The Tmp wrapper supplies the single root that XML demands, so plain text such as "disk full"
    // or several sibling elements pass too.
    const bool ok =
        !check || IsWellFormedXML(QStringLiteral("<Tmp>") + text + QStringLiteral("</Tmp>"));
    if (ok) {
        QString out;
        out.reserve(text.size());
        // Every double quote flips the state: text outside quotes is copied as markup, while
        // x="1<2" becomes x="1&lt;2".
        bool inQuotes = false;
        for (const QChar c : text) {
            if (c == QLatin1Char('"')) {
                inQuotes = !inQuotes;
                out += c;
            } else {
                out += inQuotes ? EscapeXMLChar(c) : QString(c);
            }
        }
        return out;
    }
    // Text that fails the test is reduced to its description, or to a fixed message if it has
    // none.
    if (const auto desc = KelvoErrorDesc(text))
        return QStringLiteral("<KelvoError Desc=\"") + Escaped(*desc) + QStringLiteral("\"/>");
    return QStringLiteral("<KelvoError Desc=\"Failed to parse error from server\"/>");
}

int ErrorDocument::CountErrorElements(QStringView text) {
    int errors = 0;
    const QLatin1String tag("<KelvoError");
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + tag.size())) {
        // The next character must end the name, so an element called KelvoErrors is not counted,
        // nor is a tag cut off at the end of the text.
        const qsizetype next = at + tag.size();
        if (next < text.size() &&
            (text[next] == QLatin1Char(' ') || text[next] == QLatin1Char('/') ||
             text[next] == QLatin1Char('>')))
            ++errors;
    }
    return errors;
}

void ErrorDocument::AddXMLErrorText(const QString& strXML) {
    m_Text.Append(strXML);
}

QString ErrorDocument::OpeningText() {
    return QStringLiteral("<?xml version=\"1.0\"?><Errors>");
}

QString ErrorDocument::ClosingText() {
    return QStringLiteral("</Errors>");
}

QString ErrorDocument::BuildRecord(const QString& errDescription, const QString& strElement,
                                   const QString& strOID, const QString& strDbName,
                                   const QString& strDesc) const {
    const bool mapper = m_Flavour == Flavour::Mapper;
    const bool withAtt = mapper || strElement == kWriteView;
    QString record = QStringLiteral("<") + strElement + QStringLiteral(" OID=\"") +
                     Escaped(strOID) + QStringLiteral("\" Name=\"") + Escaped(strDbName) +
                     QStringLiteral("\">");
    if (withAtt)
        record += QStringLiteral("<Att Type=\"Object\" Name=\"") + Escaped(strDbName) +
                  QStringLiteral("\">");
    record += QStringLiteral("<KelvoError Desc=\"") + Escaped(strDesc) + QStringLiteral("\"/>");
    // strDesc went into an attribute, escaped; errDescription goes in as markup, and the Mapper
    // flavour skips the well-formedness test.
    record += ErrorToXML(errDescription, !mapper);
    if (withAtt) record += QStringLiteral("</Att>");
    record += QStringLiteral("</") + (mapper ? kWriteView : strElement) + QStringLiteral(">");
    return record;
}

void ErrorDocument::FormatXMLError(const QString& strServerXML, const QString& errDescription,
                                   const QString& strElement, const QString& strOID,
                                   const QString& strDbName, const QString& strDesc) {
    AddXMLErrorText(strServerXML.isEmpty()
                        ? BuildRecord(errDescription, strElement, strOID, strDbName, strDesc)
                        : strServerXML);
}

void ErrorDocument::FormatXMLError(const QString& strServerXML, const Failure& err,
                                   const QString& strElement, const QString& strOID,
                                   const QString& strDbName, const QString& strDesc) {
    FormatXMLError(strServerXML, err.Description(), strElement, strOID, strDbName, strDesc);
}
