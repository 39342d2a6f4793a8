/*
 * Checks the exact text that failures turn into, from single characters up to a whole error
 * document. The lowest layer escapes characters, ErrorToXML makes one error text fit to embed, and
 * FormatXMLError wraps it in a record with the object's element, OID and name. Tables of cases pin
 * the output character by character, and later tests check that closed documents parse as XML. The
 * last test holds KelvoErrorDesc, ErrorMessageOf and ErrorToXML to one reading of the Desc
 * attribute.
 */
#include "app/ErrorDocument.h"
#include "external/Failure.h"

#include <QStringList>

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A test name from a case label: letters and digits, the rest as '_'.
std::string CaseName(const char* label) {
    // GoogleTest takes only letters, digits and underscores here, so "check off" becomes
    // "check_off". Names must also be unique within a suite, so two labels may not differ in
    // punctuation alone. The cast is needed because isalnum is undefined for negative char values.
    std::string name;
    for (const char* c = label; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct ErrorToXMLCase {
    const char* label;
    QString text;
    // When true, text that is not well-formed is reduced to its Desc or replaced by a fixed
    // element; when false, just the quoted runs are escaped.
    bool check;
    QString expected;
};

// GoogleTest finds this by argument type and prints the label where it would otherwise dump the
// struct's bytes.
void PrintTo(const ErrorToXMLCase& c, std::ostream* os) {
    *os << c.label;
}

class ErrorToXMLTable : public ::testing::TestWithParam<ErrorToXMLCase> {};

TEST_P(ErrorToXMLTable, GivesExactText) {
    const auto& c = GetParam();
    // Compared as std::string so that a mismatch prints as readable text.
    EXPECT_EQ(ErrorToXML(c.text, c.check).toStdString(), c.expected.toStdString()) << c.label;
}

// The result when the text is not well-formed and no usable Desc can be read from it.
const QString kFailedToParse =
    QStringLiteral(R"(<KelvoError Desc="Failed to parse error from server"/>)");

// In the first case the bare less-than fails the check, so Desc is read as a<b, escaped, and put
// into a new element; Src is lost. The element name matches in any letter case, but Desc must be
// spelled exactly so and must not be empty. Plain text without special characters counts as
// well-formed and passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorToXMLTable,
    ::testing::Values(
        // Check on: a bare less-than inside the quotes is not well-formed.
        ErrorToXMLCase{"salvaged", QStringLiteral(R"(<KelvoError Desc="a<b" Src="x"/>)"), true,
                       QStringLiteral(R"(<KelvoError Desc="a&lt;b"/>)")},
        ErrorToXMLCase{"salvaged, prefix in other case",
                       QStringLiteral(R"(<kelvoerror Desc="p & q's"/>)"), true,
                       QStringLiteral(R"(<KelvoError Desc="p &amp; q&apos;s"/>)")},
        ErrorToXMLCase{"not a KelvoError", QStringLiteral(R"(<Other Desc="a<b"/>)"), true,
                       kFailedToParse},
        ErrorToXMLCase{"Desc in lower case", QStringLiteral(R"(<KelvoError desc="a<b"/>)"), true,
                       kFailedToParse},
        ErrorToXMLCase{"empty Desc run", QStringLiteral(R"(<KelvoError Desc="" <)"), true,
                       kFailedToParse},
        ErrorToXMLCase{"plain text with ampersand", QStringLiteral("Disk full & gone"), true,
                       kFailedToParse},
        // Check off: only quoted runs are escaped; apostrophes outside stay.
        ErrorToXMLCase{"check off", QStringLiteral(R"(it's <KelvoError Desc="a<b"/> isn't)"), false,
                       QStringLiteral(R"(it's <KelvoError Desc="a&lt;b"/> isn't)")},
        // Check on and well-formed: the entity's ampersand is escaped again.
        ErrorToXMLCase{"double escape", QStringLiteral(R"(<KelvoError Desc="x &amp; y"/>)"), true,
                       QStringLiteral(R"(<KelvoError Desc="x &amp;amp; y"/>)")},
        ErrorToXMLCase{"plain text passes", QStringLiteral("Object locked by ANNA"), true,
                       QStringLiteral("Object locked by ANNA")},
        ErrorToXMLCase{"empty", QString(), true, QString()}),
    [](const auto& param_info) { return CaseName(param_info.param.label); });

TEST(EscapeXMLChar, EscapesTheFiveAndNothingElse) {
    EXPECT_EQ(EscapeXMLChar(QLatin1Char('<')), QStringLiteral("&lt;"));
    EXPECT_EQ(EscapeXMLChar(QLatin1Char('>')), QStringLiteral("&gt;"));
    EXPECT_EQ(EscapeXMLChar(QLatin1Char('&')), QStringLiteral("&amp;"));
    EXPECT_EQ(EscapeXMLChar(QLatin1Char('\'')), QStringLiteral("&apos;"));
    EXPECT_EQ(EscapeXMLChar(QLatin1Char('"')), QStringLiteral("&quot;"));
    // Line breaks stay raw, and a semicolon needs no escape although it ends each entity.
    for (const char c : {'\r', '\n', 'a', ' ', ';'})
        EXPECT_EQ(EscapeXMLChar(QLatin1Char(c)), QString(QLatin1Char(c)));
}

// One record to build: element names the outer tag, dbName fills the Name attributes, and errText
// is the failure's message, embedded after the fixed description.
struct FormatCase {
    const char* label;
    ErrorDocument::Flavour flavour;
    QString element;
    QString dbName;
    QString errText;
    QString expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.label;
}

class FormatXMLErrorTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatXMLErrorTable, AppendsExactRecord) {
    const auto& c = GetParam();
    ErrorDocument doc(c.flavour);
    doc.Start();
    // The empty first argument means there is no server reply, so the record is built from the
    // Failure. The OID 15 and "Write failed" are the same for all cases and recur in each expected
    // text.
    doc.FormatXMLError(QString(), Failure(c.errText), c.element, QStringLiteral("15"), c.dbName,
                       QStringLiteral("Write failed"));
    EXPECT_EQ(doc.Text().toStdString(), (ErrorDocument::OpeningText() + c.expected).toStdString())
        << c.label;
}

using F = ErrorDocument::Flavour;

// The flavour decides both the wrapping and the check. For an Association the main window leaves
// out the Att element and salvages the message, so a<b comes out as a&lt;b. The mapper keeps the
// Att and runs no check, so the text around the KelvoError survives, apostrophe included.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatXMLErrorTable,
    ::testing::Values(
        FormatCase{"name with ampersand", F::MainWindow, QStringLiteral("WriteView"),
                   QStringLiteral("P-101 A&B"), QStringLiteral("Locked"),
                   QStringLiteral(R"(<WriteView OID="15" Name="P-101 A&amp;B">)"
                                  R"(<Att Type="Object" Name="P-101 A&amp;B">)"
                                  R"(<KelvoError Desc="Write failed"/>Locked</Att></WriteView>)")},
        FormatCase{"main window: Association has no Att and its own end tag", F::MainWindow,
                   QStringLiteral("Association"), QStringLiteral("S-12"),
                   QStringLiteral(R"(<KelvoError Desc="a<b"/>)"),
                   QStringLiteral(R"(<Association OID="15" Name="S-12">)"
                                  R"(<KelvoError Desc="Write failed"/>)"
                                  R"(<KelvoError Desc="a&lt;b"/></Association>)")},
        FormatCase{"mapper: Att always, </WriteView> always, no check", F::Mapper,
                   QStringLiteral("Association"), QStringLiteral("E-201"),
                   QStringLiteral(R"(it's <KelvoError Desc="a<b"/>)"),
                   QStringLiteral(R"(<Association OID="15" Name="E-201">)"
                                  R"(<Att Type="Object" Name="E-201">)"
                                  R"(<KelvoError Desc="Write failed"/>)"
                                  R"(it's <KelvoError Desc="a&lt;b"/></Att></WriteView>)")}),
    [](const auto& param_info) { return CaseName(param_info.param.label); });

