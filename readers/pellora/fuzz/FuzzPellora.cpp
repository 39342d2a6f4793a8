// libFuzzer target: any bytes as a Pellora results file. The parser and the
// common checks must answer with a Failure or a simulation, never crash,
// hang or leak.

#include "JsonLocation.h"
#include "PelloraParser.h"
#include "SimulationCheck.h"
#include "UnitTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString file = QStringLiteral("fuzz.pel");
    try {
        simdata::Simulation sim = pellora::ParsePellora(text, file);
        simreaders::CheckSimulation(sim, file,
                                    [](simreaders::SourcePart part, size_t index, size_t item) {
                                        return pellora::PelloraItemPath(int(part), index, item);
                                    });
        static const simreaders::UnitTable units =
            simreaders::UnitTable::Parse(QStringLiteral("C = K 1 273.15\nbar = kPa 100\n"), file);
        units.Apply(sim, file);
        // A good file's results come packed: converted object by object.
        if (sim.packed)
            for (const simdata::ResultPack* pack :
                 {&sim.packed->components, &sim.packed->streams, &sim.packed->blocks})
                for (size_t i = 0; i < pack->ObjectCount(); ++i) {
                    std::vector<SimResult> results = pack->Results(i);
                    units.Apply(results, QLatin1String("object "), QString::number(i), file);
                }
    } catch (const Failure&) {
    }
    // Every offset of the text must locate, whatever the text holds.
    if (size > 0)
        pellora::LocateJsonOffset(text, static_cast<qsizetype>(data[0]) * 97 % (size + 1));
    return 0;
}
