/*
 * Sends WriteView calls through the fixture's data and connection objects, then checks the XML
 * reply, the rows left in the database and, for calls that fail, the error text. A test typically
 * looks up a case oid, writes through WriteSim or data->WriteView, and reads stored values back
 * with Result or Db(). Oid -1 asks for a new object, while the oid of an existing object updates
 * it. Two randomized tests go further: one compares a create with an update given the same rows,
 * the other rebuilds the expected reply from the catalog.
 */
#include "EngineFixture.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/ReplyXml.h"

#include <QDomDocument>
#include <QLocale>

#include <random>

namespace {

// A gtest ASSERT needs a function returning void, so malformed XML is only recorded here and the
// caller goes on with whatever root the document has, possibly a null element.
QDomElement ParseReply(const QString& reply) {
    QDomDocument doc;
    const auto parsed = doc.setContent(reply);
    EXPECT_TRUE(bool(parsed)) << reply.toStdString();
    return doc.documentElement();
}

// Looks at direct children only and returns the first match, so a repeated name hides its later
// elements. With no match the element is null, and its attribute() and text() read as empty.
QDomElement AttNamed(const QDomElement& view, const QString& name) {
    for (auto att = view.firstChildElement("Att"); !att.isNull();
         att = att.nextSiblingElement("Att"))
        if (att.attribute("Name") == name) return att;
    return {};
}

TEST_F(EngineTest, WriteViewCreatesAnObjectOfTheApplicationsClassAndStoresItsResults) {
    const qint32 design = CaseOid("Design");
    QString reply;
    const qint32 oid = WriteSim("Block", "DRUM3", "V-100",
                                {{"DUTY", "125.5", ""}, {"RefName", "V-100", ""}}, design, &reply);
    // Oid 1 is the object the RunData tests below write to, so a newly created object must get a
    // higher one.
    ASSERT_GT(oid, 1);
    const auto row = Db().Row(
        "SELECT class_name, name, application, ref_name, usage FROM objects"
        " WHERE oid = ?",
        {oid});
    ASSERT_TRUE(row);
    // DRUM3 is the application's name for the class; the object is stored under the class it maps
    // to.
    EXPECT_EQ((*row)[0].toString(), "Sim Flash Drum");
    EXPECT_EQ((*row)[1].toString(), "V-100");
    EXPECT_EQ((*row)[2].toString(), "Corvane");
    EXPECT_EQ((*row)[3].toString(), "V-100");
    EXPECT_EQ(Result(oid, design, "DUTY"), "125.5");
    // Results are kept per case: the value written for Design must not show up under Rating.
    EXPECT_EQ(Result(oid, CaseOid("Rating"), "DUTY"), std::nullopt);

    const QDomElement view = ParseReply(reply);
    EXPECT_EQ(view.tagName(), "WriteView");
    EXPECT_EQ(view.attribute("OID"), QString::number(oid));
    EXPECT_EQ(view.attribute("Name"), "V-100");
    // Two rows were passed but three elements come back, because WriteSim adds a DbName row of its
    // own when it creates an object.
    EXPECT_EQ(view.elementsByTagName("Att").count(), 3);
    EXPECT_EQ(AttNamed(view, "DUTY").attribute("Type"), "Real");
    EXPECT_EQ(AttNamed(view, "DUTY").text(), "125.5");
    EXPECT_EQ(view.elementsByTagName("KelvoError").count(), 0);
    ExpectClean();
}

TEST_F(EngineTest, UnknownApplicationClassFallsBackToTheGenericClassOfItsUsage) {
    const qint32 design = CaseOid("Design");
    const qint32 block = WriteSim("Block", "NOSUCHMODEL", "B9", {{"DUTY", "1", ""}}, design);
    // The nullptr and -1 are spelled out only to reach the last argument, the application. Here
    // the application is the unknown part, whereas the block above has an unknown class name.
    const qint32 stream =
        WriteSim("Stream", "Stream", "S9", {{"TEMP", "300", ""}}, design, nullptr, -1, "Unheard");
    EXPECT_EQ(Db().Scalar("SELECT class_name FROM objects WHERE oid = ?", {block}).toString(),
              "Simulation Block");
    EXPECT_EQ(Db().Scalar("SELECT class_name FROM objects WHERE oid = ?", {stream}).toString(),
              "Simulation Stream");
}

// One value offered to one attribute, with the expected verdict. The verdict also goes into the
// generated test's name.
struct TypeCase {
    const char* attribute;
    const char* value;
    bool accepted;
};

// Both bases are needed: EngineTest supplies data, connection and the lookups, and
// WithParamInterface supplies GetParam.
class WriteViewTypes : public EngineTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(WriteViewTypes, ValuesAreCheckedAgainstTheAttributeType) {
    const TypeCase& c = GetParam();
    const qint32 design = CaseOid("Rating");  // the seed gives V-100 no Rating values
    const qint32 oid = ObjectOid("V-100");    // class Vessel
    QString reply;
    // The class argument can stay empty because the object exists, and its stored class decides
    // the attribute types.
    data->WriteView(*connection, "ObjectMapping", "Block", "", oid, design,
                    {{c.attribute, c.value, ""}}, reply);
    const QDomElement att = AttNamed(ParseReply(reply), c.attribute);
    // A refused value still gets its Att element, with the error nested inside, so a missing
    // element is a failure for both verdicts.
    ASSERT_FALSE(att.isNull()) << reply.toStdString();
    const QDomElement error = att.firstChildElement("KelvoError");
    EXPECT_EQ(error.isNull(), c.accepted) << reply.toStdString();
    if (!c.accepted) {
        EXPECT_FALSE(error.attribute("Desc").isEmpty());
    }
    // Since nothing was stored for this case beforehand, a value found now can only come from this
    // write. A refusal must leave no row.
    EXPECT_EQ(Result(oid, design, c.attribute).has_value(), c.accepted);
}

// The refused numbers include texts that a lenient parser could let through: "nan" is a valid
// floating-point spelling for many parsers, and "1,5" is a number in locales with a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Types, WriteViewTypes,
    ::testing::Values(TypeCase{"DUTY", "12.5", true}, TypeCase{"DUTY", "-1e3", true},
                      TypeCase{"DUTY", "abc", false}, TypeCase{"DUTY", "nan", false},
                      TypeCase{"DUTY", "1,5", false}, TypeCase{"ORIENTATION", "Vertical", true},
                      TypeCase{"ORIENTATION", "Diagonal", false},
                      TypeCase{"INSERVICE", "2026-11-30", true},
                      TypeCase{"INSERVICE", "2026-11-30T14:05:00", true},
                      TypeCase{"INSERVICE", "yesterday", false},
                      TypeCase{"SERVICE", "anything; at all", true}),
    [](const ::testing::TestParamInfo<TypeCase>& param) {
        // gtest wants unique names made of letters, digits and underscores, so values such as -1e3
        // stay out and the index keeps names apart: the first case becomes DUTYAccepts0 and the
        // third DUTYRefuses2.
        return param.param.attribute + std::string(param.param.accepted ? "Accepts" : "Refuses") +
               std::to_string(param.index);
    });

