/*
 * Compares a text store built by many appends with a plain QString that received the same pieces,
 * and an error document with a string put together by hand beside it. The store is read back
 * through ToString, Mid and WriteUtf8, and the bytes of the last must equal those of
 * QString::toUtf8. RandomPiece supplies text of varying width and length from a generator with a
 * fixed seed, so a failure can be repeated. The document is driven in the order Start, records,
 * Close, Text and TakeText, the last of which empties it.
 */
#include "app/ErrorDocument.h"
#include "app/ErrorDocumentText.h"

#include <QBuffer>
#include <QString>

#include <random>

#include <gtest/gtest.h>

namespace {

// A piece of text of the kinds a report holds: ASCII markup, accented
// Latin-1 names, other scripts, pairs of surrogates and, from a text cut in
// the middle of a pair, a lone one.
QString RandomPiece(std::mt19937& random) {
    // The bmp range stops at 0xd7ff, just below the surrogates, so within this function a
    // surrogate can come only from the default branch of the switch.
    std::uniform_int_distribution<int> kind(0, 5), size(0, 3000), ascii(0x20, 0x7e),
        latin1(0xa0, 0xff), bmp(0x100, 0xd7ff), low(0xdc00, 0xdfff), high(0xd800, 0xdbff);
    const int pick = kind(random);
    // Kind 5 is plain ASCII of up to 3000 * 40 = 120000 units; the other kinds take at most 3000
    // steps.
    const int length = pick == 5 ? size(random) * 40 : size(random);  // some cross many blocks
    QString piece;
    for (int i = 0; i < length; ++i) {
        // The kind is the upper limit of the draw, so higher kinds mix in wider characters: kind 2
        // gives Latin-1 in about a third of the places, and kind 4 reaches the surrogates. Kinds
        // 0, 1 and 5 stay ASCII, since cases 0 and 1 share a branch.
        const int which =
            pick == 0 || pick == 5 ? 0 : std::uniform_int_distribution<int>(0, pick)(random);
        switch (which) {
            case 0:
            case 1:
                piece += QChar(ascii(random));
                break;
            case 2:
                piece += QChar(latin1(random));
                break;
            case 3:
                piece += QChar(char16_t(bmp(random)));
                break;
            default:
                piece += QChar(char16_t(high(random)));
                // Where i is a multiple of 3 the high half stays alone. A full pair adds two units
                // in one step, so a piece of kind 4 can end up longer than length.
                if (i % 3) piece += QChar(char16_t(low(random)));
                break;
        }
    }
    return piece;
}

}  // namespace

TEST(ErrorDocumentText, ReadsBackEveryUnitAppended) {
    std::mt19937 random(20261224);
    for (int run = 0; run < 20; ++run) {
        ErrorDocumentText text;
        QString expected;
        // Zero pieces is a possible draw, and then the run works on an empty text.
        const int pieces = std::uniform_int_distribution<int>(0, 400)(random);
        for (int i = 0; i < pieces; ++i) {
            const QString piece = RandomPiece(random);
            text.Append(piece);
            expected += piece;
            // These reads, at pieces 0, 97, 194 and so on, fall between appends, so a read that
            // disturbed the store would show in the later comparisons.
            if (i % 97 == 0) {
                ASSERT_EQ(text.ToString(), expected) << "run " << run << " piece " << i;
            }
        }
        ASSERT_EQ(text.Size(), expected.size());
        ASSERT_EQ(text.ToString(), expected) << "run " << run;
        // An empty text is skipped because the upper bound size() - 1 would be -1, below the lower
        // bound of the distribution.
        for (int i = 0; i < 20 && !expected.isEmpty(); ++i) {
            const auto start =
                std::uniform_int_distribution<qsizetype>(0, expected.size() - 1)(random);
            // Both bounds are inclusive: the length may be 0 or reach exactly to the end of the
            // text.
            const auto length =
                std::uniform_int_distribution<qsizetype>(0, expected.size() - start)(random);
            ASSERT_EQ(text.Mid(start, length), expected.mid(start, length)) << "run " << run;
        }
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        ASSERT_TRUE(text.WriteUtf8(written));
        // The random text holds lone surrogates, so the written bytes must agree with toUtf8 on
        // what becomes of those as well.
        ASSERT_EQ(written.data(), expected.toUtf8()) << "run " << run;
        // After this move text is not read again until Clear has given it a known state.
        const ErrorReportText held(std::move(text));
        const ErrorReportText copy = held;
        ASSERT_EQ(copy.ToString(), expected) << "run " << run;
        EXPECT_EQ(copy.Size(), expected.size());
        text.Clear();
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(text.ToString(), QString());
        // Emptied, it takes a new text as a fresh one.
        text.Append(QStringLiteral("<Errors>\u00e9\u4e2d"));
        EXPECT_EQ(text.ToString(), QStringLiteral("<Errors>\u00e9\u4e2d"));
    }
}

