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
    // Most files are good and read once, by the fast pass in the buffer
    // itself; any other is read again for expat to name its fault.
    QByteArray data = simreaders::ReadResultsFile(path);
    auto parsed = brantel::ParseGoodBrantelCaseInPlace(data, path, schema, models, true);
    data.clear();
    m_Parsed = parsed ? std::move(*parsed)
                      : brantel::ParseBrantelCaseWithExpat(simreaders::ReadResultsFile(path), path,
                                                           schema, models, true);
    return std::move(m_Parsed.simulation);
}

QString BrantelReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return m_Parsed.Locate(part, index, item);
}
