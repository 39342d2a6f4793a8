#pragma once

#include "SimulationData.h"

#include <QString>

#include <cstdint>

// Synthetic process plants of any size for benchmarks and load tests: the
// same seed and size always give the same plant. Every plant passes the
// readers' common checks: unique names, each stream leaving and entering at
// most one port, graphics only of objects that exist.
struct PlantSize {
    int streams = 19;
    int blocks = 9;
    int components = 8;
    int sheets = 2;            // "Main" and sheets below it
    double linkShare = 0.01;   // stream links per stream
    double errorShare = 0.02;  // blocks reporting errors
};

simdata::Simulation GeneratePlant(const PlantSize& size, std::uint64_t seed);
