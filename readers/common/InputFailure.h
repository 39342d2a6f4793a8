#pragma once

#include "external/Failure.h"

#include <QString>

// Failures for bad input files. Every description names the file, the place
// in it (a line, or a JSON or XML path) and what was expected there, in the
// form "<file>, <where>: <message>".
namespace simreaders {

Failure InputFailure(const QString& file, const QString& where, const QString& message);

// "line 12"
QString LineWhere(int line);
// "line 12, column 5"
QString LineColumnWhere(int line, int column);

// A value as quoted in a message: cut short when long, control characters
// shown as escapes, so a binary file never fills a message box.
QString Quoted(QStringView text);

}  // namespace simreaders
