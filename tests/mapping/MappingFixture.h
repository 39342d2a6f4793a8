/*
 * Builds a mapper model without a window or a workspace, for tests of the mapping rules. Fill puts
 * objects on a tab, Allow says which classes fit together, and Select and the mapping actions then
 * work on the real lists. The model's questions about class derivation come back to the fixture,
 * which answers them from the pairs given to Derive, counts them, and can fail on request.
 */
#pragma once

#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "support/StrictReporter.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// A mapper model with objects on its tabs and a class table, for the rules
// of the mapping actions.
class MappingFixture {
public:
    struct Object {
        QString name;
        QString cls;
    };

    // The callback holds this, so a fixture must stay where it was built. The model gets it before
    // m_Derivations exists, and may therefore ask only after construction.
    MappingFixture()
        : mapper(reporter, [this](const QString& c, const QString& b) { return Derived(c, b); }) {
        mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
    }

    TabModel& Tab(TabKind kind) { return mapper.Tab(kind); }

    // Fills a tab's source and target sets and lists (lists in the given order).
    void Fill(TabKind kind, std::initializer_list<Object> sources,
              std::initializer_list<Object> targets) {
        TabModel& tab = Tab(kind);
        // The counter is passed by reference and runs on through sources and targets: two sources
        // get 100 and 101, the first target 102. No two objects of a fixture share an OID.
        auto set = [](std::initializer_list<Object> objects, std::vector<QString>& names,
                      qint32& oid) {
            auto out = std::make_unique<DbObjectSet>();
            for (const Object& o : objects) {
                auto object = std::make_shared<CDbObject>();
                object->setDisplayName(o.name);
                object->setDatabaseName(o.name);
                object->setClass(o.cls);
                object->setClassDisplayName(o.cls);
                object->setOID(oid++);
                out->Add(object, o.name);
                names.push_back(o.name);
            }
            return out;
        };
        std::vector<QString> sourceNames, targetNames;
        tab.SetSources(set(sources, sourceNames, m_NextOid));
        tab.SetTargets(set(targets, targetNames, m_NextOid));
        tab.SourceList().SetEntries(sourceNames);
        tab.TargetList().SetEntries(targetNames);
        MappingActions::UpdateButtons(tab);
    }

    // The source class may be mapped onto the target class.
    void Allow(const QString& sourceClass, const QString& targetClass, bool multi = false) {
        // A class gets one entry, and further calls add target classes to it.
        QuillonClassPtr* entry = mapper.QuillonClasses->Find(sourceClass);
        if (!entry) {
            mapper.QuillonClasses->Add(
                std::make_shared<CQuillonClass>(sourceClass, false, sourceClass), sourceClass);
            entry = mapper.QuillonClasses->Find(sourceClass);
        }
        (*entry)->AddMappableClass(targetClass, multi, targetClass);
        // Only ever switched on: one multi-mappable target marks the source class, while the other
        // targets keep their own flag.
        if (multi) (*entry)->setIsMultiMappable(true);
    }

    // className derives from baseClassName in the workspace.
    void Derive(const QString& className, const QString& baseClassName) {
        m_Derivations.emplace_back(className, baseClassName);
    }

    static void Select(MapList& list, std::initializer_list<QString> texts) {
        std::vector<int> rows;
        // The texts should be entries of the list, as the rows found are not checked.
        for (const QString& t : texts) rows.push_back(list.FindText(t));
        list.SelectRows(rows);
    }

    static QStringList Texts(const MapList& list) {
        QStringList out;
        for (const QString& t : list.Entries()) out << t;
        return out;
    }
    static QStringList Row(const TabModel& tab, int row) {
        return {tab.Table().Cell(row, 0), tab.Table().Cell(row, 1)};
    }

    void ExpectError(const QString& text) {
        reporter.Expect(Reporter::Kind::Error, text, QStringLiteral("Error"));
    }

    // Lets a test show that an answer came without a question.
    int derivationQuestions = 0;
    bool derivationFails = false;
    // Declared before the mapper, which takes it in its constructor.
    StrictReporter reporter;
    MapperModel mapper;

private:
    bool Derived(const QString& className, const QString& baseClassName) {
        ++derivationQuestions;
        if (derivationFails) throw std::runtime_error("the workspace is gone");
        // Matches exact pairs only, without following chains of derivation.
        for (const auto& [c, b] : m_Derivations)
            if (c == className && b == baseClassName) return true;
        return false;
    }

    std::vector<std::pair<QString, QString>> m_Derivations;
    qint32 m_NextOid = 100;
};
