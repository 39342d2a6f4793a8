#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the JSON standard refuses and Qt's parser lets through: a raw
// control character inside a text, a key given twice in one object, a lone
// surrogate escape; and \u0000, which no name or value of a results file may
// hold. Run on text that is otherwise well-formed JSON.
namespace pellora {

struct JsonStrictFault {
    qsizetype offset = 0;  // byte offset of the fault
    QString path;          // "$.streams[3].name"
    QString message;
};

std::optional<JsonStrictFault> FindStrictJsonFault(const QByteArray& text);

}  // namespace pellora
