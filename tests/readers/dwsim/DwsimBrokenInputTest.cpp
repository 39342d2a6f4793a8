// Bad input: each fault is made from the small flowsheet, opened through the
// reader, and must fail with a message naming the file, the place and what
// was wrong, leaving no file open.

#include "DwsimTestSupport.h"

#include "dwsim/DwsimArchive.h"
#include "dwsim/DwsimWriter.h"

#include "support/TempDir.h"

#include <zip.h>

#include <gtest/gtest.h>

using namespace dwsim_test;

namespace {

// A zip archive of the given members, made with libzip.
QByteArray Zip(const std::vector<std::pair<QByteArray, QByteArray>>& members) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.zip"));
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<QByteArray> keep;  // libzip reads the buffers at zip_close
    for (const auto& [name, data] : members) {
        // The pointer handed to libzip must stay valid until zip_close. When the vector grows it
        // moves the QByteArray handles but not the bytes they point to, so earlier sources stay
        // good.
        keep.push_back(data);
        // The closing 0 tells libzip not to free the buffer, which still belongs to keep.
        zip_source_t* source = zip_source_buffer(archive, keep.back().constData(),
                                                 zip_uint64_t(keep.back().size()), 0);
        zip_file_add(archive, name.constData(), source, 0);
    }
    // libzip writes the archive out here, so the file can be read back only after this call.
    zip_close(archive);
    return ReadAll(path);
}

QByteArray Tiny() {
    return ReadAll(Fixture(QStringLiteral("tiny.dwxml")));
}

// Changes the first occurrence only, so the searched text must be long enough to hit the intended
// element. The check reports a fixture that no longer holds that text, since the fault would then
// not be in the input.
QByteArray TinyWith(const char* from, const char* to) {
    QByteArray text = Tiny();
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qstrlen(from), to);
}

// The bytes come from a plain function pointer, so each input is built when its test runs and not
// while the static table is set up. The lambdas in the table convert to it because they capture
// nothing.
struct Fault {
    const char* name;
    const char* extension;
    QByteArray (*bytes)();
    const char* where;    // a piece of the place named
    const char* message;  // a piece of the message
};

