// The reply of a write is assembled from pieces kept per name and class and
// appended without temporaries, and a plain number skips the escaping. On
// large random input (values with characters to escape, numbers in every
// form, refused values, names the class does not define) every reply must
// read exactly as the element built the plain way, character by character,
// on a new object and an existing one, inside a unit and outside.
#include "EngineFixture.h"
#include "ReferenceEscape.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ClassCatalog.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/RowGroupTexts.h"

#include <random>

namespace {

QString PlainElement(const QString& name, const QString& type, const QString& body) {
    return "<Att Name=\"" + ReferenceEscape(name) + "\" Type=\"" + ReferenceEscape(type) + "\">" +
           body + "</Att>";
}

TEST(WriteReplyText, AppendedEscapesFollowWhatIsThereAlready) {
    const std::vector<char16_t> special = {0x0,    0x9,    0xA,    0x1F,   u'<',   u'>',
                                           u'&',   u'"',   u'\'',  0xE9,   0xD800, 0xDBFF,
                                           0xDC00, 0xDFFF, 0xFFFD, 0xFFFE, 0xFFFF};
    std::mt19937 random(17);
    QString out;
    QString expected;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int i = 0, size = int(random() % 20); i < size; ++i)
            text += random() % 3 != 0 ? QChar(char16_t(u' ' + random() % 95))
                                      : QChar(special[random() % special.size()]);
        if (round % 50 == 0) {
            out.clear();
            expected.clear();
        }
        // A view into the middle of a longer text too.
        const QStringView view = round % 2 ? QStringView(text) : QStringView(text).mid(1);
        quillon::AppendXmlEscaped(out, view);
        expected += ReferenceEscape(view.toString());
        ASSERT_EQ(out, expected) << "round " << round;
        // Whole only when no character needs a closer look.
        ASSERT_EQ(quillon::XmlPlainPrefix(text) == text.size(),
                  std::none_of(text.begin(), text.end(),
                               [](QChar c) {
                                   const char16_t u = c.unicode();
                                   return u < 0x20 || QStringView(u"<>&\"'").contains(c) ||
                                          c.isSurrogate() || u >= 0xFFFE;
                               }))
            << "round " << round;
    }
}

TEST(WriteReplyText, SharedMarksAreNumberedOnceForEveryRow) {
    const auto texts = quillon::RowGroupTextsSharing(
        QStringLiteral("INSERT INTO t (a, b, c) VALUES (?, ?, ?) ON CONFLICT (a) DO NOTHING"),
        QStringLiteral("(?, ?, ?)"), 1, 3, [](int n) { return "$" + QString::number(n); });
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].isEmpty());
    EXPECT_EQ(
        texts[1],
        QStringLiteral("INSERT INTO t (a, b, c) VALUES ($1, $2, $3) ON CONFLICT (a) DO NOTHING"));
    EXPECT_EQ(texts[3], QStringLiteral("INSERT INTO t (a, b, c) VALUES ($1, $2, $3), ($1, $4, $5),"
                                       " ($1, $6, $7) ON CONFLICT (a) DO NOTHING"));
}

class WriteReplyTextTest : public EngineTest {
protected:
    // The element of one row as the plain way builds it from the catalog.
    QString Expected(const QString& className, const AttributeRow& row) {
        if (row.Name == "DbName" || row.Name == "RefName")
            return PlainElement(row.Name, "String", ReferenceEscape(row.Value));
        const quillon::AttributeName parsed = quillon::ParseAttributeName(row.Name);
        const quillon::AttributeDef* def = Db().Catalog().Attribute(className, parsed.Base);
        if (!def)
            return PlainElement(
                row.Name, "String",
                "<KelvoWarning Desc=\"" +
                    ReferenceEscape("Class " + className + " does not define attribute " +
                                    parsed.Base + "; the value is stored as text") +
                    "\"/>" + ReferenceEscape(row.Value));
        if (!row.Value.isEmpty())
            if (auto problem = quillon::CheckAttributeValue(*def, row.Value))
                return PlainElement(row.Name, def->Type,
                                    "<KelvoError Desc=\"" + ReferenceEscape(*problem) + "\"/>");
        return PlainElement(row.Name, def->Type, ReferenceEscape(row.Value));
    }
};

