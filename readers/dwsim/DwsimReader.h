#pragma once

#include "DwsimParser.h"

#include "common/SimulationReader.h"

// The results reader of DWSIM flowsheets (.dwxmz, .dwxml). The drawing is
// part of the flowsheet: OpenGraphics answers 0 (ready) once it is open.
class DwsimReader : public SimulationReader {
public:
    static constexpr const char* kServerName = "DWSIM.FLOWSHEET";

    using SimulationReader::SimulationReader;

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override;
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override;

private:
    dwsim::ParsedFlowsheet m_Parsed;  // places only; the simulation moves on
};
