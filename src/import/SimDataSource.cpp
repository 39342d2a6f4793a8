/*
 * Opens a results file in stages that catch exceptions and report failures themselves, so callers
 * check a bool or a null pointer. OpenResultsFile drives them: it resolves the simulator from the
 * path, starts a reader, has it open the file, then fetches the identifier lists and, where
 * wanted, the graphics. The reader and the lists live in the session's import state, which the
 * stages share. CloseResultsFile undoes the open and also works when no reader is held.
 */
#include "import/SimDataSource.h"

#include "app/RunSession.h"
#include "app/SimulatorRegistry.h"
#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "external/SettingsKey.h"
#include "import/FailureText.h"

namespace SimDataSource {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

bool OpenResultsFile(RunSession& session, const QString& path) {
    session.setSimulationFile(path);
    SettingsKey* key = session.SimulatorsKey();
    if (!key) {
        session.Reports().ShowFailure(QStringLiteral("Data source ") + path +
                                      QStringLiteral(" is of unknown type "));
        return false;
    }
    try {
        session.setSimulatorKey(FindSimulator(path, session.SimulatorList(), *key));
    } catch (const std::exception&) {
        // Nothing is reported here: StartReader still runs with the empty name and reports an
        // unknown type if that yields no server.
        session.setSimulatorKey(QString());
    }
    // The new start replaces whatever an earlier failed open left held.
    session.Import().ReleaseReader();
    auto reader = StartReader(session, path, session.SimulatorKey(), *key);
    if (!reader) return false;
    // Stored before the file is opened, since RetrieveIds, OpenGraphicsFile and CloseResultsFile
    // reach the reader through the session and not through a parameter.
    session.Import().Reader = std::move(reader);

    BusyScope busy(session.Reports());
    bool result = false;
    if (!OpenDataSource(session, *session.Import().Reader, *key, session.SimulatorKey(), path)) {
        // A reader that could not open the file is dropped at once, and the session's file path
        // with it. After a failure in RetrieveIds the reader is still held on return.
        CloseResultsFile(session);
    } else if (RetrieveIds(session, path)) {
        OpenGraphicsFile(session, path);
        result = true;
    }
    session.SetStatusMessage(QString());
    return result;
}

std::unique_ptr<ResultsReader> StartReader(RunSession& session, const QString& path,
                                           const QString& simulator, SettingsKey& key) {
    session.SetStatusMessage(QStringLiteral("Opening simulation results file...Please wait"));
    // Declared outside the try so that the handler can end its message with it: "No results reader
    // is installed for" is completed by the server name. While it is still empty, only the space
    // is added.
    QString server;
    try {
        server = GetServerName(simulator, key);
        if (server.isEmpty())
            throw Failure(QStringLiteral("Data source ") + path +
                          QStringLiteral(" is of unknown type"));
        session.SetStatusMessage(QStringLiteral("Starting ") + simulator +
                                 QStringLiteral(" results reader..."));
        auto reader = External().CreateResultsReader(server);
        if (!reader) throw Failure(QStringLiteral("No results reader is installed for"));
        session.SetStatusMessage(QString());
        return reader;
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure) + QLatin1Char(' ') + server);
    }
    session.SetStatusMessage(QString());
    return nullptr;
}

bool OpenDataSource(RunSession& session, ResultsReader& reader, SettingsKey& key,
                    const QString& simulator, const QString& path) {
    try {
        session.SetStatusMessage(QStringLiteral("Opening ") + path + QStringLiteral("..."));
        const QString keyPath = key.OpenSubKey(simulator)->KeyPath();
        // A false answer becomes an exception, so that it takes the same way out as a failure the
        // reader raises itself.
        if (!reader.OpenResults(path, keyPath))
            throw Failure(QStringLiteral("Unable to open ") + path);
        session.SetStatusMessage(QString());
        return true;
    } catch (const std::exception& failure) {
        session.SetStatusMessage(QString());
        // Our readers say what is wrong with a file and show nothing
        // themselves, so their failures are shown like the program's own.
        session.Reports().ShowFailure(FailureText(failure));
        return false;
    }
}

bool RetrieveIds(RunSession& session, const QString& path) {
    ImportState& state = session.Import();
    try {
        session.SetStatusMessage(QStringLiteral("Retrieving stream Ids..."));
        // Each list goes straight into the import state. A failure at the block Ids therefore
        // leaves the stream Ids already replaced and the component Ids as they were, so the three
        // belong together only after a true return.
        state.StreamIdList = state.Reader->StreamIds();
        session.SetStatusMessage(QStringLiteral("Retrieving object Ids..."));
        state.BlockIdList = state.Reader->BlockIds();
        session.SetStatusMessage(QStringLiteral("Retrieving component Ids..."));
        state.ComponentIdList = state.Reader->ComponentIds();
        session.SetStatusMessage(QStringLiteral("Results file ") + path +
                                 QStringLiteral(" opened"));
        return true;
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure));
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
        // A status without a case of its own is shown by its number, so that it can still be told
        // apart.
        default:
            return QStringLiteral("Cannot retrieve graphics data from ") + path + kCrLf +
                   QStringLiteral(" Error Code: ") + QString::number(status);
    }
}

void OpenGraphicsFile(RunSession& session, const QString& path) {
    if (!session.ImportDiagram() || session.SimulatorKey() != QLatin1String("Corvane")) return;
    // Compares the last three characters with case ignored and no dot required: "Plant.SUM"
    // returns here, and so does "runsum".
    if (path.right(3).toLower() == QLatin1String("sum")) return;
    session.SetStatusMessage(QStringLiteral("Opening graphics file...Please wait"));
    try {
        ResultsReader& reader = *session.Import().Reader;
        const qint16 status = reader.OpenGraphics(path);
        if (status != ResultsReader::kGraphicsReady) {
            // The reader's own account names the graphics file and the place in it.
            QString message = GraphicsStatusMessage(status, path);
            const QString problem = reader.GraphicsProblem();
            if (!problem.isEmpty()) message += kCrLf + problem;
            // Shown for information only: no result goes back to OpenResultsFile, which succeeds
            // without the diagram.
            session.Reports().Information(message, QStringLiteral("Error"));
        }
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure));
    }
    session.SetStatusMessage(QString());
}

void CloseResultsFile(RunSession& session) {
    if (auto& reader = session.Import().Reader) {
        // Each close has a try of its own, so a failure in the graphics keeps neither the results
        // from being closed nor the reader from being released.
        try {
            reader->CloseGraphics();
        } catch (const std::exception&) {
        }
        try {
            reader->CloseResults();
        } catch (const std::exception&) {
        }
        // The reference is to the session's own pointer, so this empties it there and a second
        // call only clears the file path.
        reader.reset();
    }
    session.ClearSimulationFile();
}

}  // namespace SimDataSource