TEST_F(EngineTest, IntegerAndBooleanTypesRefuseOtherText) {
    const qint32 design = CaseOid("Design");
    QString reply;
    data->WriteView(*connection, "ObjectMapping", "Block", "", ObjectOid("T-100"), design,
                    {{"NSTAGES", "18.5", ""}, {"NSTAGES", "20", ""}}, reply);
    // Only 18.5 is refused. The row after it is still processed, so one bad value does not abandon
    // the rest of the call.
    EXPECT_EQ(ParseReply(reply).elementsByTagName("KelvoError").count(), 1);
    EXPECT_EQ(Result(ObjectOid("T-100"), design, "NSTAGES"), "20");
    data->WriteView(*connection, "ObjectMapping", "Block", "", ObjectOid("P-102"), design,
                    {{"SPARE", "maybe", ""}, {"SPARE", "no", ""}}, reply);
    // Still one error, though the same string held the previous reply: WriteView replaces its
    // contents rather than appending.
    EXPECT_EQ(ParseReply(reply).elementsByTagName("KelvoError").count(), 1);
    EXPECT_EQ(Result(ObjectOid("P-102"), design, "SPARE"), "no");
}

TEST_F(EngineTest, AnAttributeTheClassDoesNotDefineIsStoredAsTextWithAWarning) {
    const qint32 design = CaseOid("Design");
    QString reply;
    const qint32 oid = WriteSim("Stream", "Stream", "S1", {{"COLOUR", "blue", ""}}, design, &reply);
    const QDomElement att = AttNamed(ParseReply(reply), "COLOUR");
    EXPECT_EQ(att.attribute("Type"), "String");
    // A warning differs from an error in its effect: the value is kept, as the next check shows.
    EXPECT_FALSE(att.firstChildElement("KelvoWarning").attribute("Desc").isEmpty());
    EXPECT_EQ(Result(oid, design, "COLOUR"), "blue");
}

