#include "BrantelReader.h"

#include <QFile>

simdata::Simulation BrantelReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const brantel::BrantelSchema schema = settings.SchemaFile().isEmpty()
                                              ? brantel::BrantelSchema::BuiltIn()
                                              : brantel::BrantelSchema::Load(settings.SchemaFile());
    const brantel::BrantelModels models = settings.ConfigFile().isEmpty()
                                              ? brantel::BrantelModels()
                                              : brantel::BrantelModels::Load(settings.ConfigFile());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    m_Parsed = brantel::ParseBrantelCase(file.readAll(), path, schema, models);
    return std::move(m_Parsed.simulation);
}

QString BrantelReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return m_Parsed.Locate(part, index, item);
}