TEST_F(WriteReplyTextTest, RepliesReadAsTheElementsBuiltThePlainWay) {
    const qint32 design = CaseOid("Design");
    QStringList names = {"TEMP",        "PRES",        "LIQDENS", "COMPFLOW(1)", "COMPFLOW(12)",
                         "MOLEFRAC(3)", "NSTAGES",     "DUTY",    "RR",          "RefName",
                         "NOTE<&>",     "LIQ\u00c4",   "X(03)",   "\u00e9T\"'",  "TEMP(0)",
                         "MW(3)",       "Q\U0001F600", "A\tB"};
    const QStringList values = {
        // Numbers in every form, plain and not.
        "1", "-2.5", "+3", "1e5", "1E+05", "1.5e-07", "-0", ".5", "5.", " 7 ", "1e400", "1e-400",
        "12e123", "nan", "inf", "0x1A", "1,5", "0012", "-", "1e", "1.2.3", "\u0661\u0662",
        // Texts with and without markup, wide and broken characters.
        "", "hot", "True", "no", "2026-12-24", "2026-12-24T14:05", "<b>&amp;\"x\"</b>",
        "a < b && c", "it's", "\u00fc\u20ac", "\U0001F600", QString(QChar(0xD800)) + "x",
        "tab\there", "line\nfeed", QString(QChar(0x1)), "\uFFFE"};
    const struct {
        const char* usage;
        const char* applicationClass;
    } kinds[] = {
        {"Stream", "Stream"}, {"Block", "TRAYCOL"}, {"Block", "NOSUCH"}, {"Stream", "NOSUCH"}};
    std::mt19937 random(41);
    const auto pick = [&](qsizetype count) { return qsizetype(random() % unsigned(count)); };
    std::vector<qint32> written;
    for (int round = 0; round < 400; ++round) {
        const bool unit = round % 4 == 1;
        if (unit) connection->BeginBatch();
        const auto& kind = kinds[pick(4)];
        std::vector<AttributeRow> rows;
        for (qsizetype i = 0, count = pick(60); i < count; ++i)
            rows.push_back({names[pick(names.size())], values[pick(values.size())], ""});
        // Names made up per write now and then, and once more than a class keeps.
        if (round % 5 == 0) rows.push_back({"N" + QString::number(round), "1.5", ""});
        if (round == 200)
            for (int i = 0; i < 4200; ++i) rows.push_back({"M" + QString::number(i), "2", ""});
        const bool update = !written.empty() && pick(3) == 0;
        const qint32 oid = update ? written[size_t(pick(qsizetype(written.size())))] : -1;
        if (!update) rows.push_back({"DbName", "O<" + QString::number(round) + ">", ""});
        QString reply;
        qint32 result = -1;
        const QString failure = FailureOf([&] {
            result = data->WriteView(*connection, "Corvane", kind.usage, kind.applicationClass, oid,
                                     design, rows, reply);
        });
        if (unit) connection->CommitBatch();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (!update) written.push_back(result);
        const QString className =
            Db().Scalar("SELECT class_name FROM objects WHERE oid = ?", {result}).toString();
        const QString name =
            Db().Scalar("SELECT name FROM objects WHERE oid = ?", {result}).toString();
        QString expected = "<WriteView OID=\"" + QString::number(result) + "\" Name=\"" +
                           ReferenceEscape(name) + "\">";
        for (const AttributeRow& row : rows)
            if (!row.Name.isEmpty()) expected += Expected(className, row);
        expected += "</WriteView>";
        ASSERT_EQ(reply.toStdU16String(), expected.toStdU16String()) << "round " << round;
    }
    ExpectClean();
}

// A copy of more liquid-phase results than one statement takes goes in
// whole, replacing values there, whether the new object's results are taken
// from memory (right after its write, in a unit) or read back.
TEST_F(WriteReplyTextTest, ManyLiquidResultsAreCopiedWhole) {
    const qint32 design = CaseOid("Design");
    for (const bool unit : {false, true}) {
        std::vector<AttributeRow> rows;
        for (int i = 1; i <= 75; ++i) rows.push_back({QStringLiteral("LIQX(%1)").arg(i), "", ""});
        for (int i = 1; i <= 75; ++i)
            rows[size_t(i - 1)].Value = QString::number(i * 1.5) + (i % 9 == 0 ? "<" : "");
        rows.push_back({"LIQDENS", "850.5", ""});
        rows.push_back({"LIQ1X(7)", "old", ""});
        if (unit) connection->BeginBatch();
        const qint32 s = WriteSim("Stream", "Stream", unit ? "U" : "A", rows, design);
        const QString account =
            objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
        if (unit) connection->CommitBatch();
        EXPECT_TRUE(account.contains("76 liquid-phase")) << account.toStdString();
        for (int i = 1; i <= 75; ++i)
            ASSERT_EQ(Result(s, design, "LIQ1X", i), rows[size_t(i - 1)].Value) << i;
        EXPECT_EQ(Result(s, design, "LIQ1DENS"), "850.5");
        EXPECT_EQ(
            Db().Scalar("SELECT COUNT(*) FROM results WHERE oid = ? AND case_oid = ?", {s, design})
                .toInt(),
            76 * 2);
    }
    ExpectClean();
}

}  // namespace

namespace {

// A name holding a mark is copied under itself: the target name is joined,
// never filled in by arg().
TEST_F(WriteReplyTextTest, ACopiedNameHoldingAMarkKeepsIt) {
    const qint32 design = CaseOid("Design");
    const qint32 s =
        WriteSim("Stream", "Stream", "M",
                 {{"LIQ%1X(3)", "2.5", ""}, {"LIQ%2(1)", "4", ""}, {"LIQ%9", "7", ""}}, design);
    objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
    EXPECT_EQ(Result(s, design, "LIQ1%1X", 3), "2.5");
    EXPECT_EQ(Result(s, design, "LIQ1%2", 1), "4");
    EXPECT_EQ(Result(s, design, "LIQ1%9"), "7");
    ExpectClean();
}

// The account names the stream as it stands, marks in the name too.
TEST_F(WriteReplyTextTest, TheCopysAccountNamesTheStreamAsItStands) {
    const qint32 design = CaseOid("Design");
    for (const QString name : {"OIL", "50%", "P%1Q", "A%2B", "%9", "", "x%"}) {
        const qint32 s = WriteSim("Stream", "Stream", name,
                                  {{"LIQDENS", "850.5", ""}, {"LIQVISC(2)", "2.1", ""}}, design);
        const QString account =
            objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
        EXPECT_EQ(account, name + QStringLiteral(": 2 liquid-phase results copied"))
            << name.toStdString();
    }
}

}  // namespace