TEST_F(EngineTest, ComponentIndexedAttributesAreStoredPerComponent) {
    const qint32 design = CaseOid("Design");
    const qint32 oid = WriteSim("Stream", "Stream", "S1",
                                {{"COMPFLOW(1)", "2.5", ""}, {"COMPFLOW(3)", "x", ""}}, design);
    // The number in brackets becomes the component index and is not part of the stored attribute
    // name, so COMPFLOW(1) is read back as COMPFLOW with index 1.
    EXPECT_EQ(Result(oid, design, "COMPFLOW", 1), "2.5");
    EXPECT_EQ(Result(oid, design, "COMPFLOW", 3), std::nullopt);  // refused: not a number
}

TEST_F(EngineTest, UpdatingKeepsOtherValuesAndAnEmptyValueRemovesOne) {
    const qint32 design = CaseOid("Design");
    const qint32 oid =
        WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}, {"PRES", "101", ""}}, design);
    QString reply;
    EXPECT_EQ(data->WriteView(*connection, "Corvane", "Stream", "Stream", oid, design,
                              {{"TEMP", "310", ""}, {"PRES", "", ""}}, reply),
              oid);
    EXPECT_EQ(Result(oid, design, "TEMP"), "310");
    // An empty value deletes the stored one; it must not leave a row holding empty text.
    EXPECT_EQ(Result(oid, design, "PRES"), std::nullopt);
}

TEST_F(EngineTest, ANewObjectGivenOneAttributeTwiceKeepsTheLaterValue) {
    const qint32 design = CaseOid("Design");
    // Row order decides the outcome within a single call: TEMP goes from 300 to 310, and the final
    // empty PRES cancels the 5 given earlier.
    const qint32 oid = WriteSim(
        "Stream", "Stream", "S1",
        {{"TEMP", "300", ""}, {"PRES", "5", ""}, {"TEMP", "310", ""}, {"PRES", "", ""}}, design);
    EXPECT_EQ(Result(oid, design, "TEMP"), "310");
    EXPECT_EQ(Result(oid, design, "PRES"), std::nullopt);
}

