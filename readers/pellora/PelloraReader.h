#pragma once

#include "SimulationReader.h"

// The Pellora results reader: one .pel file, all on the sheet "Main", no
// diagram.
class PelloraReader : public SimulationReader {
public:
    static constexpr const char* kServerName = "PELLORA.RESULTS";
    // OpenGraphics: a Pellora file holds no diagram.
    static constexpr qint16 kNoGraphics = 1;

    using SimulationReader::SimulationReader;

    qint16 OpenGraphics(const QString& path) override;

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override;
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override;
};
