#include "import/SimDataSource.h"

#include "app/ShowError.h"
#include "app/SimulatorRegistry.h"
#include "app/frmMain.h"
#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "external/SettingsKey.h"
#include "ui/BusyPointer.h"
#include "ui/ModalUi.h"

namespace SimDataSource {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

bool OpenResultsFile(frmMain& main, const QString& path) {
    main.setSimulationFile(path);
    SettingsKey* key = main.SimulatorsKey();
    if (!key) {
        ShowError(QStringLiteral("Data source ") + path + QStringLiteral(" is of unknown type "));
        return false;
    }
    try {
        main.setSimulatorKey(FindSimulator(path, main.SimulatorList(), *key));
    } catch (const std::exception&) {
        main.setSimulatorKey(QString());
    }
    // The new start replaces whatever an earlier failed open left held.
    main.Import().ReleaseReader();
    auto reader = StartReader(main, path, main.SimulatorKey(), *key);
    if (!reader) return false;
    main.Import().Reader = std::move(reader);

    BusyPointer busy;
    bool result = false;
    if (!OpenDataSource(main, *main.Import().Reader, *key, main.SimulatorKey(), path)) {
        CloseResultsFile(main);
    } else if (RetrieveIds(main, path)) {
        OpenGraphicsFile(main, path);
        result = true;
    }
    main.SetStatusMessage(QString());
    return result;
}

std::unique_ptr<ResultsReader> StartReader(frmMain& main, const QString& path,
                                           const QString& simulator, SettingsKey& key) {
    main.SetStatusMessage(QStringLiteral("Opening simulation results file...Please wait"));
    QString server;
    try {
        server = GetServerName(simulator, key);
        if (server.isEmpty())
            throw Failure(QStringLiteral("Data source ") + path +
                          QStringLiteral(" is of unknown type"));
        main.SetStatusMessage(QStringLiteral("Starting ") + simulator +
                              QStringLiteral(" results reader..."));
        auto reader = External().CreateResultsReader(server);
        if (!reader) throw Failure(QStringLiteral("No results reader is installed for"));
        main.SetStatusMessage(QString());
        return reader;
    } catch (const Failure& failure) {
        ShowError(Failure(failure.Description() + QLatin1Char(' ') + server, failure.Number()));
    } catch (const std::exception& failure) {
        ShowError(QString::fromUtf8(failure.what()) + QLatin1Char(' ') + server);
    }
    main.SetStatusMessage(QString());
    return nullptr;
}

bool OpenDataSource(frmMain& main, ResultsReader& reader, SettingsKey& key,
                    const QString& simulator, const QString& path) {
    try {
        main.SetStatusMessage(QStringLiteral("Opening ") + path + QStringLiteral("..."));
        const QString keyPath = key.OpenSubKey(simulator)->KeyPath();
        if (!reader.OpenResults(path, keyPath))
            throw Failure(QStringLiteral("Unable to open ") + path);
        main.SetStatusMessage(QString());
        return true;
    } catch (const std::exception& failure) {
        main.SetStatusMessage(QString());
        // Our readers say what is wrong with a file and show nothing
        // themselves, so their failures are shown like the program's own.
        ShowError(failure);
        return false;
    }
}

bool RetrieveIds(frmMain& main, const QString& path) {
    ImportState& state = main.Import();
    try {
        main.SetStatusMessage(QStringLiteral("Retrieving stream Ids..."));
        state.StreamIdList = state.Reader->StreamIds();
        main.SetStatusMessage(QStringLiteral("Retrieving object Ids..."));
        state.BlockIdList = state.Reader->BlockIds();
        main.SetStatusMessage(QStringLiteral("Retrieving component Ids..."));
        state.ComponentIdList = state.Reader->ComponentIds();
        main.SetStatusMessage(QStringLiteral("Results file ") + path + QStringLiteral(" opened"));
        return true;
    } catch (const std::exception& failure) {
        ShowError(failure);
        return false;
    }
}

QString GraphicsStatusMessage(qint16 status, const QString& path) {
    switch (status) {
        case ResultsReader::kGraphicsLibraryMissing:
            return QStringLiteral("Cannot find graphics reader file libKelvoGfxRead.so");
        case ResultsReader::kGraphicsUnsupportedVersion:
            return path + QStringLiteral(" was created with an unsupported version.") + kCrLf +
                   QStringLiteral("Graphics data cannot be retrieved.");
        default:
            return QStringLiteral("Cannot retrieve graphics data from ") + path + kCrLf +
                   QStringLiteral(" Error Code: ") + QString::number(status);
    }
}

void OpenGraphicsFile(frmMain& main, const QString& path) {
    if (!main.ImportDiagram() || main.SimulatorKey() != QLatin1String("Corvane")) return;
    if (path.right(3).toLower() == QLatin1String("sum")) return;
    main.SetStatusMessage(QStringLiteral("Opening graphics file...Please wait"));
    try {
        const qint16 status = main.Import().Reader->OpenGraphics(path);
        if (status != ResultsReader::kGraphicsReady)
            Modal().MessageBox(&main, GraphicsStatusMessage(status, path), QStringLiteral("Error"),
                               MsgButtons::Ok, MsgIcon::Information);
    } catch (const std::exception& failure) {
        ShowError(failure);
    }
    main.SetStatusMessage(QString());
}

void CloseResultsFile(frmMain& main) {
    if (auto& reader = main.Import().Reader) {
        try {
            reader->CloseGraphics();
        } catch (const std::exception&) {
        }
        try {
            reader->CloseResults();
        } catch (const std::exception&) {
        }
        reader.reset();
    }
    main.ClearSimulationFile();
}

}  // namespace SimDataSource
