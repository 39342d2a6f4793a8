#pragma once

#include <QString>

namespace quillon {

// Text made safe for an attribute value or element text of the error
// document: markup characters become entities, characters XML cannot carry
// at all become U+FFFD (the stored value keeps them).
QString XmlEscape(const QString& text);

// "<KelvoError Desc=\"...\"/>": the form of every failure description the
// engine raises, so the program can show the message alone.
QString KelvoError(const QString& message);

}  // namespace quillon
