#pragma once

#include "SimulationData.h"

#include <QByteArray>
#include <QString>

// Writes a simulation as a Pellora results file (the newest format
// version). Pellora files hold neither sheets nor graphics: every stream and
// block is written, their sheets and the symbols and lines are left out.
// Raises Failure naming the file when it cannot be written.
void WritePellora(const simdata::Simulation& simulation, const QString& path);
QByteArray PelloraText(const simdata::Simulation& simulation);
