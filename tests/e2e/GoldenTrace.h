#pragma once

#include <QString>
#include <QStringList>

// Echo traces compared with a golden fixture: the times of a run (diagram
// names, the completion stamp) and the folder of the demo plant are masked.
QStringList MaskedTrace(const QString& echoPath, const QString& plantFolder);
// Compares line by line; "" when equal, else the first difference. With
// SIMIMPORT_UPDATE_GOLDEN set the fixture is rewritten instead.
QString CompareWithGolden(const QStringList& lines, const QString& goldenPath);
