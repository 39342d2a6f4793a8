#include "PelloraReader.h"

#include "PelloraParser.h"
#include "PelloraSchema.h"
#include "PelloraStreamReader.h"

#include "FileKind.h"

qint16 PelloraReader::OpenGraphics(const QString&) {
    return kNoGraphics;
}

simdata::Simulation PelloraReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const pellora::PelloraSchema schema = settings.SchemaFile().isEmpty()
                                              ? pellora::PelloraSchema()
                                              : pellora::PelloraSchema::Load(settings.SchemaFile());
    QByteArray text = simreaders::ReadResultsFile(path);
    // A good file's results come packed as they are answered; a file the
    // streaming pass finds amiss is read by the parser that names its fault.
    if (auto read = pellora::ReadPelloraSelected(text, schema, settings.Properties(),
                                                 settings.Units(), path)) {
        SetSelectedResults(std::move(read->results), std::move(read->conversionFault));
        return std::move(read->simulation);
    }
    return pellora::ParsePelloraTree(std::move(text), path, schema);
}

QString PelloraReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return pellora::PelloraItemPath(int(part), index, item);
}
