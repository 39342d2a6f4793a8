// libFuzzer target: any bytes as a Units file and as a Properties file, and
// the resulting table applied to a result. Failures are fine; crashes,
// hangs and leaks are not.

#include "PropertySelection.h"
#include "UnitTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString file = QStringLiteral("fuzz.txt");
    try {
        const auto units = simreaders::UnitTable::Parse(text, file);
        SimResult result{QStringLiteral("TEMP"), QStringLiteral("40"), QStringLiteral("C"), {}};
        units.Convert(result, file, QStringLiteral("stream S1"));
    } catch (const Failure&) {
    }
    try {
        const auto properties = simreaders::PropertySelection::Parse(text, file);
        std::vector<SimResult> results{{QStringLiteral("TEMP"), QStringLiteral("1"), {}, {}},
                                       {QStringLiteral("PRES"), QStringLiteral("2"), {}, {}}};
        properties.Apply(simreaders::ObjectKind::Stream, results);
    } catch (const Failure&) {
    }
    return 0;
}
