#pragma once

#include "import/ImportPipeline.h"

#include <QString>
#include <QStringList>

#include <vector>

class EchoFile;
class ResultsReader;
struct AttributeRow;
struct SimResult;

// The attribute list of one object write: texts taken two at a time,
// attribute name then value.
namespace ImportPipeline {

// Nothing for an empty name. A value of an attribute whose name contains
// "Name" has the characters between its double quotes escaped.
void AddAttribute(QStringList& list, const QString& strName, const QString& strValue);

// Whether a non-empty value of an attribute of that name is escaped.
bool EscapesValue(QStringView strName);
// The value with the characters between its double quotes escaped.
QString EscapedValue(const QString& strValue);

// Results that belong to a component are named after the component's
// position ("COMPFLOW(3)"); those of a component this run does not know are
// dropped. Unit "!DbName" stands for the component's name as the value.
void AddResultAttributes(const std::vector<SimResult>& results,
                         const ComponentObjects& componentObjects, QStringList& list);

// Traces the results file and adds RunName, RunDate and RunDescription.
void AddRunInfo(ResultsReader& reader, EchoFile& echo, const QString& resultsFile,
                QStringList& list);

// The table WriteView takes: one row per pair, in list order.
std::vector<AttributeRow> AttributeTable(const QStringList& list);

}  // namespace ImportPipeline
