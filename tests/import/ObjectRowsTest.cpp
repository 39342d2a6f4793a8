// The rows an import hands to WriteView, built straight from each object's
// results, against those of the attribute list they replace: the same rows
// in the same order, the same trace, the same writes.
#include "ImportFixture.h"

#include "PlantFormats.h"
#include "PlantGenerator.h"

#include "app/ErrorDocument.h"
#include "external/ReaderRegistry.h"
#include "external/WorkspaceRecords.h"
#include "import/ImportPipelineAttributes.h"
#include "import/ImportPipelineRows.h"
#include "import/ImportPipelineWrite.h"
#include "support/TempDir.h"

#include <QFile>

#include <random>

namespace {

using ImportPipeline::ComponentObjects;

// Holds two ways of turning simulation results into attribute rows to the same outcome: the
// attribute list, which supplies the expected values, and ObjectRowBuilder, which builds rows
// directly. Dump turns rows into text that can be compared, with null and empty kept apart. The
// comparison widens step by step, from random results and one traced example to single writes with
// their edge cases and then to generated plants read from real files. The last test leaves the
// list aside and checks the error document built up over thousands of writes.
QString Marked(const QString& text) {
    return text.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + text + QLatin1Char('"');
}

// Null and empty texts told apart: the workspace may store them apart.
QStringList Dump(const std::vector<AttributeRow>& rows) {
    QStringList out;
    // A row TEMP with value 300 and a null Extra comes out as "TEMP"="300" <null>.
    for (const AttributeRow& row : rows)
        out << Marked(row.Name) + QLatin1Char('=') + Marked(row.Value) + QLatin1Char(' ') +
                   Marked(row.Extra);
    return out;
}

// The rows as the attribute list gave them.
std::vector<AttributeRow> ListRows(const std::vector<SimResult>& results,
                                   const ComponentObjects& components, const QString& refName) {
    QStringList list;
    ImportPipeline::AddResultAttributes(results, components, list);
    // RefName goes in after the results, so it is the last row; the builder has to keep that
    // place.
    ImportPipeline::AddAttribute(list, QStringLiteral("RefName"), refName);
    return ImportPipeline::AttributeTable(list);
}

DbObjectPtr Component(const QString& name, int position) {
    auto object = std::make_shared<CDbObject>();
    object->setDatabaseName(name);
    // This position is the number in the row name: a COMPNAME result of a component at 3 becomes
    // COMPNAME(3).
    object->setDbIndex(position);
    return object;
}

// Results of every kind the rows treat apart: component results of known,
// unknown and differently cased components, "Name" attributes with quoted
// values, unit "!DbName", null and empty texts; names and components shared
// as a reader shares them, fresh for every result, or literal; more pairs of
// texts than the builder remembers at once.
class RandomResults {
public:
    RandomResults() {
        const char* names[] = {"TEMP",   "COMPFLOW", "COMPNAME",  "CompName", "Name",
                               "DbName", "PHASE",    "x\"Name\"", "MOLEFRAC"};
        for (const char* name : names) m_Names << QString::fromUtf8(name);
        // One null and one empty name, which Dump shows differently.
        m_Names << QString() << QString(QLatin1String(""));
        // Enough distinct names to push earlier texts out of the builder's memory and have them
        // come back later.
        for (int i = 0; i < 1500; ++i) m_Names << QStringLiteral("P%1").arg(i);
        // Most ids differ from the known components only in case, the accented pair beyond ASCII
        // too; ARGON is unknown in any spelling.
        const char* ids[] = {"WATER", "water", "Methane",       "METHANE",       "co2",
                             "CO2",   "ARGON", "\xC3\x89THANE", "\xC3\xA9thane", "N2 \"gas\""};
        for (const char* id : ids) m_Ids << QString::fromUtf8(id);
        const char* values[] = {"300",   "1.5e-3", "VAPOR",          "Pump \"A&B\" <x>",
                                "\"<\"", "a\"b",   "\xE2\x82\xAC 12"};
        for (const char* value : values) m_Values << QString::fromUtf8(value);
        m_Values << QString() << QString(QLatin1String(""));
        m_Units << QString() << QString(QLatin1String("")) << QStringLiteral("K")
                << QStringLiteral("!DbName") << QStringLiteral("!dbname");
    }

