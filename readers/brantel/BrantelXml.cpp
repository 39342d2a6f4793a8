/*
 * Turns bytes into a DOM document in three steps whose order matters: a check for empty data,
 * Prescan over the raw stream, and only then QDomDocument's own parse. Good data is therefore
 * parsed twice, and each step throws an InputFailure with the file and a position instead of
 * returning a partial document.
 */
#include "BrantelXml.h"

#include "common/InputFailure.h"

#include <QXmlStreamReader>

namespace brantel {

namespace {

// One pass with the stream reader before the DOM: it reports the first
// fault with its line and column, and keeps hostile input (entities, very
// deep nesting) away from the tree builder.
void Prescan(const QByteArray& data, const QString& file) {
    QXmlStreamReader xml(data);
    int depth = 0;
    // atEnd is also true after an error, so broken XML ends the loop and is reported below it.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                throw simreaders::InputFailure(
                    file,
                    simreaders::LineColumnWhere(int(xml.lineNumber()), int(xml.columnNumber())),
                    QStringLiteral("a document type declaration is not accepted in a Brantel "
                                   "case file"));
            case QXmlStreamReader::StartElement:
                // The root counts as 1, so 32 nested levels pass and the 33rd throws.
                if (++depth > kMaxXmlDepth)
                    throw simreaders::InputFailure(
                        file,
                        simreaders::LineColumnWhere(int(xml.lineNumber()), int(xml.columnNumber())),
                        QStringLiteral("elements nest deeper than %1 levels").arg(kMaxXmlDepth));
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
        }
    }
    if (xml.hasError())
        throw simreaders::InputFailure(
            file, simreaders::LineColumnWhere(int(xml.lineNumber()), int(xml.columnNumber())),
            QStringLiteral("not well-formed XML: %1").arg(xml.errorString()));
}

}  // namespace

QDomDocument LoadXml(const QByteArray& data, const QString& file) {
    // White space alone counts as empty too.
    if (data.trimmed().isEmpty())
        throw simreaders::InputFailure(file, simreaders::LineWhere(1),
                                       QStringLiteral("the file is empty; expected an XML "
                                                      "document"));
    Prescan(data, file);
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    // The DOM parse can still fail on its own account, so its result is checked as well.
    if (!document.setContent(data, &message, &line, &column))
        throw simreaders::InputFailure(file, simreaders::LineColumnWhere(line, column),
                                       QStringLiteral("not well-formed XML: %1").arg(message));
    return document;
}

}  // namespace brantel
