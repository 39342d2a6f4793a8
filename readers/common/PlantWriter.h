#pragma once

#include "SimulationData.h"

#include <QString>

// How plants are written in each simulator's format (tools/plantgen, the
// benchmarks and the tests write through these):
//
//   - each format's writer is a static library simreaders_<format>_writer
//     in readers/<format>/, exporting readers/<format>/<Format>Writer.h
//     (include path: the readers/ folder, e.g. "pellora/PelloraWriter.h");
//   - it offers one function of the PlantWriter shape, e.g.
//         void WritePellora(const simdata::Simulation&, const QString& path);
//     path is the results file to write (a format with side files, such as
//     a graphics file, writes them beside it); results are written with
//     the units they carry; a file that cannot be written raises Failure
//     naming it.
//   - what the format cannot hold (Pellora: sheets other than "Main",
//     graphics) is left out.
using PlantWriter = void (*)(const simdata::Simulation& simulation, const QString& path);
