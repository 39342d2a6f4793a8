#pragma once

#include "external/WorkspaceRecords.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <vector>

// What a preview of an import shows: the changes the workspace counted in
// the rolled-back unit, and the values it refused (from the run's error
// document), as text for the batch, as JSON for --diff and grouped by
// object for the report dialog.
namespace ImportPreview {

struct RefusedValue {
    QString ObjectName;
    QString OID;
    QString Attribute;
    QString Value;
    QString Reason;
};

// The values refused in the WriteView records of an error document.
std::vector<RefusedValue> RefusedValues(const QString& errorXml);

// An attribute as the import names it: MW(3) for component 3.
QString AttributeName(const ChangedValue& value);

// One object (or case) and the lines of what changes for it.
struct Group {
    QString Title;
    QStringList Lines;
};
std::vector<Group> Groups(const WorkspaceChanges& changes,
                          const std::vector<RefusedValue>& refused);

QString Text(const WorkspaceChanges& changes, const std::vector<RefusedValue>& refused);
QJsonDocument Json(const WorkspaceChanges& changes, const std::vector<RefusedValue>& refused);

}  // namespace ImportPreview