// A new object's values are collected and written together; an existing
// object's are written one by one. Random lists of values (repeated names,
// empty values, refused and undefined ones, markup and wide characters)
// must leave the same rows and the same reply either way, inside a unit too.
TEST_F(EngineTest, ANewObjectsValuesLeaveWhatTheSameValuesWrittenOneByOneLeave) {
    const qint32 design = CaseOid("Design");
    // Twelve names for up to 39 rows make repeats frequent, and certain once a list has more than
    // twelve rows. Names with quotes, brackets and wide characters exercise escaping in the Att
    // attributes.
    const QStringList names = {"TEMP",        "PRES",         "LIQDENS",     "COMPFLOW(1)",
                               "COMPFLOW(2)", "COMPFLOW(12)", "NOTE<&>",     "LIQ\u00c4",
                               "X(3)",        "X(03)",        "MOLEFRAC(2)", "\u00e9T\"'"};
    const QStringList values = {
        "1", "2.5", "", "hot", "<b>&amp;\"x\"</b>", "\u00fc\u20ac", "-3e2", "7", "a < b && c"};
    // The fixed seed makes a failing round repeatable. The standard fixes the output of mt19937
    // but not of its distributions, hence the plain remainder in pick, whose count must not be
    // zero.
    std::mt19937 random(13);
    const auto pick = [&](qsizetype count) { return random() % unsigned(count); };
    // The ORDER BY makes the two lists comparable whatever order the rows were inserted in.
    const auto rowsOf = [&](qint32 oid) {
        return Db().Rows(
            "SELECT attribute, component_index, value FROM results WHERE oid = ? AND case_oid = ?"
            " ORDER BY attribute, component_index",
            {oid, design});
    };
    // The reply without the object's own OID and name.
    const auto body = [](const QString& reply) {
        // Cuts after the first quote that is directly followed by a closing angle bracket, which
        // ends the root's start tag. This relies on the object name containing no such pair; the
        // names used here are plain letters.
        return reply.mid(reply.indexOf(QLatin1String("\">")) + 2);
    };
    for (int round = 0; round < 60; ++round) {
        // Rounds 0, 3, 6 and so on up to 57 run inside a batch, so both kinds of write are also
        // compared before their changes are committed.
        const bool unit = round % 3 == 0;
        std::vector<AttributeRow> rows;
        // The count is drawn once in the initializer, giving 0 to 39 rows. An empty list is
        // therefore tried too.
        for (int i = 0, count = int(pick(40)); i < count; ++i)
            rows.push_back(
                {names[qsizetype(pick(names.size()))], values[qsizetype(pick(values.size()))], ""});
        if (unit) connection->BeginBatch();
        QString together;
        const qint32 created = WriteSim("Stream", "Stream", "A", rows, design, &together);
        const qint32 existing = WriteSim("Stream", "Stream", "B", {}, design);
        // WriteSim supplies DbName only for a new object, so the update has to bring its own.
        // Placed last, it matches the position in the create's reply and renames B to A.
        rows.push_back({"DbName", "A", ""});
        QString oneByOne;
        WriteSim("Stream", "Stream", "A", rows, design, &oneByOne, existing);
        if (unit) connection->CommitBatch();
        ASSERT_EQ(body(together).toStdString(), body(oneByOne).toStdString()) << "round " << round;
        // The reply reads back as the rows it answers, in their order.
        const QDomElement view = ParseReply(together);
        QDomElement att = view.firstChildElement("Att");
        for (const AttributeRow& row : rows) {
            ASSERT_FALSE(att.isNull()) << "round " << round;
            EXPECT_EQ(att.attribute("Name"), row.Name);
            // Elements with a nested error or warning are left to the comparison of the two
            // replies. In a plain one the parser has undone the escaping, so its text must equal
            // the value exactly as passed, markup included.
            if (att.firstChildElement().isNull()) {
                EXPECT_EQ(att.text(), row.Value);
            }
            att = att.nextSiblingElement("Att");
        }
        EXPECT_TRUE(att.isNull());
        ASSERT_TRUE(rowsOf(created) == rowsOf(existing)) << "round " << round;
    }
    ExpectClean();
}

