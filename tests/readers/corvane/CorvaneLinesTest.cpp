/*
 * Tests the line reader against a slow and simple model of it. WalkLines drives CorvaneLines,
 * WalkDecodedWhole decodes all the bytes first and then cuts the text into lines, and both return
 * a Walk that can be compared field by field. The inputs are random files, hand-picked edge cases
 * and lines of chosen lengths. A change to the rules for lines has to be made in the model as
 * well, or the two walks part.
 */
#include "CorvaneLines.h"
#include "InputFailure.h"
#include "external/Failure.h"

#include <QStringDecoder>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What a walk of a file gives: each meaningful line, then the failure it
// ends on, if any.
struct Walk {
    // Numbers count every line of the file from 1, including the blank and comment lines that are
    // left out of the list.
    std::vector<std::pair<int, QString>> lines;
    QString failure;
};

// Lines gathered before a failure stay in the walk, so the comparison also covers what was handed
// out before the reader gave up.
Walk WalkLines(const QByteArray& bytes) {
    Walk walk;
    try {
        CorvaneLines lines(bytes, QStringLiteral("f.crv"));
        while (auto line = lines.Next())
            walk.lines.emplace_back(line->number, line->text.toString());
    } catch (const Failure& failure) {
        walk.failure = failure.Description();
    }
    return walk;
}

// The same walk over the file decoded whole, as the lines were first read.
Walk WalkDecodedWhole(const QByteArray& bytes) {
    Walk walk;
    // The Failure is built only for its description, so that it compares as text with the one
    // WalkLines catches.
    const auto fail = [&](int line, const QString& what) {
        walk.failure =
            simreaders::InputFailure(QStringLiteral("f.crv"), simreaders::LineWhere(line), what)
                .Description();
    };
    // Stateless makes a sequence cut off at the end of the input an error, where a decoder with
    // state would wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(bytes);
    if (decoder.hasError()) {
        qsizetype pos = 0;
        int number = 0;
        while (pos < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', pos);
            if (end < 0) end = bytes.size();
            ++number;
            const QByteArrayView raw(bytes.constData() + pos, end - pos);
            // A zero byte on this line or an earlier one is reported in place of the bad UTF-8, as
            // it says more plainly that the file is not text.
            if (raw.contains('\0')) {
                fail(number, QStringLiteral("binary content, expected a Corvane text file"));
                return walk;
            }
            // Each line gets a fresh decoder to find the first one that fails. Cutting at a
            // newline byte cannot split a valid character, because UTF-8 never uses that byte
            // inside a longer sequence.
            QStringDecoder line(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)QString(line(raw));
            if (line.hasError()) break;
            pos = end + 1;
        }
        fail(number, QStringLiteral("not UTF-8 text (binary content?)"));
        return walk;
    }
    // At most one byte order mark is dropped from the decoded text here. Any that follow it, or
    // that stand on later lines, stay as part of the text.
    qsizetype pos = all.startsWith(QChar(0xFEFF)) ? 1 : 0;
    int number = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0) end = all.size();
        QString text = all.mid(pos, end - pos);
        // Stepping past the newline means that a final one opens no further line: "x\n" is a
        // single line.
        pos = end + 1;
        ++number;
        // The length is taken before trimming, so blanks and a carriage return count towards it.
        // Exactly 1048576 characters still pass.
        if (text.size() > (1 << 20)) {
            fail(number, QStringLiteral("line is longer than 1 MiB"));
            return walk;
        }
        // This runs before comments are skipped, so a control character inside a comment fails the
        // file too. Carriage returns are let through here and judged after trimming.
        for (const QChar c : text) {
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\r')) continue;
            fail(number,
                 c.unicode() == 0
                     ? QStringLiteral("binary content, expected a Corvane text file")
                     : QStringLiteral("control character in a text line (binary content?)"));
            return walk;
        }
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Trimming removes carriage returns at either end, so "a\r\n" reads as "a", while the one
        // inside "a\rb" remains and is refused below.
        text = text.trimmed();
        if (text.contains(QLatin1Char('\r'))) {
            fail(number, QStringLiteral("control character in a text line (binary content?)"));
            return walk;
        }
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        walk.lines.emplace_back(number, text);
    }
    return walk;
}

// Bytes of a text file with the troubles files have: marks of byte order,
// tabs, carriage returns, comments, other scripts, and now and then a byte
// that is not UTF-8 or a control character.
QByteArray RandomFile(std::mt19937& random, int lines, bool damage) {
    static const std::vector<std::string> pieces = {"T = 300 K",
                                                    "  ",
                                                    "\t",
                                                    "\r",
                                                    "#",
                                                    "[STREAM S1]",
                                                    "\xEF\xBB\xBF",
                                                    "\xC3\xA9",
                                                    "\xE4\xB8\xAD",
                                                    "\xF0\x9F\x98\x80",
                                                    "x",
                                                    "name \xC3\xBC",
                                                    " = ",
                                                    "\n",
                                                    "\n\n"};
    // The zero byte is built with a count because a plain literal would end at it and give an
    // empty string. The others include an encoded surrogate, characters cut short and a
    // continuation byte with no start.
    static const std::vector<std::string> bad = {
        "\xC3", "\xFF", "\x01", std::string(1, '\0'), "\xED\xA0\x80", "\xE4\xB8", "\x80"};
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), fault(0, bad.size() - 1);
    // A damaged file gets a bad piece about once in 4001 draws, so a short one may come out with
    // none, and a failure tends to come after many good lines.
    std::uniform_int_distribution<int> count(0, 12), odds(0, 4000);
    QByteArray bytes;
    // About a quarter of the files start with a mark, and the second draw is independent, so a few
    // start with two.
    if (odds(random) % 4 == 0) bytes += "\xEF\xBB\xBF";
    if (odds(random) % 8 == 0) bytes += "\xEF\xBB\xBF";
    for (int line = 0; line < lines; ++line) {
        for (int n = count(random); n > 0; --n) {
            if (damage && odds(random) == 0)
                bytes += QByteArray::fromStdString(bad[fault(random)]);
            else
                bytes += QByteArray::fromStdString(pieces[piece(random)]);
        }
        bytes += '\n';
    }
    return bytes;
}

}  // namespace