TEST(ErrorDocumentText, EmptyIsTheEmptyString) {
    ErrorDocumentText text;
    EXPECT_TRUE(text.ToString().isEmpty());
    text.Append(QString());
    EXPECT_TRUE(text.IsEmpty());
    const ErrorReportText none;
    EXPECT_TRUE(none.IsEmpty());
    // isNull is stricter than isEmpty: a report text that was never given content returns a null
    // QString, not merely one of length zero.
    EXPECT_TRUE(none.ToString().isNull());
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    EXPECT_TRUE(none.WriteUtf8(written));
    EXPECT_TRUE(written.data().isEmpty());
}

// A pair of surrogates where a written piece ends is encoded whole.
TEST(ErrorDocumentText, WritesPairsAcrossPiecesWhole) {
    // The ten lengths lie round 65536. With 65535 letters the first pair takes units 65535 and
    // 65536 and so straddles that boundary; with 65534 a pair ends just before it and the next
    // begins on it.
    for (qsizetype before = 65530; before < 65540; ++before) {
        QString expected(before, QLatin1Char('a'));
        for (int i = 0; i < 8; ++i) expected += QStringLiteral("\U0001F600");
        expected += QChar(char16_t(0xd800));  // a lone one at the very end
        ErrorDocumentText text;
        // The two appends split the text at unit 100, well inside the letters, so no pair is cut
        // by the appending itself.
        text.Append(expected.left(100));
        text.Append(expected.mid(100));
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        ASSERT_TRUE(text.WriteUtf8(written));
        EXPECT_EQ(written.data(), expected.toUtf8()) << before;
    }
}

