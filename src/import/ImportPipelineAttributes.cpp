#include "import/ImportPipelineAttributes.h"

#include "app/EchoFile.h"
#include "app/ErrorDocument.h"
#include "external/ResultsReader.h"
#include "external/WorkspaceRecords.h"
#include "import/EchoTrace.h"

#include <QStringBuilder>

namespace ImportPipeline {

// strName.contains("Name"), spelled out: it runs for every value of an
// import, and Qt's general search costs more than the short names need.
bool EscapesValue(QStringView strName) {
    for (qsizetype i = 0; i + 4 <= strName.size(); ++i)
        if (strName[i] == u'N' && strName[i + 1] == u'a' && strName[i + 2] == u'm' &&
            strName[i + 3] == u'e')
            return true;
    return false;
}

QString EscapedValue(const QString& strValue) {
    // Without a double quote nothing is escaped: the text stays as it is,
    // without being copied a character at a time.
    if (!strValue.contains(QLatin1Char('"'))) return strValue;
    return ErrorToXML(strValue, false);
}

void AddAttribute(QStringList& list, const QString& strName, const QString& strValue) {
    if (strName.isEmpty()) return;
    QString value = strValue;
    if (EscapesValue(strName) && !value.isEmpty()) value = EscapedValue(value);
    list << strName << value;
}

void AddResultAttributes(const std::vector<SimResult>& results,
                         const ComponentObjects& componentObjects, QStringList& list) {
    for (const SimResult& result : results) {
        if (result.ComponentID.isEmpty()) {
            AddAttribute(list, result.Name, result.Value);
            continue;
        }
        const DbObjectPtr* component = componentObjects.Find(result.ComponentID);
        if (!component || !*component) continue;
        const CDbObject& object = **component;
        const QString name =
            result.Name % QLatin1Char('(') % QString::number(object.DbIndex()) % QLatin1Char(')');
        const QString value =
            result.Unit == QLatin1String("!DbName") ? object.DatabaseName() : result.Value;
        AddAttribute(list, name, value);
    }
}

void AddRunInfo(ResultsReader& reader, EchoFile& echo, const QString& resultsFile,
                QStringList& list) {
    echo::ResultsFile(echo, resultsFile);
    AddAttribute(list, QStringLiteral("RunName"), reader.RunName());
    AddAttribute(list, QStringLiteral("RunDate"), reader.RunDate());
    AddAttribute(list, QStringLiteral("RunDescription"), reader.RunDescription());
}

std::vector<AttributeRow> AttributeTable(const QStringList& list) {
    const int rows = static_cast<int>(list.size()) / 2;
    std::vector<AttributeRow> table(static_cast<size_t>(rows));
    // Visited from the last pair to the first, as the trace is; the rows
    // keep list order.
    for (int row = rows - 1; row >= 0; --row) {
        table[static_cast<size_t>(row)].Name = list[2 * row];
        table[static_cast<size_t>(row)].Value = list[2 * row + 1];
    }
    return table;
}

}  // namespace ImportPipeline
