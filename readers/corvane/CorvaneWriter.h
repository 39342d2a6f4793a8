#pragma once

#include "common/SimulationData.h"

#include <QString>

// Writes a simulation as Corvane files: the run file at path (.crv), the
// graphics beside it (same base name, .crg) and the summary beside it
// (.sum). Results are written with the units they carry. Raises Failure
// naming the file that cannot be written, or the object the format cannot
// hold (an id with a space, a result value that is not a number, ...).
void WriteCorvane(const simdata::Simulation& simulation, const QString& path);

// The three texts, for callers that keep them in memory.
struct CorvaneTexts {
    QByteArray run, summary, graphics;
};
CorvaneTexts CorvaneTextsOf(const simdata::Simulation& simulation);
