#include "ResultPack.h"

#include <gtest/gtest.h>

#include <random>

namespace {

void ExpectSame(const std::vector<SimResult>& got, const std::vector<SimResult>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const std::pair<const QString&, const QString&> texts[] = {
            {got[i].Name, want[i].Name},
            {got[i].Value, want[i].Value},
            {got[i].Unit, want[i].Unit},
            {got[i].ComponentID, want[i].ComponentID}};
        for (const auto& [a, b] : texts) {
            EXPECT_EQ(a, b) << "result " << i;
            EXPECT_EQ(a.isNull(), b.isNull()) << "result " << i << " " << b.toStdString();
        }
    }
}

}  // namespace

TEST(ResultPack, GivesBackEachObjectsResultsAsAdded) {
    simdata::ResultPack pack;
    const std::vector<SimResult> first = {{"TEMP", "313.15", "K", ""},
                                          {"PHASE", "VAPOR", QString(), QString()},
                                          {"COMPFLOW", QString(), "kmol/h", "WATER"}};
    // Null and empty texts stay what they were: the workspace may tell them apart.
    const std::vector<SimResult> second = {
        {"TEMP", QLatin1String(""), "", QString()},
        {"NOTE", QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"), QString(), QString()}};
    pack.Add(first);
    pack.Add({});
    pack.Add(second);
    ASSERT_EQ(pack.ObjectCount(), 3u);
    EXPECT_EQ(pack.ResultCount(0), 3u);
    EXPECT_EQ(pack.ResultCount(1), 0u);
    ExpectSame(pack.Results(0), first);
    EXPECT_TRUE(pack.Results(1).empty());
    ExpectSame(pack.Results(2), second);
    ExpectSame(pack.Results(0), first);  // read as often as asked
}

TEST(ResultPack, ManyRandomObjectsComeBackUnchanged) {
    std::mt19937 random(7);
    const auto text = [&](int maxSize) {
        const int kind = int(random() % 5);
        if (kind == 0) return QString();
        if (kind == 1) return QString(QLatin1String(""));
        QString t;
        const int size = 1 + int(random() % unsigned(maxSize));
        for (int i = 0; i < size; ++i) t += QChar(char16_t(0x20 + random() % 0x3000));
        return t;
    };
    simdata::ResultPack pack;
    std::vector<std::vector<SimResult>> objects(500);
    for (auto& results : objects) {
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            results.push_back({QStringLiteral("P%1").arg(random() % 30), text(12), text(3),
                               random() % 2 ? QString() : QStringLiteral("C%1").arg(random() % 5)});
        pack.Add(results);
    }
    ASSERT_EQ(pack.ObjectCount(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) ExpectSame(pack.Results(i), objects[i]);
}
