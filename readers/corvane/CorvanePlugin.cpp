/*
 * Serves one server name, compared without regard to case, with a reader that gets the folder of
 * the library holding this code.
 */
#include "CorvanePlugin.h"

#include "CorvaneReader.h"

#include <QFileInfo>

#include <dlfcn.h>

QString CorvanePlugin::OwnFolder() {
    Dl_info info{};
    // The address lies in this library, so dladdr names its file. It answers 0 on failure.
    if (dladdr(reinterpret_cast<void*>(&CorvanePlugin::OwnFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

std::unique_ptr<ResultsReader> CorvanePlugin::CreateReader(const QString& serverName,
                                                           SettingsOpener openKey) {
    if (serverName.compare(QLatin1String("CORVANE.RESULTS"), Qt::CaseInsensitive) != 0)
        throw Failure(
            QStringLiteral("The Corvane reader plugin does not serve %1").arg(serverName));
    return std::make_unique<CorvaneReader>(std::move(openKey), OwnFolder());
}
