#pragma once

#include "BrantelParser.h"

#include "common/SimulationReader.h"

// The results reader of Brantel case files (.bxml). The graphics are part
// of the case file: OpenGraphics answers 0 (ready) once the file is open,
// and the sheets' symbols and lines are answered per sheet from it.
class BrantelReader : public SimulationReader {
public:
    static constexpr const char* kServerName = "BRANTEL.CASE";

    using SimulationReader::SimulationReader;

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override;
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override;

private:
    brantel::ParsedCase m_Parsed;  // places only; the simulation moves on
};