TEST(ErrorDocument, ServerRecordPassesUnchanged) {
    ErrorDocument doc;
    doc.Start();
    // The reply is deliberately cut off inside a tag: passing it on unchanged shows that it is
    // neither parsed nor repaired, and that the Failure's text is not used.
    const QString server = QStringLiteral(R"(<WriteView OID="7" Name="P-101"><Att )");
    doc.FormatXMLError(server, Failure(QStringLiteral("ignored")), QStringLiteral("WriteView"),
                       QStringLiteral("7"), QStringLiteral("P-101"), QStringLiteral("x"));
    EXPECT_EQ(doc.Text(), ErrorDocument::OpeningText() + server);
}

TEST(ErrorDocument, LifeCycle) {
    ErrorDocument doc;
    // Before Start there is no opening text either, so an unused document reads as empty.
    EXPECT_EQ(doc.Text(), QString());
    doc.Start();
    doc.AddXMLErrorText(QStringLiteral("<ReadView OID=\"1\" Name=\"Global\"/>"));
    doc.AddXMLErrorText(QStringLiteral("<ReadView OID=\"2\" Name=\"S-1\"/>"));
    doc.Close();
    EXPECT_EQ(doc.Text(), QStringLiteral("<?xml version=\"1.0\"?><Errors>"
                                         "<ReadView OID=\"1\" Name=\"Global\"/>"
                                         "<ReadView OID=\"2\" Name=\"S-1\"/></Errors>"));
    EXPECT_TRUE(IsWellFormedXML(doc.Text()));
    // Starting again drops the closed document and leaves just the opening text, whereas Reset
    // below removes that as well.
    doc.Start();
    EXPECT_EQ(doc.Text(), ErrorDocument::OpeningText());
    doc.Reset();
    EXPECT_EQ(doc.Text(), QString());
}