// The reply's elements are built from what each name needs, worked out once
// per name and class. Random writes over several classes (a name one class
// defines and another does not, components, refused values, markup, wide
// characters, more distinct names than are kept at once) must answer what
// the element built afresh from the catalog for every value answers.
TEST_F(EngineTest, ReplyElementsMatchThoseBuiltAfreshForEveryValue) {
    const qint32 design = CaseOid("Design");
    auto& db = Db();
    // Builds the expected element for one value without any memory of earlier ones. It calls the
    // same CheckAttributeValue as a reference, so what is tested is how the reply is put together;
    // the typed cases above test the verdicts.
    const auto fresh = [&](const QString& className, const QString& attribute,
                           const QString& value) {
        const quillon::AttributeName parsed = quillon::ParseAttributeName(attribute);
        // The definition is looked up by base name, so COMPFLOW(12) takes its type from COMPFLOW,
        // while the element still shows the full name. A null result means the class does not
        // define it.
        const quillon::AttributeDef* def = db.Catalog().Attribute(className, parsed.Base);
        const QString type = def ? def->Type : QStringLiteral("String");
        // An empty value removes the stored one, so there is nothing to check against the type.
        if (def && !value.isEmpty())
            if (auto problem = quillon::CheckAttributeValue(*def, value))
                return quillon::AttElement(attribute, type, quillon::KelvoError(*problem));
        QString body;
        // The warning depends on the name alone: an undefined attribute gets it even when its
        // value is empty.
        if (!def)
            body = QStringLiteral("<KelvoWarning Desc=\"%1\"/>")
                       .arg(quillon::XmlEscape(QStringLiteral("Class %1 does not define attribute "
                                                              "%2; the value is stored as text")
                                                   .arg(className, parsed.Base)));
        return quillon::AttElement(attribute, type, body + quillon::XmlEscape(value));
    };
    QStringList names = {"TEMP",      "PRES",  "LIQDENS",    "COMPFLOW(1)", "COMPFLOW(12)",
                         "NSTAGES",   "DUTY",  "DUTY(2)",    "RR",          "NOTE<&>",
                         "LIQ\u00c4", "X(03)", "\u00e9T\"'", "TEMP(0)",     "MW(3)"};
    const QStringList values = {"1",     "2.5", "",        "hot", "<b>&amp;\"x\"</b>", "-3e2",
                                "1e400", " 7 ", "1.5E-07", "12",  "\u00fc\u20ac",      "True"};
    // The NOSUCH kinds end up in the generic class of their usage, so the same names are answered
    // under classes with different definitions.
    const struct {
        const char* usage;
        const char* applicationClass;
    } kinds[] = {
        {"Stream", "Stream"}, {"Block", "TRAYCOL"}, {"Block", "NOSUCH"}, {"Stream", "NOSUCH"}};
    std::mt19937 random(29);
    const auto pick = [&](qsizetype count) { return qsizetype(random() % unsigned(count)); };
    for (int round = 0; round < 240; ++round) {
        const auto& kind = kinds[pick(4)];
        std::vector<AttributeRow> rows;
        if (round == 100) {
            // More distinct names than one class keeps.
            for (int i = 0; i < 4500; ++i) rows.push_back({"N" + QString::number(i), "1", ""});
        } else {
            for (qsizetype i = 0, count = pick(30); i < count; ++i)
                rows.push_back({names[pick(names.size())], values[pick(values.size())], ""});
        }
        // Adds R0(0), R7(3), R14(2) and so on, so unseen names keep arriving among familiar ones.
        // The rows of this round are already chosen, so a new name can first be drawn in the next
        // round.
        if (round % 7 == 0)
            names << "R" + QString::number(round) + "(" + QString::number(round % 4) + ")";
        // About one round in four writes to the previous round's object. If that round was itself
        // an update, no object has the name, ObjectOid gives -1, and the call asks for a new
        // object without a DbName row.
        const bool update = round > 0 && pick(4) == 0;
        const qint32 oid = update ? ObjectOid("O" + QString::number(round - 1)) : -1;
        if (!update) rows.push_back({"DbName", "O" + QString::number(round), ""});
        QString reply;
        const qint32 written = data->WriteView(*connection, "Corvane", kind.usage,
                                               kind.applicationClass, oid, design, rows, reply);
        // Class and name are read back after the write, because an update may pass a kind that
        // differs from the class its object was created with.
        const QString className =
            db.Scalar("SELECT class_name FROM objects WHERE oid = ?", {written}).toString();
        const QString name =
            db.Scalar("SELECT name FROM objects WHERE oid = ?", {written}).toString();
        QString body;
        // DbName names the object and is answered as a plain String without a warning, so it does
        // not go through the catalog lookup.
        for (const AttributeRow& row : rows)
            body += row.Name == "DbName"
                        ? quillon::AttElement(row.Name, "String", quillon::XmlEscape(row.Value))
                        : fresh(className, row.Name, row.Value);
        ASSERT_EQ(reply.toStdString(), quillon::WriteViewRecord(written, name, body).toStdString())
            << "round " << round;
    }
}

// What a write knows of a name comes from the catalog it was worked out
// from: a catalog loaded afresh (after a seed changed the classes) answers
// with its own definitions.
TEST_F(EngineTest, ANameIsWrittenByTheCatalogLoadedLast) {
    const qint32 design = CaseOid("Design");
    // Writes one undefined name both plainly and with a component. The text "x" is acceptable
    // while the name counts as a String, and is refused once it is Real.
    const auto replyFor = [&](const QString& name) {
        QString reply;
        WriteSim("Stream", "Stream", name, {{"ZZDENS", "1.5", ""}, {"ZZDENS(2)", "x", ""}}, design,
                 &reply);
        return reply;
    };
    const QString before = replyFor("S1");
    EXPECT_TRUE(before.contains("<Att Name=\"ZZDENS\" Type=\"String\"><KelvoWarning"))
        << before.toStdString();
    Db().Execute(
        "INSERT INTO attribute_defs (class_name, name, type, unit, enum_values)"
        " VALUES ('Simulation Stream', 'ZZDENS', 'Real', 'kg/m3', '')");
    // The definition was inserted behind the catalog's back with plain SQL, so the loaded copy has
    // to be dropped before the next write can see it.
    Db().InvalidateCatalog();
    // Uses a second object, so this reply comes from a create just like the first and differs only
    // through the catalog.
    const QString after = replyFor("S2");
    EXPECT_TRUE(after.contains("<Att Name=\"ZZDENS\" Type=\"Real\">1.5</Att>"))
        << after.toStdString();
    EXPECT_TRUE(after.contains("<Att Name=\"ZZDENS(2)\" Type=\"Real\"><KelvoError"))
        << after.toStdString();
}

