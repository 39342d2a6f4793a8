// Feeds arbitrary bytes to the Corvane parser: a run file (fuzz_corvane_crv)
// or a summary (fuzz_corvane_sum). Failure is the expected refusal; any
// other exception, a crash or a hang is a finding.
#include "CorvaneParser.h"
#include "SimulationCheck.h"
#include "external/Failure.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CorvaneModels models = CorvaneModels::Builtin();
    static const CorvaneSchema schema = CorvaneSchema::Builtin();
#if defined(FUZZ_KIND_sum)
    constexpr auto kind = CorvaneFileKind::Summary;
#else
    constexpr auto kind = CorvaneFileKind::Run;
#endif
    // The reader's own pass selects and converts as it parses: it fails
    // where the plain parse fails, and packs one list per object.
    static const auto properties = simreaders::PropertySelection::Parse(
        QStringLiteral("[Stream]\nTEMP = T\nCOMPFLOW\n*\n[Block]\nDUTY\n"), QStringLiteral("p"));
    static const auto units = simreaders::UnitTable::Parse(
        QStringLiteral("C = K 1 273.15\nbar = kPa 1e300\n"), QStringLiteral("u"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString parsed, selected;
    try {
        const auto sim = ParseCorvane(bytes, QStringLiteral("fuzz"), kind, models, schema);
        if (sim.sheets.isEmpty() || sim.sheets.front() != QLatin1String("Main")) std::abort();
        // What the reader checks next must hold or fail cleanly as well.
        simreaders::CheckSimulation(sim, QStringLiteral("fuzz"));
    } catch (const Failure& failure) {
        if (!failure.Description().startsWith(QLatin1String("fuzz"))) std::abort();
        parsed = failure.Description();
    }
    try {
        const CorvaneReading reading = ReadCorvaneSelected(bytes, QStringLiteral("fuzz"), kind,
                                                           models, schema, properties, units);
        const simdata::Simulation& sim = reading.simulation;
        if (reading.results.streams.ObjectCount() != sim.streams.size() ||
            reading.results.blocks.ObjectCount() != sim.blocks.size() ||
            reading.results.components.ObjectCount() != sim.components.size())
            std::abort();
        simreaders::CheckSimulation(sim, QStringLiteral("fuzz"));
    } catch (const Failure& failure) {
        selected = failure.Description();
    }
    if (parsed != selected) std::abort();
    return 0;
}