TEST(CorvaneLines, GivesTheLinesAndFailuresOfTheTextDecodedWhole) {
    // The fixed seed repeats the same files from run to run with the same standard library, so the
    // file number in a message is enough to find a failing case.
    std::mt19937 random(1224);
    int failed = 0;
    for (int file = 0; file < 400; ++file) {
        const bool damage = file % 2 == 1;
        // The first four files have 120000 lines, two of them with damage allowed, and the rest
        // have 300.
        const QByteArray bytes = RandomFile(random, file < 4 ? 120000 : 300, damage);
        const Walk expected = WalkDecodedWhole(bytes);
        const Walk walked = WalkLines(bytes);
        // The failure and the number of lines are asserted first, since the loop below indexes
        // both lists by the expected size.
        ASSERT_EQ(walked.failure.toStdString(), expected.failure.toStdString()) << "file " << file;
        ASSERT_EQ(walked.lines.size(), expected.lines.size()) << "file " << file;
        for (size_t i = 0; i < expected.lines.size(); ++i) {
            ASSERT_EQ(walked.lines[i].first, expected.lines[i].first) << "file " << file;
            ASSERT_EQ(walked.lines[i].second, expected.lines[i].second) << "file " << file;
        }
        failed += expected.failure.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(failed, 100);  // the damaged files did reach the failures
}

TEST(CorvaneLines, EdgesOfTheFile) {
    // The literal before "b" is split because b would otherwise be read as another hex digit of
    // the escape. The long inputs sit about the limit: the last has a first line of exactly 1 MiB,
    // which is given, and a second that is too long.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"),
          QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFx"), QByteArray("\xEF\xBB\xBF\nx"),
          QByteArray("a\n\xEF\xBB\xBF"
                     "b"),
          QByteArray("x\n"), QByteArray("\n\n x \n"), QByteArray("a\r\nb\r\n"), QByteArray("a\rb"),
          QByteArray("x\n\xC3"), QByteArray(2 << 20, 'a'), QByteArray(1 << 20, 'a') + "\n\xC3",
          QByteArray(3 << 20, 'a').replace(1 << 20, 1, "\n")}) {
        const Walk expected = WalkDecodedWhole(bytes);
        const Walk walked = WalkLines(bytes);
        EXPECT_EQ(walked.failure.toStdString(), expected.failure.toStdString())
            << bytes.left(40).toHex().toStdString();
        EXPECT_EQ(walked.lines, expected.lines) << bytes.left(40).toHex().toStdString();
    }
}

// Plain ASCII lines are copied sixteen bytes at a time: every length about
// those steps, and every way such a line can end, reads as decoded whole.
TEST(CorvaneLines, PlainLinesOfEveryLengthAndEnding) {
    // The byte 7F passes as text because only codes below 20 hex are refused. The empty ending
    // joins the line to what follows, or leaves the file without a final newline.
    const QByteArray endings[] = {"\n",     "\r\n",       "\r",  " \n",    "\r\r\n", "\t\n",
                                  "\x01\n", "\xC3\xA9\n", "#\n", "\x7F\n", ""};
    for (const int size : {0, 1, 14, 15, 16, 17, 31, 32, 33, 47, 48, 49, 200, (1 << 20) - 34,
                           (1 << 20) - 33, (1 << 20) - 32, (1 << 20) - 1, 1 << 20, (1 << 20) + 1}) {
        QByteArray line(size, 'x');
        // Every seventh byte steps through printable ASCII. The first is a space, so each line
        // that is not empty also needs trimming at its start.
        for (int i = 0; i < size; i += 7) line[i] = char(' ' + i % 95);
        for (const QByteArray& ending : endings)
            for (const QByteArray& bytes :
                 {"first\n" + line + ending + "  next  \nlast", "first\n" + line + ending}) {
                // At a size of exactly 1 MiB the ending decides the outcome: with "\n" the line
                // passes, with "\r\n" the carriage return takes it over the limit.
                const Walk expected = WalkDecodedWhole(bytes);
                const Walk walked = WalkLines(bytes);
                ASSERT_EQ(walked.failure.toStdString(), expected.failure.toStdString())
                    << size << " " << ending.toHex().toStdString();
                ASSERT_EQ(walked.lines, expected.lines)
                    << size << " " << ending.toHex().toStdString();
            }
    }
}
