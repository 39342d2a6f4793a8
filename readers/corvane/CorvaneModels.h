#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Corvane's block model codes and the group each belongs to, read from the
// reader's "Config" file. A block of a code not listed here is refused.
class CorvaneModels {
public:
    struct Group {
        QString name;       // e.g. "Distillation"
        QString classView;  // e.g. "CorvaneDistillation"
        QStringList codes;
    };

    // Raise Failure naming the file and what is wrong with it.
    static CorvaneModels Load(const QString& path);
    static CorvaneModels FromJson(const QByteArray& json, const QString& fileName);
    // The seventeen codes this reader ships with, for tests and tools.
    static CorvaneModels Builtin();

    bool Knows(const QString& code) const { return GroupOf(code).has_value(); }
    std::optional<Group> GroupOf(const QString& code) const;  // exact, upper-case codes
    const std::vector<Group>& Groups() const { return m_Groups; }
    QStringList Codes() const;

private:
    std::vector<Group> m_Groups;
};
