#pragma once

#include "app/ErrorDocumentAppender.h"
#include "app/ErrorDocumentText.h"

#include <QChar>
#include <QString>

#include <optional>

class Failure;

// The entity of one character that XML reserves, or the character itself.
QString EscapeXMLChar(QChar c);

// Makes a failure description safe to append to an error document. With check
// on, a description that is not well-formed is salvaged into a KelvoError
// record; otherwise the text is kept and only its quoted runs are escaped.
QString ErrorToXML(const QString& text, bool check);

// The title of the error dialog that shows a failure.
inline const QString kErrorDialogTitle = QStringLiteral("Kelvo Simulation Importer");

// The text of Desc="..." in a description that starts with "<KelvoError"
// (letter case ignored; Desc spelt exactly so), when at least one character
// stands between its quotes; nullopt otherwise.
std::optional<QString> KelvoErrorDesc(const QString& text);

// The message of a failure's description: the Desc text of a
// "<KelvoError" description, else the whole text.
QString ErrorMessageOf(const QString& text);

// True when the text parses as one well-formed XML document.
bool IsWellFormedXML(const QString& text);

// The XML text of the errors and warnings that one import, transfer or
// creation collects: "<?xml version="1.0"?><Errors>", records, "</Errors>".
// The main window and the mapper window each keep one; they differ only in
// how FormatXMLError builds its record.
class ErrorDocument {
public:
    enum class Flavour {
        MainWindow,  // Att only for WriteView, own end tag, description checked
        Mapper       // always Att and </WriteView>, description not checked
    };

    explicit ErrorDocument(Flavour flavour = Flavour::MainWindow) : m_Flavour(flavour) {}

    static QString OpeningText();
    static QString ClosingText();

    // ErrorXML as it stands.
    QString Text() const { return m_Text.ToString(); }
    // ErrorXML as it stands, for a report to carry on; the document is left
    // empty ("") but keeps its count.
    ErrorReportText TakeText() { return ErrorReportText(m_Text.Take()); }

    // Starts a new document, dropping whatever was collected before.
    void Start() {
        m_Text.Clear();
        m_Text.Append(OpeningText());
    }
    void Close() { m_Text.Append(ClosingText()); }
    // Back to "" once the report has been handed on.
    void Reset() { m_Text.Clear(); }

    void AddXMLErrorText(const QString& strXML);

    // KelvoError elements among the records added since Start.
    int ErrorCount() const { return m_Text.ErrorCount(); }
    // KelvoError elements of a text (a "<" starts a tag in well-formed XML).
    static int CountErrorElements(QStringView text);

    // Appends the server's own record when it gave one, else a record built
    // from the element, OID, name and description plus the failure's own text.
    void FormatXMLError(const QString& strServerXML, const QString& errDescription,
                        const QString& strElement, const QString& strOID, const QString& strDbName,
                        const QString& strDesc);
    void FormatXMLError(const QString& strServerXML, const Failure& err, const QString& strElement,
                        const QString& strOID, const QString& strDbName, const QString& strDesc);

    // The record FormatXMLError appends when the server gave none.
    QString BuildRecord(const QString& errDescription, const QString& strElement,
                        const QString& strOID, const QString& strDbName,
                        const QString& strDesc) const;

private:
    Flavour m_Flavour;
    ErrorDocumentAppender m_Text;  // a large run's replies take tens of megabytes
};