// Each name becomes part of a test name, so it must be unique and free of spaces and punctuation.
// NotANumber, for example, turns the temperature 300 into "warm" and expects that word back in the
// message, together with the path of the property.
const Fault kFaults[] = {
    {"NotAZip", "dwxmz", [] { return QByteArray("PK\x03\x04 this is no archive at all"); }, "",
     "expected a zip archive holding a DWSIM document"},
    {"NoDocumentInTheZip", "dwxmz",
     [] {
         return Zip({{"readme.txt", "not the flowsheet"}});
     },
     "", "expected a DWSIM document (a member ending in .xml)"},
    {"TwoDocumentsInTheZip", "dwxmz",
     [] {
         // Both members are good documents, so only their number is wrong. The failure is expected
         // to name the second one, b.xml.
         return Zip({{"a.xml", Tiny()}, {"b.xml", Tiny()}});
     },
     "member \"b.xml\"", "expected one XML document in the archive"},
    {"MemberIsNotTheDocument", "dwxmz",
     [] {
         // Well-formed XML under a name ending in .xml, so the input gets past the member search
         // and fails on its root element.
         return Zip({{"other.xml", "<?xml version=\"1.0\"?><Spreadsheet/>"}});
     },
     "member \"other.xml\", line 1",
     "expected a DWSIM document (root element DWSIM_Simulation_Data)"},
    {"DocumentTypeDeclaration", "dwxml",
     [] {
         return TinyWith("<DWSIM_Simulation_Data>",
                         "<!DOCTYPE d [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                         "<DWSIM_Simulation_Data>");
     },
     "line 2", "a document type declaration is not accepted"},
    {"NotWellFormed", "dwxml", [] { return Tiny().left(400); }, "line", "expected XML"},
    {"StreamWithoutDrawingEntry", "dwxml",
     [] { return TinyWith("<Name>MAT-2</Name>\n      <Tag>", "<Name>MAT-9</Name>\n      <Tag>"); },
     "(SimulationObjects/SimulationObject[2])", "the stream \"MAT-2\" has no drawing entry"},
    {"ConnectorToAMissingObject", "dwxml",
     [] { return TinyWith("AttachedToObjID=\"MAT-2\"", "AttachedToObjID=\"GHOST\""); },
     "GraphicObjects/GraphicObject[3]/OutputConnectors/Connector[1]",
     "the connector names object \"GHOST\", which is not in the drawing"},
    {"NotANumber", "dwxml", [] { return TinyWith("<temperature>300<", "<temperature>warm<"); },
     "/Phases/Phase[ID=0]/Properties/temperature", "expected a number, found \"warm\""},
    {"UnitOperationWithoutTag", "dwxml", [] { return TinyWith("<Tag>JT-1</Tag>", "<Tag> </Tag>"); },
     "(GraphicObjects/GraphicObject[3])", "expected the Tag of \"VALV-1\""},
    {"TagUsedTwice", "dwxml", [] { return TinyWith("<Tag>product</Tag>", "<Tag>feed</Tag>"); },
     "line", "stream name feed is used twice"},
    {"StreamWithoutPhases", "dwxml",
     [] {
         // Renames the opening and the closing tag together, so the XML stays well formed and the
         // fault is the absent Phases. The long text around the closing tag picks out the stream
         // that stands right before the valve.
         return TinyWith("<Name>MAT-2</Name>\n      <Phases>", "<Name>MAT-2</Name>\n      <Phasen>")
             .replace(
                 "</Phases>\n    </SimulationObject>\n    <SimulationObject>\n      "
                 "<Type>DWSIM.UnitOperations.UnitOperations.Valve",
                 "</Phasen>\n    </SimulationObject>\n    <SimulationObject>\n      "
                 "<Type>DWSIM.UnitOperations.UnitOperations.Valve");
     },
     "SimulationObject[2]", "expected the stream's Phases"},
};

// GoogleTest finds this by argument type and prints the fault's name instead of the raw bytes of
// the struct.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class DwsimBrokenInput : public testing::TestWithParam<Fault> {};

TEST_P(DwsimBrokenInput, FailsNamingTheFileAndThePlace) {
    const Fault fault = GetParam();
    TempDir dir;
    const QString path = dir.File(QStringLiteral("broken.") + QLatin1String(fault.extension));
    ASSERT_TRUE(WriteAll(path, fault.bytes()));
    DwsimReader reader{SettingsOpener()};
    // FailureOf gives a null string when nothing is thrown, so a broken file that opens without
    // complaint fails the startsWith check below.
    const QString message = FailureOf([&] { reader.OpenResults(path, QString()); });
    EXPECT_TRUE(message.startsWith(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(fault.where))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(fault.message))) << message.toStdString();
    EXPECT_FALSE(reader.IsOpen());
}

// The fault's name ends the test name, as in
// Faults/DwsimBrokenInput.FailsNamingTheFileAndThePlace/NotAZip, so one fault can be run alone
// with a filter.
INSTANTIATE_TEST_SUITE_P(Faults, DwsimBrokenInput, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& param) {
                             return std::string(param.param.name);
                         });

// The document plus 4194304 spaces must zip to less than 65536 bytes, which a check on the
// compressed size would let through. With a limit of 1048576 bytes it is refused, and the message
// gives the full inflated size. The same bytes read whole under a limit of 8388608, so the limit
// alone caused the refusal.
TEST(DwsimArchive, RefusesToInflatePastTheLimit) {
    // 4 MB of spaces zip to a few kB: a small bomb.
    const QByteArray document = Tiny() + QByteArray(4 << 20, ' ');
    const QByteArray bomb = Zip({{"flowsheet.xml", document}});
    ASSERT_LT(bomb.size(), 64 << 10);
    const QString message = FailureOf(
        [&] { dwsim::DwsimDocumentFromBytes(bomb, QStringLiteral("bomb.dwxmz"), 1 << 20); });
    EXPECT_EQ(message, QStringLiteral("bomb.dwxmz, member \"flowsheet.xml\": the document inflates "
                                      "to %1 bytes, more than the limit of 1048576 bytes")
                           .arg(document.size()));
    // Within the limit it reads.
    EXPECT_EQ(dwsim::DwsimDocumentFromBytes(bomb, QStringLiteral("bomb.dwxmz"), 8 << 20).text,
              document);
}

// A missing file makes OpenResults return false, unlike the broken files above, which make it
// throw.
TEST(DwsimArchive, AMissingFileIsNotOpened) {
    DwsimReader reader{SettingsOpener()};
    EXPECT_FALSE(reader.OpenResults(Fixture(QStringLiteral("no-such.dwxmz")), QString()));
}

}  // namespace