    // Known under their own spelling; positions are not their order.
    ComponentObjects Components() const {
        ComponentObjects components;
        const char* names[] = {"WATER", "Methane", "CO2", "\xC3\x89THANE", "N2 \"gas\""};
        // The five components get positions 3, 7, 11, 15 and 19, so a builder that used the order
        // of adding in place of the stored index would give different row names.
        int position = 3;
        for (const char* name : names) {
            components.Add(Component(QString::fromUtf8(name), position), QString::fromUtf8(name));
            position += 4;
        }
        return components;
    }

    std::vector<SimResult> Object() {
        // Between 0 and 59 results; with none, RefName is the only row.
        std::vector<SimResult> results(Below(60));
        for (SimResult& result : results) {
            result.Name = Text(m_Names);
            result.Value = Below(4) == 0 ? Text(m_Values) : QString::number(Below(100000));
            result.Unit = Text(m_Units);
            // About a third of the results keep the null ComponentID they start with. The next
            // line then gives one in twelve an empty id, which is not null, whatever was set here.
            if (Below(3) != 0) result.ComponentID = Text(m_Ids);
            if (Below(12) == 0) result.ComponentID = QString(QLatin1String(""));
        }
        return results;
    }
    QString RefName() { return Text(m_Values); }

private:
    // n must be above zero. The engine's raw numbers are fixed by the C++ standard, whereas the
    // results of the standard distributions may differ between libraries.
    int Below(int n) { return int(m_Random() % unsigned(n)); }
    QString Text(const QStringList& pool) {
        const QString& shared = pool[Below(int(pool.size()))];
        switch (Below(6)) {
            case 0:  // a text of its own, at a place of its own
                // The copy has a buffer at a new address, so a lookup that goes by address alone
                // would miss it. Without the null check a null text would come back as an empty
                // one.
                return shared.isNull() ? QString() : QString(shared.constData(), shared.size());
            case 1:
                // Happens for one draw in six whatever the pool, so COMPFLOW also turns up as a
                // value, a unit or a component id.
                return QStringLiteral("COMPFLOW");
            default:
                return shared;
        }
    }

