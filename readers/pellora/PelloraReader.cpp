#include "PelloraReader.h"

#include "PelloraParser.h"
#include "PelloraSchema.h"

#include "FileKind.h"

qint16 PelloraReader::OpenGraphics(const QString&) {
    return kNoGraphics;
}

simdata::Simulation PelloraReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const pellora::PelloraSchema schema = settings.SchemaFile().isEmpty()
                                              ? pellora::PelloraSchema()
                                              : pellora::PelloraSchema::Load(settings.SchemaFile());
    return pellora::ParsePellora(simreaders::ReadResultsFile(path), path, schema);
}

QString PelloraReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return pellora::PelloraItemPath(int(part), index, item);
}
