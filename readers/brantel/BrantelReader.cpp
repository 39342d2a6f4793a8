#include "BrantelReader.h"

#include "BrantelFileRead.h"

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
    // The fast pass packs the results as they are answered, selected and
    // converted; expat's pass leaves that to the reader's pass over the plant.
    QByteArray data = brantel::ReadCaseFile(path);
    const brantel::ResultSelection selection{settings.Properties(), settings.Units()};
    auto parsed = brantel::ParseGoodBrantelCaseInPlace(data, path, schema, models, true,
                                                       brantel::SchemaWalker::kRunSize, &selection);
    data.clear();
    if (parsed) {
        SetSelectedResults(std::move(*parsed->selected), std::move(parsed->conversionFault));
        parsed->selected.reset();
        parsed->conversionFault.reset();
        m_Parsed = std::move(*parsed);
    } else {
        m_Parsed = brantel::ParseBrantelCaseWithExpat(simreaders::ReadResultsFile(path), path,
                                                      schema, models, true);
    }
    return std::move(m_Parsed.simulation);
}

QString BrantelReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return m_Parsed.Locate(part, index, item);
}