    // The fixed seed makes the object number in a failure message point to the same object on the
    // next run.
    std::mt19937 m_Random{2026};
    QStringList m_Names, m_Ids, m_Values, m_Units;
};

TEST(ObjectRows, RandomResultsGiveTheRowsOfTheAttributeList) {
    RandomResults random;
    const ComponentObjects components = random.Components();
    // One builder serves all the objects, so what it remembers from one object is put to the test
    // by the next.
    ImportPipeline::ObjectRowBuilder builder(components);
    for (int object = 0; object < 4000; ++object) {
        std::vector<SimResult> results = random.Object();
        const QString refName = random.RefName();
        // The list path has to come first: it only reads the results, while Rows below takes them
        // over by move.
        const QStringList expected = Dump(ListRows(results, components, refName));
        const QStringList rows = Dump(builder.Rows(std::move(results), refName));
        ASSERT_EQ(rows, expected) << "object " << object;
    }
}

TEST(ObjectRows, ComponentResultsTakeThePositionAndNameOfTheComponent) {
    ComponentObjects components;
    components.Add(Component(QStringLiteral("ETHANE"), 3), QStringLiteral("ETHANE"));
    ImportPipeline::ObjectRowBuilder builder(components);
    // Name and id are kept in variables so that both passes hand over the same string buffers.
    const QString name = QStringLiteral("COMPNAME");
    const QString id = QStringLiteral("ethane");
    // The same texts twice: the second time from what the builder remembers.
    for (int pass = 0; pass < 2; ++pass) {
        const auto rows =
            Dump(builder.Rows({Result(QStringLiteral("TEMP"), QStringLiteral("300")),
                               Result(name, QStringLiteral("x"), QStringLiteral("!DbName"), id),
                               Result(name, QStringLiteral("2"), QString(), QStringLiteral("CO2"))},
                              QStringLiteral("F \"1&2\"")));
        // The id "ethane" finds ETHANE despite its case, giving the index 3, and the unit
        // "!DbName" replaces the value x with the component's database name. The CO2 result
        // belongs to no known component and leaves no row. In RefName the ampersand is escaped and
        // the quotes stay as they are.
        EXPECT_EQ(rows, QStringList({"\"TEMP\"=\"300\" <null>", "\"COMPNAME(3)\"=\"ETHANE\" <null>",
                                     "\"RefName\"=\"F \"1&amp;2\"\" <null>"}))
            << "pass " << pass;
    }
}

// The edges of a write: nothing to write, only the DbName of a new object,
// no name, a trace that cannot be written, a write the workspace refuses.
// Each answers, writes, traces and records the same from rows as from the
// list of the same pairs.
class ObjectWriteEdges : public ImportFixture {
protected:
    struct Outcome {
        qint32 oid = 0;
        QStringList writes;
        QStringList trace;
        QString errors;
    };
    // Writes one object by either path under the same conditions and gathers all that the two are
    // compared on. Each call clears the earlier writes and starts a new error document, so that
    // nothing carries over from the call before.
    Outcome Write(bool fromRows, qint32 oid, const std::vector<SimResult>& results,
                  const QString& name, int echo) {
        ws.writes.clear();
        main->ErrorXML().Start();
        QString path;
        if (echo == 1) path = EnableEcho();
        if (echo == 2) session.setEchoFileEnabled(true);  // on, but no file open
        const ComponentObjects components;
        Outcome outcome;
        if (fromRows) {
            ImportPipeline::ObjectRowBuilder builder(components);
            std::vector<AttributeRow> rows;
            // With no results the rows stay empty, without even a RefName, just as the list does
            // in the other branch; a RefName row would give the write something to do.
            if (!results.empty()) rows = builder.Rows(std::vector<SimResult>(results), name);
            outcome.oid = ImportPipeline::WriteObjectRows(
                session, oid, QStringLiteral("Brantel"), QStringLiteral("Stream"),
                QStringLiteral("Stream"), 7, std::move(rows), name);
        } else {
            QStringList list;
            if (!results.empty()) {
                ImportPipeline::AddResultAttributes(results, components, list);
                ImportPipeline::AddAttribute(list, QStringLiteral("RefName"), name);
            }
            outcome.oid = ImportPipeline::WriteObjectResults(
                session, oid, QStringLiteral("Brantel"), QStringLiteral("Stream"),
                QStringLiteral("Stream"), 7, list, name);
        }
        // The file is closed before EchoLines reads it below, so that the whole trace is there.
        if (echo == 1) session.CloseEchoFile();
        session.setEchoFileEnabled(false);
        for (const FakeWorkspace::Write& write : ws.writes)
            outcome.writes << QString::number(write.oidGiven) + Dump(write.rows).join(u'|');
        if (!path.isEmpty()) outcome.trace = EchoLines(path);
        // Read before Reset clears the document.
        outcome.errors = main->ErrorXML().Text();
        main->ErrorXML().Reset();
        return outcome;
    }
};

TEST_F(ObjectWriteEdges, RowsAnswerWriteTraceAndRecordAsTheList) {
    const std::vector<SimResult> some = {Result(QStringLiteral("TEMP"), QStringLiteral("300")),
                                         Result(QStringLiteral("PHASE"), QString())};
    // The fake refuses an object that already has an id by "#" and that id, and a new one by its
    // name.
    ws.failWriteNames.insert(QStringLiteral("#9"));
    struct Case {
        const char* what;
        qint32 oid;
        bool withResults;
        const char* name;
        int echo;  // 0 off, 1 to a file, 2 on without a file
        qint32 answer;
    };
    // An id of -1 stands for a new object, which is answered with nextOid, here 100; an update is
    // answered with its own id. 0 means that no write was made. A refused write still answers with
    // its id, 9, and shows only in the error document.
    const Case cases[] = {
        {"nothing to write", 5, false, "FEED", 1, 0},
        {"only the DbName", -1, false, "FEED", 1, 100},
        {"no name", -1, true, "", 1, 100},
        {"an update", 5, true, "FEED", 1, 5},
        {"no trace to be had", 5, true, "FEED", 2, 0},
        {"the workspace refuses", 9, true, "FEED", 0, 9},
    };
    for (const Case& c : cases) {
        const std::vector<SimResult> results = c.withResults ? some : std::vector<SimResult>();
        const QString name = QString::fromLatin1(c.name);
        ws.nextOid = 100;
        const Outcome list = Write(false, c.oid, results, name, c.echo);
        // Set again because the first path has used the number up, and both are to be given the
        // same one.
        ws.nextOid = 100;
        const Outcome rows = Write(true, c.oid, results, name, c.echo);
        EXPECT_EQ(list.oid, c.answer) << c.what;
        EXPECT_EQ(rows.oid, list.oid) << c.what;
        EXPECT_EQ(rows.writes, list.writes) << c.what;
        EXPECT_EQ(rows.trace, list.trace) << c.what;
        EXPECT_EQ(rows.errors, list.errors) << c.what;
        // What the pair of paths is held to is there to be seen.
        EXPECT_EQ(list.writes.size(), c.answer > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(list.errors.contains(QLatin1String("Failed to transfer object results")),
                  c.echo == 2 || c.oid == 9)
            << c.what;
        // Makes sure that the equal traces above were not just two empty ones.
        if (c.echo == 1 && c.answer > 0) {
            EXPECT_GT(list.trace.size(), 3) << c.what;
        }
    }
}

// A generated plant read by the installed reader of each format.
class GeneratedPlantRows : public ImportFixture {
protected:
    struct ObjectRead {
        QString name, type, usage;
        std::vector<SimResult> results;
    };

    // The last return takes in whatever name is left, so a new format needs its own line here or
    // it is read as DWSIM.
    static QString ServerOf(const QString& format) {
        if (format == QLatin1String("corvane")) return QStringLiteral("CORVANE.RESULTS");
        if (format == QLatin1String("brantel")) return QStringLiteral("BRANTEL.CASE");
        if (format == QLatin1String("pellora")) return QStringLiteral("PELLORA.RESULTS");
        return QStringLiteral("DWSIM.FLOWSHEET");
    }

    // Every stream and block of the file with its results, as the import
    // reads them; components as the run data makes them, every third left
    // out as one the run does not know.
    std::vector<ObjectRead> Read(ResultsReader& source, ComponentObjects& components) {
        const ReaderList<QString> ids = source.ComponentIds();
        // Reader lists count from 1. Components 3, 6, 9 and so on are left out, and the others
        // keep their place in the file as position, so the positions have gaps.
        for (int i = 1; i <= ids.Count(); ++i)
            if (i % 3 != 0) components.Add(Component(ids.Item(i), i), ids.Item(i));
        std::vector<ObjectRead> objects;
        const ReaderList<StreamIdEntry> streams = source.StreamIds();
        for (int i = 1; i <= streams.Count(); ++i)
            objects.push_back({streams.Item(i).DisplayName, QStringLiteral("Stream"),
                               QStringLiteral("Stream"),
                               source.GetStream(streams.Item(i).id).Results});
        const ReaderList<BlockIdEntry> blocks = source.BlockIds();
        for (int i = 1; i <= blocks.Count(); ++i) {
            const BlockIdEntry& block = blocks.Item(i);
            // Streams pass the same word for type and usage, but a block brings its own type, so
            // mixing up the two would show in the writes of blocks.
            objects.push_back({block.DisplayName, block.BlockType, QStringLiteral("Block"),
                               source.GetBlock(block.id, block.SubID, block.BlockType).Results});
        }
        return objects;
    }

    QByteArray FileText(const QString& path) const {
        QFile file(path);
        // A file that cannot be opened gives an empty text; the size check on the trace catches
        // that.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(GeneratedPlantRows, EachFormatGivesTheSameWritesAndTraceAsTheAttributeList) {
    PlantSize size;
    size.streams = 3000;
    size.blocks = 900;
    size.components = 20;
    const simdata::Simulation plant = GeneratePlant(size, 41);
    ReaderRegistry registry;
    TempDir dir;
    main->ErrorXML().Start();
    for (const PlantFormat& format : PlantFormats()) {
        const QString name = QString::fromLatin1(format.name);
        const QString path = dir.File(QStringLiteral("plant.") + format.extension);
        format.write(plant, path);
        // Only the part of the name before the first hyphen picks the reader, so variants of a
        // format share one.
        const auto fileReader =
            registry.CreateReader(ServerOf(name.section(QLatin1Char('-'), 0, 0)), nullptr);
        ASSERT_TRUE(fileReader->OpenResults(path, QString())) << format.name;
        ComponentObjects components;
        const std::vector<ObjectRead> objects = Read(*fileReader, components);
        // All 3900 objects must come back from the file before the two paths are compared.
        ASSERT_EQ(objects.size(), size_t(size.streams + size.blocks)) << format.name;

        // New objects and updated ones, as an import into an existing case.
        const auto oidOf = [](size_t i) { return i % 4 == 0 ? qint32(200 + i) : qint32(-1); };
        // Writes all objects by one path with its own echo file. The loop is the same for both
        // paths, so a difference in writes or trace comes from how the rows are made.
        const auto writeAll = [&](bool fromRows) {
            ws.writes.clear();
            const QString echo = EnableEcho();
            ImportPipeline::ObjectRowBuilder builder(components);
            for (size_t i = 0; i < objects.size(); ++i) {
                const ObjectRead& object = objects[i];
                if (fromRows) {
                    // Rows gets a copy of the results, since the objects have to stay whole for
                    // the other pass.
                    ImportPipeline::WriteObjectRows(
                        session, oidOf(i), QStringLiteral("Corvane"), object.usage, object.type, 7,
                        builder.Rows(std::vector<SimResult>(object.results), object.name),
                        object.name);
                } else {
                    QStringList list;
                    ImportPipeline::AddResultAttributes(object.results, components, list);
                    ImportPipeline::AddAttribute(list, QStringLiteral("RefName"), object.name);
                    const QStringList before = list;
                    ImportPipeline::WriteObjectResults(session, oidOf(i), QStringLiteral("Corvane"),
                                                       object.usage, object.type, 7, list,
                                                       object.name);
                    EXPECT_EQ(list, before);  // the list is the caller's again
                }
            }
            session.CloseEchoFile();
            // The writes are returned as a copy, because the second pass clears the workspace's
            // log.
            return std::make_pair(ws.writes, FileText(echo));
        };
        const auto [listWrites, listTrace] = writeAll(false);
        const auto [rowWrites, rowTrace] = writeAll(true);

        ASSERT_EQ(rowWrites.size(), objects.size()) << format.name;
        ASSERT_EQ(listWrites.size(), objects.size()) << format.name;
        size_t componentRows = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const FakeWorkspace::Write& a = listWrites[i];
            const FakeWorkspace::Write& b = rowWrites[i];
            // Compares the id given and not the one answered; ids handed out to new objects are no
            // part of what the two paths have in common.
            EXPECT_EQ(std::tie(b.view, b.usage, b.appClass, b.oidGiven, b.caseOid),
                      std::tie(a.view, a.usage, a.appClass, a.oidGiven, a.caseOid));
            ASSERT_EQ(Dump(b.rows), Dump(a.rows))
                << format.name << " " << objects[i].name.toStdString();
            // Adds one for each row name that ends in a bracket, the form of component rows such
            // as COMPNAME(3).
            for (const AttributeRow& row : b.rows) componentRows += row.Name.endsWith(u')');
        }
        // The plant has component results, and leaves some out.
        EXPECT_GT(componentRows, objects.size()) << format.name;
        EXPECT_GT(listTrace.size(), 1000000) << format.name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of trace.
        EXPECT_TRUE(rowTrace == listTrace) << format.name;
        fileReader->CloseResults();
    }
}

// Thousands of writes, replies and failures of objects with long names in
// many scripts: the error document holds each server's reply as it came and
// each failure's record as FormatXMLError builds it, in order, and counts
// every KelvoError, through the mebibytes where its thread takes over.
class ImportErrorRecords : public ImportFixture {};

TEST_F(ImportErrorRecords, EachWriteLeavesItsReplyOrItsRecord) {
    // Mixes characters that XML has to escape with text outside ASCII; the emoji takes two QChars,
    // so code that cuts or counts by single units meets a pair.
    static const QString kPieces[] = {
        QStringLiteral("Str\u00f6m"),   QStringLiteral("-"),          QStringLiteral("&"),
        QStringLiteral("\""),           QStringLiteral("<"),          QStringLiteral("'"),
        QStringLiteral("\u6d41\u91cf"), QStringLiteral("\U0001F600"), QStringLiteral("B12"),
    };
    std::mt19937 random(1313);
    // Both bounds are included, hence the size less one.
    std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1), length(1, 220);
    struct Object {
        QString name;
        qint32 oid;
        bool fails;
    };
    std::vector<Object> objects;
    for (int i = 0; i < 6000; ++i) {
        // The leading number makes each name unique, so a name listed as failing hits its own
        // object and no other.
        QString name = QString::number(i) + QLatin1Char(' ');
        for (int n = length(random); n > 0; --n) name += kPieces[piece(random)];
        // Every third object is an update with an id from 5000 up, such as 5003 for object 3; the
        // others are new.
        const qint32 oid = i % 3 == 0 ? qint32(5000 + i) : -1;
        const bool fails = random() % 5 < 2;
        // The same key appears later in the expected error text, so this line and the one that
        // builds key have to agree.
        if (fails) ws.failWriteNames.insert(oid == -1 ? name : QStringLiteral("#%1").arg(oid));
        objects.push_back({name, oid, fails});
    }

    ::ErrorDocument& doc = main->ErrorXML();
    // Start comes before the first write and Close after the last, so the text compared below has
    // both its opening and its closing part.
    doc.Start();
    for (const Object& object : objects) {
        std::vector<AttributeRow> rows{{QStringLiteral("T"), QStringLiteral("1.5"), QString()},
                                       {QStringLiteral("RefName"), object.name, QString()}};
        ImportPipeline::WriteObjectRows(session, object.oid, QStringLiteral("Brantel"),
                                        QStringLiteral("Stream"), QStringLiteral("Material"), 7,
                                        std::move(rows), object.name);
    }
    doc.Close();

    // Used only to build single records; it takes in no writes of its own.
    const ::ErrorDocument plain;
    QString expected = ::ErrorDocument::OpeningText();
    int errors = 0;
    ASSERT_EQ(ws.writes.size(), objects.size());
    // Puts the expected document together in the order of the writes, so a reply or record that
    // changed places would show as a difference.
    for (size_t i = 0; i < objects.size(); ++i) {
        const Object& object = objects[i];
        if (object.fails) {
            const QString key =
                object.oid == -1 ? object.name : QStringLiteral("#%1").arg(object.oid);
            const QString record =
                plain.BuildRecord(QStringLiteral("disk full while writing ") + key,
                                  QStringLiteral("WriteView"), QString::number(object.oid),
                                  object.name, QStringLiteral("Failed to transfer object results"));
            expected += record;
            // Counted from the record's own text, so the expected total follows what the record
            // really holds.
            errors += ::ErrorDocument::CountErrorElements(record);
        } else {
            // The id is taken from the logged write, so the test need not work out which number a
            // new object was given.
            expected +=
                QStringLiteral("<WriteView OID=\"%1\" Name=\"x\"/>").arg(ws.writes[i].oidAnswered);
        }
    }
    expected += ::ErrorDocument::ClosingText();
    // 2 << 20 is 2097152 characters.
    ASSERT_GT(expected.size(), 2 << 20);  // the document's thread takes part
    EXPECT_EQ(doc.ErrorCount(), errors);
    ASSERT_TRUE(doc.Text() == expected);
    // Text leaves the content in place, so it is compared first and TakeText after it; the count
    // must stay the same once the text is taken.
    EXPECT_TRUE(doc.TakeText().ToString() == expected);
    EXPECT_EQ(doc.ErrorCount(), errors);
}

}  // namespace
