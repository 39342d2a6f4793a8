#pragma once

#include "common/PlantWriter.h"

#include <QByteArray>

// Writes a simulation as a Brantel case file (.bxml, format version 1.0),
// with its graphics inside. Results are written with the names and units
// they carry; block types are written as the blocks' models. Raises Failure
// naming the file when it cannot be written, or naming the object whose
// result value is not a number (the format holds numbers only).
void WriteBrantel(const simdata::Simulation& simulation, const QString& path);

// The same text in memory; path only names the file in failures.
QByteArray BrantelText(const simdata::Simulation& simulation, const QString& path = QString());
