// Feeds arbitrary bytes to the Brantel parser and the checks every reader
// runs. Bad input must end in a Failure; anything else (a crash, a
// sanitizer report, another exception) is a finding. What parses must
// also survive a round trip: the writer's text parses again and writes
// back the same text.

#include "brantel/BrantelParser.h"
#include "brantel/BrantelWriter.h"

#include "common/SimulationCheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kFile = QStringLiteral("fuzz.bxml");

const brantel::BrantelModels& Models(bool listed) {
    static const brantel::BrantelModels every;
    static const brantel::BrantelModels some = brantel::BrantelModels::Parse(
        QStringLiteral("Separator2 = DRUM2\nSeparator3 = DRUM3\nPump = CENTPUMP\nMixer\n"), kFile);
    return listed ? some : every;
}

bool ParseAndCheck(const QByteArray& data, bool listedModels, simdata::Simulation& out) {
    try {
        brantel::ParsedCase parsed = brantel::ParseBrantelCase(
            data, kFile, brantel::BrantelSchema::BuiltIn(), Models(listedModels));
        simreaders::CheckSimulation(
            parsed.simulation, kFile,
            [&parsed](simreaders::SourcePart part, size_t index, size_t item) {
                return parsed.Locate(part, index, item);
            });
        out = std::move(parsed.simulation);
        return true;
    } catch (const Failure& failure) {
        // Every failure names the file.
        if (!failure.Description().startsWith(kFile)) std::abort();
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    simdata::Simulation first;
    ParseAndCheck(input, true, first);
    if (!ParseAndCheck(input, false, first)) return 0;

    const QByteArray written = BrantelText(first, kFile);
    simdata::Simulation second;
    if (!ParseAndCheck(written, false, second)) std::abort();
    if (BrantelText(second, kFile) != written) std::abort();
    return 0;
}
