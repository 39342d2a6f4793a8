#pragma once

#include "SimulationData.h"

#include <QHash>
#include <QString>

#include <optional>

// Which result properties a reader exports, and under which names, read
// from the file that a simulator's "Properties" setting names:
//
//     [Stream]                 # also [Block] and [Component]
//     TEMP                     # exported under its own name
//     T = TEMP                 # the file's T exported as TEMP
//     *                        # every property not listed, under its own name
//
// A kind with a section exports only what the section lists (and, with
// "*", everything else too); a kind without a section exports everything.
// Property names compare exactly.
namespace simreaders {

enum class ObjectKind { Component, Stream, Block };

class PropertySelection {
public:
    PropertySelection() = default;  // exports everything under its own name

    // Raise Failure naming the file and the line of a bad entry.
    static PropertySelection Load(const QString& path);
    static PropertySelection Parse(const QString& text, const QString& fileName);

    // The exported name, or nullopt when the property is not exported.
    std::optional<QString> ExportName(ObjectKind kind, const QString& property) const;

    // Drops and renames the results of every object, keeping their order.
    void Apply(simdata::Simulation& simulation) const;
    void Apply(ObjectKind kind, std::vector<SimResult>& results) const;

private:
    struct Section {
        bool present = false;
        bool keepOthers = false;
        QHash<QString, QString> names;  // file's name -> exported name
    };
    Section m_Sections[3];
};

}  // namespace simreaders