TEST_F(EngineTest, AComponentPositionFarBeyondAnyListIsRefused) {
    const qint32 design = CaseOid("Design");
    QString reply;
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"RefName(1)", "WATER", ""}, {"RefName(999999999)", "X", ""}}, reply);
    // The refusal covers that row alone: WATER at position 1 is kept, and the component count
    // below stays at 1 instead of stretching to the huge position.
    EXPECT_TRUE(reply.contains("Component position 999999999")) << reply.toStdString();
    const auto components = data->GetObjects(*connection, "Corvane", "RunData", "", design, "", {});
    ASSERT_EQ(components.Count(), 1);
    EXPECT_EQ(components.Item(1).SimulatorNames.Item(1), "WATER");
    ExpectClean();
}

TEST_F(EngineTest, RunDataKeepsResultsPerCaseAndNamesItsComponents) {
    const qint32 design = CaseOid("Design");
    const qint32 rating = CaseOid("Rating");
    QString reply;
    const std::vector<AttributeRow> rows = {
        {"RunName", "DEMO-01", ""},  {"MW(1)", "18.015", ""}, {"RefName(1)", "WATER", ""},
        {"DbName(1)", "WATER", ""},  {"MW(2)", "16.043", ""}, {"RefName(2)", "METHANE", ""},
        {"DbName(2)", "Methane", ""}};
    EXPECT_EQ(data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design, rows, reply),
              1);
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, rating,
                    {{"RunName", "DEMO-02", ""}}, reply);
    EXPECT_EQ(Result(1, design, "RunName"), "DEMO-01");
    EXPECT_EQ(Result(1, rating, "RunName"), "DEMO-02");
    EXPECT_EQ(Result(1, design, "MW", 2), "16.043");

    // Components are not written as objects of their own; they are assembled from the indexed
    // attributes of object 1 for the requested case.
    const auto components = data->GetObjects(*connection, "Corvane", "RunData", "", design, "", {});
    ASSERT_EQ(components.Count(), 2);
    EXPECT_EQ(components.Item(2).Name, "Methane");
    // A component's reference name sits at its own position in SimulatorNames, counted from 1.
    // Component 2 therefore has two entries, with the first one empty.
    ASSERT_EQ(components.Item(2).SimulatorNames.Count(), 2);
    EXPECT_EQ(components.Item(2).SimulatorNames.Item(2), "METHANE");
    EXPECT_EQ(components.Item(2).SimulatorNames.Item(1), "");
    EXPECT_EQ(components.Item(2).Parent, 1);

    // An empty reference name clears it; the component stays.
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"RefName(2)", "", ""}}, reply);
    // Item(2) can still be fetched because clearing RefName(2) left DbName(2) and MW(2) in place.
    EXPECT_EQ(data->GetObjects(*connection, "Corvane", "RunData", "", design, "", {})
                  .Item(2)
                  .SimulatorNames.Item(2),
              "");
    ExpectClean();
}

