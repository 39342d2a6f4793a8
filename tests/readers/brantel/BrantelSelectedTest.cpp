#include "BrantelTestSupport.h"

#include "PlantGenerator.h"
#include "brantel/BrantelWriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QTextStream>

using namespace brantel_test;

namespace {

QString Write(const TempDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.File(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text), text.size());
    return file.fileName();
}

QString Shown(const QString& text) {
    return text.isNull() ? QStringLiteral("<null>") : text;
}

// Every answer of the reader about the file's objects, or the failure of
// its open.
QString Answers(const QString& path, const Settings& settings) {
    BrantelReader reader(settings.Opener());
    QString text;
    QTextStream out(&text);
    const QString failure = FailureOf([&] {
        if (!reader.OpenResults(path, QString::fromLatin1(kKeyPath))) out << "not opened";
    });
    if (!failure.isEmpty()) return QStringLiteral("FAILURE ") + failure;
    auto dump = [&out](const QString& what, const SimObjectResults& object) {
        out << what << '\n';
        for (const SimResult& r : object.Results)
            out << ' ' << Shown(r.Name) << '|' << Shown(r.Value) << '|' << Shown(r.Unit) << '|'
                << Shown(r.ComponentID) << '\n';
    };
    const auto components = reader.ComponentIds();
    for (const QString& name : components.Items())
        dump(QStringLiteral("C ") + name, reader.GetComponent(name));
    const auto streams = reader.StreamIds();
    for (const auto& entry : streams.Items())
        dump(QStringLiteral("S ") + entry.id, reader.GetStream(entry.id));
    const auto blocks = reader.BlockIds();
    for (const auto& entry : blocks.Items())
        dump(QStringLiteral("B ") + entry.id,
             reader.GetBlock(entry.id, entry.SubID, entry.BlockType));
    return text;
}

}  // namespace

// The fast pass packs each object's results as the reader answers them,
// selected, renamed and converted as it reads; a file left to expat is
// selected and converted by the reader's pass over the whole plant. Both
// give the same answers, and the same first value that cannot be converted.
TEST(BrantelSelectedResults, FastPassAnswersAsThePassOverThePlant) {
    TempDir dir;
    PlantSize size;
    size.streams = 300;
    size.blocks = 90;
    const QByteArray good = BrantelText(GeneratePlant(size, 9));
    QByteArray declined = good;  // an instruction: the fast pass leaves it to expat
    declined.replace("<Streams>", "<Streams><?x declined?>");
    const QString goodFile = Write(dir, QStringLiteral("good.bxml"), good);
    const QString declinedFile = Write(dir, QStringLiteral("declined.bxml"), declined);
    struct Case {
        const char* name;
        QByteArray units, properties;  // empty: none
        bool fails;
    };
    const Case cases[] = {
        {"no settings", "", "", false},
        {"converted and renamed",
         "K = C 1 -273.15\nkPa = bar 0.01\nkmol/h = mol/s 0.2777777777777778\n",
         "[Stream]\nTEMP = T\nPRES\nCOMPFLOW = F\n[Block]\nDUTY\nPDROP = DP\n*\n[Component]\nTC\n",
         false},
        {"dropped kinds", "", "[Stream]\n[Block]\n", false},
        {"a value that leaves the numbers", "kW = W 1e308\nK = C 1e308\n", "", true},
        {"no component converts", "kW = W 1e308\n", "[Component]\nMW\n", true}};
    for (const Case& c : cases) {
        Settings settings;
        if (!c.units.isEmpty())
            settings.Set("Units", Write(dir, QStringLiteral("units.txt"), c.units));
        if (!c.properties.isEmpty())
            settings.Set("Properties", Write(dir, QStringLiteral("properties.txt"), c.properties));
        const QString fast = Answers(goodFile, settings);
        const QString plant = Answers(declinedFile, settings);
        EXPECT_EQ(fast.startsWith(QLatin1String("FAILURE")), c.fails)
            << c.name << ": " << fast.left(300).toStdString();
        EXPECT_EQ(QString(fast).replace(goodFile, declinedFile).toStdString(), plant.toStdString())
            << c.name;
    }
}
