#include "PelloraReader.h"

#include "PelloraParser.h"
#include "PelloraSchema.h"

#include <QFile>

qint16 PelloraReader::OpenGraphics(const QString&) {
    return kNoGraphics;
}

simdata::Simulation PelloraReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const pellora::PelloraSchema schema = settings.SchemaFile().isEmpty()
                                              ? pellora::PelloraSchema()
                                              : pellora::PelloraSchema::Load(settings.SchemaFile());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return pellora::ParsePellora(file.readAll(), path, schema);
}

QString PelloraReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return pellora::PelloraItemPath(int(part), index, item);
}
