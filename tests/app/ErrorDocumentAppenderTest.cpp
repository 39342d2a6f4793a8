#include "app/ErrorDocument.h"
#include "app/ErrorDocumentAppender.h"
#include "app/ErrorDocumentText.h"

#include <QString>

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A text as a run appends them: records with and without KelvoError
// elements (and tags that only start like one, or a tag cut off at the
// end), Latin-1 and other scripts, pairs and lone surrogates, now and then
// one long enough to cross several blocks.
QString RandomText(std::mt19937& random) {
    static const QString kParts[] = {
        QStringLiteral("<WriteView OID=\"12\" Name=\"S-1\">"),
        QStringLiteral("<Att Name=\"T\" Value=\"1.5\"/>"),
        QStringLiteral("<KelvoError Desc=\"refused\"/>"),
        QStringLiteral("<KelvoError/>"),
        QStringLiteral("<KelvoError>x</KelvoError>"),
        QStringLiteral("<KelvoErrors/>"),
        QStringLiteral("<KelvoWarning Desc=\"\u00b0C\"/>"),
        QStringLiteral("</WriteView>"),
        QStringLiteral("Str\u00f6m \u6d41\u91cf"),
        QStringLiteral("\U0001F600"),
        QString(QChar(char16_t(0xd800))),
        QStringLiteral("<KelvoError"),
    };
    std::uniform_int_distribution<int> part(0, int(std::size(kParts)) - 1), count(0, 40),
        longOne(0, 400);
    const int parts = longOne(random) == 0 ? 60000 : count(random);
    QString text;
    for (int i = 0; i < parts; ++i) text += kParts[part(random)];
    return text;
}

// The plain document the appender must equal: each text stored where it
// is appended.
struct PlainDocument {
    ErrorDocumentText text;
    int errors = 0;
    void Append(const QString& piece) {
        text.Append(piece);
        errors += ErrorDocument::CountErrorElements(piece);
    }
};

}  // namespace

// Many mebibytes of texts give the text and count of the plain document,
// read in the middle, taken in the middle, cleared and filled again.
TEST(ErrorDocumentAppender, GivesThePlainDocumentsTextAndCount) {
    std::mt19937 random(20261224);
    ErrorDocumentAppender appender;
    for (int run = 0; run < 3; ++run) {
        PlainDocument plain;
        int appended = 0;
        while (plain.text.Size() < (run + 2) * (qsizetype(1) << 20) + 12345) {
            const QString text = RandomText(random);
            appender.Append(text);
            plain.Append(text);
            if (++appended % 500 == 0) {
                ASSERT_EQ(appender.ErrorCount(), plain.errors) << run;
                ASSERT_EQ(appender.Size(), plain.text.Size()) << run;
            }
        }
        EXPECT_TRUE(appender.Threaded());
        ASSERT_EQ(appender.ToString(), plain.text.ToString()) << run;
        ASSERT_EQ(appender.ErrorCount(), plain.errors) << run;

        // Taken in the middle: the taken text is the whole text so far, the
        // count stays and what follows starts a fresh text.
        const ErrorReportText taken(appender.Take());
        ASSERT_EQ(taken.ToString(), plain.text.ToString()) << run;
        EXPECT_EQ(appender.ToString(), QString());
        EXPECT_EQ(appender.ErrorCount(), plain.errors);
        PlainDocument after;
        after.errors = plain.errors;
        for (int i = 0; i < 6000; ++i) {
            const QString text = RandomText(random);
            appender.Append(text);
            after.Append(text);
        }
        ASSERT_EQ(appender.ToString(), after.text.ToString()) << run;
        EXPECT_EQ(appender.ErrorCount(), after.errors) << run;

        appender.Clear();
        EXPECT_EQ(appender.ToString(), QString());
        EXPECT_EQ(appender.ErrorCount(), 0);
    }
}

// A text that does not own its characters is stored as it was when it was
// appended, whatever becomes of its characters afterwards.
TEST(ErrorDocumentAppender, KeepsTextsThatBorrowTheirCharacters) {
    ErrorDocumentAppender appender;
    PlainDocument plain;
    std::vector<QChar> buffer(4096, QLatin1Char('x'));
    int round = 0;
    while (plain.text.Size() < (qsizetype(3) << 20)) {
        const QString record = QStringLiteral("<KelvoError Desc=\"%1\"/>").arg(round++);
        std::fill(buffer.begin(), buffer.end(), QChar(char16_t(u'a' + round % 26)));
        std::copy(record.begin(), record.end(), buffer.begin());
        const QString borrowed = QString::fromRawData(buffer.data(), qsizetype(buffer.size()));
        appender.Append(borrowed);
        plain.Append(QString(borrowed.data(), borrowed.size()));
    }
    std::fill(buffer.begin(), buffer.end(), QLatin1Char('!'));
    ASSERT_TRUE(appender.Threaded());
    EXPECT_EQ(appender.ToString(), plain.text.ToString());
    EXPECT_EQ(appender.ErrorCount(), plain.errors);
}

// A small document is stored where it is appended.
TEST(ErrorDocumentAppender, SmallDocumentStartsNoThread) {
    ErrorDocumentAppender appender;
    std::mt19937 random(5);
    PlainDocument plain;
    while (plain.text.Size() < 200000) {
        const QString text = RandomText(random).left(2000);
        appender.Append(text);
        plain.Append(text);
    }
    EXPECT_FALSE(appender.Threaded());
    EXPECT_EQ(appender.ToString(), plain.text.ToString());
    EXPECT_EQ(appender.ErrorCount(), plain.errors);
}

// Two imports in one document: each run's report carries its own text and
// count, whether it was stored by the thread or not.
TEST(ErrorDocument, RunsAfterOneAnotherKeepTheirOwnTexts) {
    std::mt19937 random(77);
    ErrorDocument doc;
    for (const qsizetype size : {qsizetype(3) << 20, qsizetype(5000), qsizetype(2) << 20}) {
        doc.Start();
        PlainDocument plain;
        plain.Append(ErrorDocument::OpeningText());
        while (plain.text.Size() < size) {
            const QString text = RandomText(random);
            if (text.isEmpty() || random() % 2) {
                doc.AddXMLErrorText(text);
            } else {  // a reply is appended as it is
                doc.FormatXMLError(text, QString(), QStringLiteral("WriteView"),
                                   QStringLiteral("7"), QStringLiteral("S"),
                                   QStringLiteral("Failed to transfer object results"));
            }
            plain.Append(text);
        }
        doc.Close();
        plain.Append(ErrorDocument::ClosingText());
        const int errors = doc.ErrorCount();
        EXPECT_EQ(errors, plain.errors) << size;
        ASSERT_EQ(doc.TakeText().ToString(), plain.text.ToString()) << size;
        EXPECT_EQ(doc.ErrorCount(), errors);
        doc.Reset();
        EXPECT_EQ(doc.Text(), QString());
        EXPECT_EQ(doc.ErrorCount(), 0);
    }
}
