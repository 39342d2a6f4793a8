#pragma once

#include "CorvaneGraphics.h"
#include "CorvaneParser.h"
#include "SimulationReader.h"

#include <QString>

#include <future>
#include <memory>

// The Corvane results reader: a run file (.crv) or a summary (.sum) parsed
// into the common simulation model; the run file's graphics come from the
// .crg file beside it, read through the graphics reader library in
// pluginFolder.
//
// OpenGraphics answers 0 ready, 20 when the library is missing or not
// usable, -8 for a graphics file of an unsupported version, 21 when the
// graphics name a block, stream or sheet the run file does not hold, 22
// for a summary (it has no graphics), or the library's own code (2 no
// graphics file, 3 unreadable, 4 malformed, 6 too large, 9 internal).
class CorvaneReader : public SimulationReader {
public:
    static constexpr qint16 kGraphicsDoNotMatch = 21;
    static constexpr qint16 kGraphicsOfSummary = 22;

    CorvaneReader(SettingsOpener openKey, QString pluginFolder);
    ~CorvaneReader() override;

    qint16 OpenGraphics(const QString& path) override;
    void CloseGraphics() override;

    // The text behind the last status other than 0, for the log and tests.
    const QString& GraphicsMessage() const { return m_GraphicsMessage; }
    QString GraphicsProblem() const override { return m_GraphicsMessage; }

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override;
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override;

private:
    // The graphics file is read on a thread of its own while the run file
    // is parsed; OpenGraphics takes that reading while the file is still
    // the one read.
    struct GraphicsReading;
    void ReadGraphicsAhead(const QString& graphicsPath);
    std::unique_ptr<GraphicsReading> TakeGraphicsAhead(const QString& graphicsPath);

    CorvaneGraphics m_Graphics;
    std::unique_ptr<GraphicsReading> m_Ahead;  // reads through m_Graphics
    std::future<void> m_AheadDone;
    CorvaneLocations m_Where;
    CorvaneFileKind m_Kind = CorvaneFileKind::Run;
    QString m_GraphicsMessage;
};
