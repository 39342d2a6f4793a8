#pragma once

#include "common/SimulationData.h"

#include <QByteArray>
#include <QString>

// Writes a simulation as a DWSIM flowsheet: a .dwxmz zip archive holding
// the document (any other extension: the plain .dwxml document). Results
// are written where the DWSIM reader reads them, by the reader's names or
// the workspace names the shipped Properties file gives them, converted to
// DWSIM's SI units; results the format has no place for (a unit it cannot
// convert, a property DWSIM does not save, stream links) and sheets other
// than the drawing's one are left out. A block's model code becomes its
// DWSIM type (a code the reader does not know becomes a unit operation of
// that name); ports named INn / OUTn take the connector n. Raises Failure
// naming the file when it cannot be written.
void WriteDwsim(const simdata::Simulation& simulation, const QString& path);
QByteArray DwsimDocumentText(const simdata::Simulation& simulation);
// The document zipped as a .dwxmz file holds it.
QByteArray DwsimArchiveBytes(const QByteArray& document);