// Whatever the failure said, the main window's document stays readable.
TEST(ErrorDocument, BuiltRecordsKeepTheDocumentWellFormed) {
    // The first and third texts have bare markup characters and no KelvoError, so the fixed
    // element replaces them. The second is salvaged with its ampersand escaped. The fourth is
    // well-formed although it has two elements, because it is judged as a fragment and not as a
    // document with one root.
    const QStringList texts{QStringLiteral("<<<"), QStringLiteral(R"(<KelvoError Desc="&"/>)"),
                            QStringLiteral("a \"quoted < run\" & more"),
                            QStringLiteral(R"(<KelvoError Desc="x"/><KelvoError Desc="y"/>)")};
    for (const QString& text : texts) {
        ErrorDocument doc;
        doc.Start();
        // The name holds all five special characters and the description holds quotes; both land
        // in attributes, where a raw quote would end the value early.
        doc.FormatXMLError(QString(), Failure(text), QStringLiteral("WriteView"),
                           QStringLiteral("1"), QStringLiteral("<\"&'>"), QStringLiteral("\"d\""));
        doc.Close();
        EXPECT_TRUE(IsWellFormedXML(doc.Text())) << doc.Text().toStdString();
    }
}

}  // namespace

// The error dialog and the error document read Desc the same way.
TEST(KelvoErrorDesc, OneReadingForTheDialogAndTheDocument) {
    // A null second entry means that no description is found. The second row shows that the tag
    // need not be finished as long as the closing quote of Desc is there; an empty value, a
    // lower-case desc and an unclosed quote all count as none.
    const std::pair<const char*, const char*> rows[] = {
        {"<KelvoError Desc=\"Class TANK is unknown\"/>", "Class TANK is unknown"},
        {"<KELVOERROR Desc=\"a<b\"", "a<b"},
        {"<KelvoError Desc=\"\" Source=\"engine\"/>", nullptr},
        {"<KelvoError desc=\"lower\"/>", nullptr},
        {"<KelvoError Desc=\"open", nullptr},
        {"plain", nullptr},
    };
    for (auto [text, desc] : rows) {
        const QString t = QString::fromUtf8(text);
        const auto found = KelvoErrorDesc(t);
        EXPECT_EQ(found.has_value(), desc != nullptr) << text;
        // Without a description the message falls back to the whole text, so the dialog still has
        // something to show.
        EXPECT_EQ(ErrorMessageOf(t), desc ? QString::fromUtf8(desc) : t) << text;
        const QString salvaged = ErrorToXML(t, true);
        // The wrapper gives the fragment a single root, as the parser needs one. Of the rows above
        // just the second gets here: the first is well-formed, and the rest have no description.
        // Its a<b must come back as a&lt;b in a complete element with the usual letter case.
        if (desc && !IsWellFormedXML(QStringLiteral("<Tmp>") + t + QStringLiteral("</Tmp>"))) {
            EXPECT_EQ(salvaged, QStringLiteral("<KelvoError Desc=\"") +
                                    QString::fromUtf8(desc).replace(QLatin1Char('<'),
                                                                    QStringLiteral("&lt;")) +
                                    QStringLiteral("\"/>"))
                << text;
        }
    }
}
