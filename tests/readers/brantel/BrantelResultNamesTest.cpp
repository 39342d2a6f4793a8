#include "brantel/BrantelParser.h"

#include <gtest/gtest.h>

namespace {

// Result names, units and components are shared between the results that
// repeat them, through a table that fills up at a few thousand texts:
// every result reads back its own texts, before and after that, and texts
// that differ only in their last byte or in length stay apart.
TEST(BrantelResultNames, EveryResultKeepsItsOwnTexts) {
    constexpr int kNames = 6000;
    auto name = [](int k) { return QStringLiteral("P%1").arg(k % 2 ? k : k / 2); };
    QByteArray file =
        "<?xml version=\"1.0\"?>\n<BrantelCase version=\"1.0\">\n"
        "<Run name=\"R\"/>\n<Streams>\n<Stream id=\"S1\">\n";
    for (int k = 0; k < kNames; ++k)
        file += QStringLiteral(
                    "<Result name=\"%1\" value=\"%2\" unit=\"u%3\" component=\"C\u00e9%4\"/>\n")
                    .arg(name(k))
                    .arg(k)
                    .arg(k % 7)
                    .arg(k % 3 ? QString::number(k) : QString())
                    .toUtf8();
    file += "</Stream>\n</Streams>\n</BrantelCase>\n";
    const brantel::ParsedCase parsed =
        brantel::ParseBrantelCase(file, QStringLiteral("names.bxml"),
                                  brantel::BrantelSchema::BuiltIn(), brantel::BrantelModels());
    ASSERT_EQ(parsed.simulation.streams.size(), size_t(1));
    const std::vector<SimResult>& results = parsed.simulation.streams[0].results;
    ASSERT_EQ(results.size(), size_t(kNames));
    for (int k = 0; k < kNames; ++k) {
        const SimResult& r = results[size_t(k)];
        ASSERT_EQ(r.Name.toStdString(), name(k).toStdString()) << k;
        ASSERT_EQ(r.Value.toStdString(), QString::number(k).toStdString()) << k;
        ASSERT_EQ(r.Unit.toStdString(), QStringLiteral("u%1").arg(k % 7).toStdString()) << k;
        ASSERT_EQ(
            r.ComponentID.toStdString(),
            QStringLiteral("C\u00e9%1").arg(k % 3 ? QString::number(k) : QString()).toStdString())
            << k;
    }
}

}  // namespace