TEST_F(EngineTest, WriteViewFailuresCarryAKelvoErrorDescription) {
    const qint32 design = CaseOid("Design");
    // The leftover text shows that a failing call empties the reply, so a caller cannot mistake an
    // earlier answer for this one.
    QString reply = "stale";
    const QString missingCase = FailureOf([&] {
        data->WriteView(*connection, "Corvane", "Stream", "Stream", -1, 9999, {{"DbName", "S", ""}},
                        reply);
    });
    EXPECT_TRUE(missingCase.startsWith("<KelvoError Desc=\"")) << missingCase.toStdString();
    EXPECT_TRUE(reply.isEmpty());
    const QString missingObject = FailureOf([&] {
        data->WriteView(*connection, "Corvane", "Stream", "Stream", 99999, design,
                        {{"TEMP", "1", ""}}, reply);
    });
    EXPECT_TRUE(missingObject.contains("Desc=\"Object 99999 does not exist"));
    const QString locked = FailureOf([&] {
        data->WriteView(*connection, "ObjectMapping", "Stream", "", ObjectOid("Steam Supply"),
                        design, {{"TEMP", "400", ""}}, reply);
    });
    EXPECT_TRUE(locked.contains("locked"));
    // The lock is checked before anything is stored, or the write is undone; either way no TEMP
    // may remain.
    EXPECT_EQ(Result(ObjectOid("Steam Supply"), design, "TEMP"), std::nullopt);
    // Unlike an unknown class, an unknown usage has no generic class to fall back on, so the call
    // fails and must leave no object W behind.
    const QString badUsage = FailureOf([&] {
        data->WriteView(*connection, "Corvane", "Widget", "X", -1, design, {{"DbName", "W", ""}},
                        reply);
    });
    EXPECT_TRUE(badUsage.startsWith("<KelvoError"));
    EXPECT_EQ(ObjectOid("W"), -1);
}

TEST_F(EngineTest, EveryWriteIsAudited) {
    const qint32 design = CaseOid("Design");
    const qint32 oid = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const auto row = Db().Row(
        "SELECT application, call_name, write_mode FROM audit_log WHERE"
        " oid = ? ORDER BY entry DESC",
        {oid});
    ASSERT_TRUE(row);
    // The audit names the program behind the connection, not the application passed to WriteView,
    // which is Corvane here.
    EXPECT_EQ((*row)[0].toString(), "KelvoSimImporter");
    EXPECT_EQ((*row)[1].toString(), "WriteView");
    EXPECT_EQ((*row)[2].toInt(), 1);
    // The mode is recorded with each audited write, so the next entry must carry 0 where the one
    // above carries 1. Mode 0 does not switch auditing off.
    data->SetWriteMode(0);
    EXPECT_EQ(data->WriteMode(), 0);
    QString reply;
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"TransferComplete", "now", ""}}, reply);
    EXPECT_EQ(
        Db().Scalar("SELECT write_mode FROM audit_log WHERE oid = 1 ORDER BY entry DESC").toInt(),
        0);
}

}  // namespace

namespace {

// A Date means the same on every machine: ISO 8601 only, never the
// machine's own short format.
TEST_F(EngineTest, DatesAreAcceptedInIso8601WhateverTheLocale) {
    const qint32 design = CaseOid("Design");
    const qint32 vessel = ObjectOid("V-100");
    const QString localShort =
        QLocale::system().toString(QDate(2026, 12, 24), QLocale::ShortFormat);
    struct Case {
        QString Value;
        bool Accepted;
    };
    // The refused texts fail in different ways: other field orders, an impossible month, a day
    // February lacks, and a wrong separator. A space in place of the T is accepted.
    std::vector<Case> cases = {
        {"2026-12-24", true},
        {"2026-12-24T14:05", true},
        {"2026-12-24T14:05:30", true},
        {"2026-12-24 14:05:30", true},
        {"2026-12-24T14:05:30.250Z", true},
        {"2026-12-24T14:05:30+01:00", true},
        {"12/24/26", false},
        {"24.12.2026", false},
        {"24/12/2026 14:05", false},
        {"2026-13-01", false},
        {"2026-02-30", false},
        {"2026-12-24X14:05", false},
        {"yesterday", false},
    };
    // On a machine whose short format is itself ISO, the text would be a valid date, and expecting
    // a refusal would contradict the first case.
    if (!QDate::fromString(localShort, Qt::ISODate).isValid()) cases.push_back({localShort, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        QString reply;
        data->WriteView(*connection, "", "Block", "", vessel, design, {{"INSERVICE", c.Value, ""}},
                        reply);
        EXPECT_EQ(reply.contains("<KelvoError"), !c.Accepted) << reply.toStdString();
        // An accepted date is stored exactly as typed, not reformatted. A missing result equals no
        // text, so the comparison is false for a refused one.
        EXPECT_EQ(Result(vessel, design, "INSERVICE") == c.Value, c.Accepted);
        // Removes an accepted date so that the next case starts without a value.
        if (Result(vessel, design, "INSERVICE"))
            data->WriteView(*connection, "", "Block", "", vessel, design, {{"INSERVICE", "", ""}},
                            reply);
    }
}

}  // namespace
