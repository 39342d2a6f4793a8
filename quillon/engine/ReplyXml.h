#pragma once

#include <QString>

namespace quillon {

// Text made safe for an attribute value or element text of the error
// document: markup characters become entities, characters XML cannot carry
// at all become U+FFFD (the stored value keeps them).
QString XmlEscape(const QString& text);
// The same appended to out.
void AppendXmlEscaped(QString& out, QStringView text);
// The length of the text's leading part that escaping leaves as it is (the
// whole text when it needs nothing).
qsizetype XmlPlainPrefix(QStringView text);

// "<KelvoError Desc=\"...\"/>": the form of every failure description the
// engine raises, so the program can show the message alone.
QString KelvoError(const QString& message);

}  // namespace quillon
