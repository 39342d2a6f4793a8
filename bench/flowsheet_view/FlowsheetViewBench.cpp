// A generated plant of 3,000 blocks and 10,000 streams on one sheet, imported
// with its diagram by simimport-batch into a fresh demo workspace. Times
// reading the diagram from the workspace (the baseline), building the scene,
// and rendering a frame of the view: the whole plant fitted, zoomed in, and
// after a pan. Prints each against the read.

#include "StoredDiagrams.h"
#include "diagram/FlowsheetScene.h"
#include "diagram/FlowsheetView.h"
#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 7;

// Time this thread spent on the processor, in milliseconds: steadier than
// the wall clock on a machine that others share.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool Run(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_USER_SETTINGS"), QDir(folder).filePath("user.ini"));
    env.insert(QStringLiteral("QUILLON_MACHINE_SETTINGS"),
               QStringLiteral(SIMIMPORT_BINARY_DIR "/share/simimport/machine.ini"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.start(QStringLiteral(SIMIMPORT_BINARY_DIR "/bin/") + program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return false;
    // The batch answers 1 when blocks of the plant report errors.
    return process.exitCode() == 0 || (program == "simimport-batch" && process.exitCode() == 1);
}

// The median of several runs, in milliseconds.
double Median(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double start = CpuMs();
        work();
        times.push_back(CpuMs() - start);
        // What the scene queued (its change notices) is handled between
        // runs, as the event loop would.
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One frame of the view, painted now.
double Frame(flowsheet::FlowsheetView& view) {
    const double start = CpuMs();
    view.viewport()->repaint();
    return CpuMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    // An empty folder argument (to give the later ones) means a scratch folder.
    const QString folder = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);
    const QString plant = QDir(folder).filePath(QStringLiteral("flowsheet.crv"));
    const QString workspace = QDir(folder).filePath(QStringLiteral("flowsheet.qws"));

    if (!QFileInfo::exists(workspace)) {
        std::printf("generating and importing the plant in %s ...\n",
                    folder.toLocal8Bit().constData());
        if (!Run(QStringLiteral("plantgen"),
                 {"--streams", "10000", "--blocks", "3000", "--components", "4", "--sheets", "1",
                  "--format", "corvane", "--out", folder, "--name", "flowsheet"},
                 folder)) {
            std::fprintf(stderr, "plantgen failed\n");
            return 1;
        }
        quillon::CreateWorkspaceFromSeed(
            QStringLiteral(SIMIMPORT_SOURCE_DIR "/examples/plant/seed.json"), workspace);
        if (!Run(QStringLiteral("simimport-batch"),
                 {"import", "--workspace", workspace, "--results", plant, "--sim-case", "Bench",
                  "--process-case", "Design", "--diagram"},
                 folder)) {
            std::fprintf(stderr, "simimport-batch failed\n");
            QFile::remove(workspace);
            return 1;
        }
    }

    auto db = quillon::WorkspaceDatabase::Open(workspace, false);
    const quillon::StoredDiagram stored = quillon::ChooseStoredDiagram(*db, "Bench", "Main");
    FlowsheetDiagram diagram;
    const double read = Median([&] { diagram = quillon::ReadStoredDiagram(*db, stored); });

    // Each run builds a scene of its own, as opening the view does; the
    // scenes go after the timing.
    std::vector<std::unique_ptr<QGraphicsScene>> built;
    const double build = Median([&] {
        built.push_back(std::make_unique<QGraphicsScene>());
        flowsheet::BuildScene(*built.back(), diagram);
    });
    QGraphicsScene& scene = *built.back();

    flowsheet::FlowsheetView view;
    view.resize(1600, 1000);
    view.setScene(&scene);
    view.show();
    QApplication::processEvents();
    view.FitToWindow();
    // The first frame also builds the scene's index of items.
    const double first = Frame(view);
    const double fitted = Median([&] { Frame(view); });
    for (int i = 0; i < 12; ++i) view.ZoomIn();  // about 15 times: names readable
    view.centerOn(scene.sceneRect().center());
    const double zoomed = Median([&] { Frame(view); });
    // A pan moves what is drawn and paints the strip that comes into view.
    const double panned = Median([&] {
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 40);
        QCoreApplication::processEvents();
    });

    const auto ratio = [read](double ms) { return read > 0 ? ms / read : 0.0; };
    std::printf("diagram: %zu symbols, %zu connectors\n", diagram.Symbols.size(),
                diagram.Connectors.size());
    std::printf("read from the workspace:   %8.1f ms (baseline)\n", read);
    std::printf("build the scene:           %8.1f ms  ratio %.2f\n", build, ratio(build));
    std::printf("first frame, fitted:       %8.1f ms  ratio %.2f\n", first, ratio(first));
    std::printf("frame, whole plant fitted: %8.1f ms  ratio %.2f\n", fitted, ratio(fitted));
    std::printf("frame, zoomed in:          %8.1f ms  ratio %.2f\n", zoomed, ratio(zoomed));
    std::printf("frame after a pan:         %8.1f ms  ratio %.2f\n", panned, ratio(panned));
    std::printf("opening (read, build, first frame): %.1f ms\n", read + build + first);
    return 0;
}