// A large run of records, replies, warnings and failures with non-ASCII
// texts gives the text that appending each record to one string gave.
TEST(ErrorDocument, LargeRunGivesTheTextOfPlainAppends) {
    std::mt19937 random(4713);
    for (const auto flavour :
         {ErrorDocument::Flavour::MainWindow, ErrorDocument::Flavour::Mapper}) {
        ErrorDocument doc(flavour);
        doc.Start();
        QString expected = ErrorDocument::OpeningText();
        int errors = 0;
        // The four kinds take turns, so each of them comes 2000 times in the 8000 steps.
        for (int i = 0; i < 8000; ++i) {
            const QString name = QStringLiteral("Str\u00f6m-%1 \u6d41").arg(i);
            const QString oid = QString::number(i + 1000);
            switch (i % 4) {
                case 0: {  // a server's reply, passed as it is
                    // left(40) can cut a pair in half, which leaves a lone surrogate in the reply.
                    // The three values go into one arg call, because a % followed by a digit in an
                    // inserted text would be taken as a place marker by a later call.
                    const QString reply =
                        QStringLiteral(
                            "<WriteView OID=\"%1\" Name=\"%2\"><Att "
                            "Name=\"T\" Value=\"%3\"/></WriteView>")
                            .arg(oid, name, RandomPiece(random).left(40).toHtmlEscaped());
                    doc.FormatXMLError(reply, QString(), QStringLiteral("WriteView"), oid, name,
                                       QStringLiteral("Failed to transfer object results"));
                    expected += reply;
                    break;
                }
                case 1: {  // a failure with no reply
                    const QString description =
                        QStringLiteral("<KelvoError Desc=\"value \u00b0C refused & \"/>");
                    // The expected text comes from the document's own BuildRecord, so this test
                    // checks how records are joined and counted, not how one is worded. Building
                    // it first must not change what FormatXMLError then appends.
                    const QString record =
                        doc.BuildRecord(description, QStringLiteral("WriteView"), oid, name,
                                        QStringLiteral("Failed to transfer object results"));
                    doc.FormatXMLError(QString(), description, QStringLiteral("WriteView"), oid,
                                       name, QStringLiteral("Failed to transfer object results"));
                    expected += record;
                    // The error elements in the built record are counted, instead of adding one
                    // for each call. Replies and warnings add nothing to the expected count.
                    errors += ErrorDocument::CountErrorElements(record);
                    break;
                }
                case 2: {  // a warning added as text
                    const QString warning = QStringLiteral("<Warning Text=\"%1\"/>")
                                                .arg(RandomPiece(random).left(200).toHtmlEscaped());
                    doc.AddXMLErrorText(warning);
                    expected += warning;
                    break;
                }
                default: {
                    // The description goes in unescaped and can be empty, since RandomPiece may
                    // return a text of length 0.
                    const QString description = RandomPiece(random).left(60);
                    const QString record =
                        doc.BuildRecord(description, QStringLiteral("Connectivity"), oid, name,
                                        QStringLiteral("Failed to connect"));
                    doc.FormatXMLError(QString(), description, QStringLiteral("Connectivity"), oid,
                                       name, QStringLiteral("Failed to connect"));
                    expected += record;
                    errors += ErrorDocument::CountErrorElements(record);
                    break;
                }
            }
        }
        doc.Close();
        expected += ErrorDocument::ClosingText();
        ASSERT_EQ(doc.Text(), expected);
        EXPECT_EQ(doc.ErrorCount(), errors);
        // TakeText has to come after the check of Text, since it hands the content over and leaves
        // the document's text empty.
        EXPECT_EQ(doc.TakeText().ToString(), expected);
        EXPECT_EQ(doc.ErrorCount(), errors);  // the count stays for the report
        EXPECT_EQ(doc.Text(), QString());
    }
}

// Mebibytes of text, most of it in blocks kept compressed, read back whole,
// in pieces that start and end anywhere, and written out.
TEST(ErrorDocumentText, ReadsBackTextsOfManyMebibytes) {
    std::mt19937 random(99);
    ErrorDocumentText text;
    QString expected;
    // The limit is 9437184 UTF-16 units, about 18 MiB as a QString; the last piece can take the
    // size past it.
    while (expected.size() < 9 * (1 << 20)) {
        const QString piece = RandomPiece(random);
        text.Append(piece);
        expected += piece;
    }
    ASSERT_EQ(text.ToString(), expected);
    for (int i = 0; i < 200; ++i) {
        const auto start = std::uniform_int_distribution<qsizetype>(0, expected.size() - 1)(random);
        // Reads are capped at 3 << 20 = 3145728 units, which limits the cost of 200 of them while
        // one can still span up to a third of the text.
        const auto length = std::uniform_int_distribution<qsizetype>(
            0, std::min<qsizetype>(expected.size() - start, 3 << 20))(random);
        ASSERT_EQ(text.Mid(start, length), expected.mid(start, length)) << start << " " << length;
    }
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    ASSERT_TRUE(text.WriteUtf8(written));
    EXPECT_EQ(written.data(), expected.toUtf8());
}
