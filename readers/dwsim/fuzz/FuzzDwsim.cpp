// Feeds arbitrary bytes to the DWSIM reader's format code: as they are (a
// zip archive or a plain document) and zipped, through the archive, the
// XML, the flowsheet and the checks every reader runs. Bad input must end
// in a Failure that names the file; anything else (a crash, a sanitizer
// report, another exception) is a finding. What parses must survive a
// round trip through the writer: written and read again, it writes the
// same document.

#include "dwsim/DwsimArchive.h"
#include "dwsim/DwsimParser.h"
#include "dwsim/DwsimWriter.h"

#include "common/SimulationCheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kFile = QStringLiteral("fuzz.dwxmz");
// Small enough that the fuzzer meets the limit, large enough for its inputs.
constexpr qint64 kLimit = 1 << 20;

bool ParseAndCheck(const QByteArray& data, simdata::Simulation& out) {
    try {
        const dwsim::DwsimDocument document = dwsim::DwsimDocumentFromBytes(data, kFile, kLimit);
        dwsim::ParsedFlowsheet parsed =
            dwsim::ParseDwsimDocument(document, kFile, dwsim::DwsimModels());
        simreaders::CheckSimulation(
            parsed.simulation, kFile,
            [&parsed](simreaders::SourcePart part, size_t index, size_t item) {
                return parsed.Locate(part, index, item);
            });
        out = std::move(parsed.simulation);
        return true;
    } catch (const Failure& failure) {
        if (!failure.Description().startsWith(kFile)) std::abort();
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    simdata::Simulation first;
    bool parsed = ParseAndCheck(input, first);
    if (!dwsim::LooksLikeZip(input)) {
        simdata::Simulation zipped;
        const bool again = ParseAndCheck(DwsimArchiveBytes(input), zipped);
        if (again != parsed) std::abort();  // zipping changes nothing
    }
    if (!parsed) return 0;

    const QByteArray written = DwsimDocumentText(first);
    simdata::Simulation second;
    if (!ParseAndCheck(written, second)) std::abort();
    if (DwsimDocumentText(second) != written) std::abort();
    return 0;
}
