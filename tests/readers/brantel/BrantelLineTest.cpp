/*
 * Checks that a parsed case names the right line for an element and for a fault, under each
 * pairing of line end and encoding listed at the bottom. CaseLines builds a long document as
 * separate lines, CaseFile joins them with the line end under test and passes the text to Encode,
 * and Parse reads the resulting bytes. StreamLine works out the expected line from the layout in
 * CaseLines, so the two must change together.
 */
#include "BrantelTestSupport.h"

#include "brantel/BrantelParser.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace brantel_test;
using simreaders::SourcePart;

namespace {

// Line numbers as an editor shows them, whatever ends the lines: a \r\n
// is one break, a lone \r or \n one each, and breaks inside comments and
// attribute values count too. The file is long, so that the places are
// far from the start.
struct LineCase {
    const char* name;
    const char* lineEnd;
    const char* encoding;  // UTF-8, ISO-8859-1, UTF-16LE or UTF-16BE
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class BrantelLineTest : public ::testing::TestWithParam<LineCase> {};

constexpr int kStreams = 3000;

// The document's lines; the stream k (from 1) starts on line StreamLine(k).
QStringList CaseLines(const char* declared, bool badLast) {
    QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(declared)),
        QStringLiteral("<BrantelCase version=\"1.0\">"),
        QStringLiteral("  <Run name=\"R\"/>"),
        QStringLiteral("  <!-- a comment"),
        QStringLiteral("  of two lines -->"),
        QStringLiteral("  <Streams>")};
    for (int k = 1; k <= kStreams; ++k) {
        // The start tag breaks inside its name attribute, so a stream takes four lines and its
        // place is the line that holds the id.
        lines << QStringLiteral("    <Stream id=\"S%1\" name=\"first").arg(k)
              << QStringLiteral("second\">");
        const QString value = badLast && k == kStreams ? QStringLiteral("x1") : QString::number(k);
        lines << QStringLiteral("      <Result name=\"T\" value=\"%1\" unit=\"C\"/>").arg(value)
              << QStringLiteral("    </Stream>");
    }
    lines << QStringLiteral("  </Streams>") << QStringLiteral("</BrantelCase>");
    return lines;
}

int StreamLine(int k) {
    return 7 + 4 * (k - 1);
}

QByteArray Encode(const QString& text, const QString& encoding) {
    if (!encoding.startsWith(QLatin1String("UTF-16")))
        return encoding == QLatin1String("UTF-8") ? text.toUtf8() : text.toLatin1();
    const bool little = encoding.endsWith(QLatin1String("LE"));
    QByteArray data(little ? "\xff\xfe" : "\xfe\xff", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        data.append(little ? low : high).append(little ? high : low);
    }
    return data;
}

QByteArray CaseFile(const LineCase& c, bool badLast) {
    const QString encoding = QString::fromLatin1(c.encoding);
    // The declaration says plain UTF-16 for either byte order; the byte order mark that Encode
    // puts in front tells which one it is.
    const QString declared =
        encoding.startsWith(QLatin1String("UTF-16")) ? QStringLiteral("UTF-16") : encoding;
    return Encode(
        CaseLines(declared.toLatin1().constData(), badLast).join(QString::fromLatin1(c.lineEnd)),
        encoding);
}

brantel::ParsedCase Parse(const QByteArray& data) {
    return brantel::ParseBrantelCase(data, QStringLiteral("case.bxml"),
                                     brantel::BrantelSchema::BuiltIn(), brantel::BrantelModels());
}

}  // namespace

TEST_P(BrantelLineTest, PlacesNameTheLineOfTheirStartTag) {
    const brantel::ParsedCase parsed = Parse(CaseFile(GetParam(), false));
    ASSERT_EQ(parsed.simulation.streams.size(), size_t(kStreams));
    // XML reads a line break in an attribute value as one space, and \r\n as a single break, so
    // the name is the same for each line end.
    EXPECT_EQ(parsed.simulation.streams[0].name.toStdString(), "first second");
    for (const int k : {1, 2, 1000, kStreams})
        EXPECT_EQ(parsed.Locate(SourcePart::Stream, size_t(k - 1), 0).toStdString(),
                  QStringLiteral("line %1, BrantelCase/Streams/Stream[%2]")
                      .arg(StreamLine(k))
                      .arg(k)
                      .toStdString());
}

TEST_P(BrantelLineTest, AFaultNamesItsLine) {
    const QString failure = FailureOf([&] { Parse(CaseFile(GetParam(), true)); });
    EXPECT_EQ(failure.toStdString(),
              QStringLiteral("case.bxml, line %1, BrantelCase/Streams/Stream[%2]/Result[1]: "
                             "attribute value is \"x1\"; expected a number")
                  .arg(StreamLine(kStreams) + 2)
                  .arg(kStreams)
                  .toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, BrantelLineTest,
    ::testing::Values(LineCase{"Lf", "\n", "UTF-8"}, LineCase{"CrLf", "\r\n", "UTF-8"},
                      LineCase{"Cr", "\r", "UTF-8"}, LineCase{"Latin1CrLf", "\r\n", "ISO-8859-1"},
                      LineCase{"Utf16LeLf", "\n", "UTF-16LE"},
                      LineCase{"Utf16BeCrLf", "\r\n", "UTF-16BE"},
                      LineCase{"Utf16LeCr", "\r", "UTF-16LE"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return param.param.name; });
