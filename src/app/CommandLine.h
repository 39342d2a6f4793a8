#pragma once

#include <QString>
#include <QStringList>

// The program's whole argument text as one line, as the system would give
// it: arguments joined by blanks, those holding blanks in double quotes.
QString CommandLineText(const QStringList& arguments);
