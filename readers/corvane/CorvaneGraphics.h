#pragma once

#include "common/SimulationData.h"

#include <QLibrary>
#include <QString>

#include <memory>
#include <vector>

// Reads a Corvane graphics file (.crg) through the graphics reader library,
// which is loaded at run time from the plugin folder. Answers the status
// codes of OpenGraphics: 0 ready, 20 library missing (or not usable), -8 a
// graphics file of an unsupported version, any other code the library's
// own fault code (see KelvoGfxRead.h).
class CorvaneGraphics {
public:
    static constexpr const char* kLibraryFile = "libKelvoGfxRead.so";

    explicit CorvaneGraphics(QString pluginFolder);
    ~CorvaneGraphics();

    // The graphics file's line of each symbol and line read (0: not known).
    struct GraphicsLines {
        std::vector<int> symbols, lines;
    };

    // Replaces the symbols and lines of sim with those of the file; leaves
    // them empty on any status but 0. message gets the library's text.
    // Each graphic is named as the block or stream of sim it draws (by its
    // id where sim has none).
    qint16 Read(const QString& graphicsPath, simdata::Simulation& sim, QString& message,
                GraphicsLines* where = nullptr);
    // Names the symbols and lines of drawn as the blocks and streams of
    // named (by id where named has none), as Read does.
    static void NameGraphics(simdata::Simulation& drawn, const simdata::Simulation& named);

    // The graphics file beside a results file: same base name, ".crg".
    static QString GraphicsPathFor(const QString& resultsPath);

private:
    struct Api;
    bool Load(QString& message);

    QString m_Folder;
    QLibrary m_Library;
    std::unique_ptr<Api> m_Api;
};
