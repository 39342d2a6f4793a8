/*
 * Parses a flowsheet with the models of the configuration file, or default ones if none is set,
 * and keeps the places for Locate.
 */
#include "DwsimReader.h"

simdata::Simulation DwsimReader::Parse(const QString& path,
                                       const simreaders::ReaderSettings& settings) {
    const dwsim::DwsimModels models = settings.ConfigFile().isEmpty()
                                          ? dwsim::DwsimModels()
                                          : dwsim::DwsimModels::Load(settings.ConfigFile());
    m_Parsed = dwsim::ParseDwsimDocument(dwsim::ReadDwsimDocument(path), path, models);
    // Moves out the simulation alone; member and the line lists must stay behind.
    return std::move(m_Parsed.simulation);
}

QString DwsimReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return m_Parsed.Locate(part, index, item);
}
