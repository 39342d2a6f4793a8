/*
 * Cuts the XML example out of the format's documentation, writes it to a temporary file and opens
 * that with the reader, so the printed example has to stay loadable and to answer as asserted.
 */
#include "BrantelTestSupport.h"

#include "support/TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace brantel_test;

// The example of the format's documentation is a file the reader opens.
TEST(BrantelDocExample, OpensAndAnswersItsSheet) {
    const QString doc = QString::fromUtf8(ReadAll(SourceFile("docs/formats/brantel.md")));
    // The lazy group ends at the first closing fence, and the dot must match line ends so that the
    // group can span lines.
    const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(doc);
    ASSERT_TRUE(match.hasMatch());
    TempDir dir;
    QFile file(dir.File(QStringLiteral("example.bxml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(match.captured(1).toUtf8());
    file.close();

    Settings settings;
    settings.UseInstalledData();
    BrantelReader reader{settings.Opener()};
    ASSERT_TRUE(reader.OpenResults(file.fileName(), QString::fromLatin1(kKeyPath)));
    EXPECT_EQ(reader.BlockIds().Item(1).BlockType, "DRUM3");
    EXPECT_EQ(reader.GetStream("S01").Results[0].Name, "TEMP");
    const auto line = reader.GetStreamGraphic("S01", "Main");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->PointCount(), 3);
    // A gap still counts as a point.
    EXPECT_FALSE(line->Points[1]);
    EXPECT_EQ(reader.GetBlockConnectivity("V-100", "1", "Main")->Ports.size(), 2u);
}
