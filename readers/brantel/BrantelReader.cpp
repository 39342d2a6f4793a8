#include "BrantelReader.h"

#include "common/FileKind.h"

simdata::Simulation BrantelReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const brantel::BrantelSchema schema = settings.SchemaFile().isEmpty()
                                              ? brantel::BrantelSchema::BuiltIn()
                                              : brantel::BrantelSchema::Load(settings.SchemaFile());
    const brantel::BrantelModels models = settings.ConfigFile().isEmpty()
                                              ? brantel::BrantelModels()
                                              : brantel::BrantelModels::Load(settings.ConfigFile());
    m_Parsed = brantel::ParseBrantelCase(simreaders::ReadResultsFile(path), path, schema, models);
    return std::move(m_Parsed.simulation);
}

QString BrantelReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return m_Parsed.Locate(part, index, item);
}
