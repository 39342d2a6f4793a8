/*
 * Writes an XML-style record of an import to the echo file, line by line. The writers ask the file
 * whether it is enabled before they build any text, so a disabled trace costs little. Nothing here
 * remembers which elements are open: the nesting comes from the order of calls, with BatchStart
 * and BatchEnd outermost and each object or diagram start matched by its end. ObjectWrite makes
 * the whole sequence for one object, whereas a diagram is put together by its caller.
 */
#include "import/EchoTrace.h"

#include "app/EchoFile.h"
#include "external/ResultsReader.h"

#include <array>
#include <charconv>

namespace echo {

namespace {

// A=" field ", with the leading space.
QString Attr(const char* name, const QString& value) {
    // An empty value still writes the attribute with empty quotes, so a stream with no block on
    // one side keeps its full set of attributes.
    return QStringLiteral(" ") + QLatin1String(name) + QStringLiteral("=\"") + value +
           QStringLiteral("\"");
}

// codes only refers to its list and does not own it. That holds because the table below is static,
// so the list and its literals stay alive as long as the table is used.
struct ModelGroup {
    const char* classView;
    std::initializer_list<const char*> codes;
};

// Corvane's block model codes by the class view its results are shown in.
const std::array<ModelGroup, 6>& CorvaneModelGroups() {
    // Codes must be in upper case, because ClassView raises its input before comparing. The array
    // size has to follow the number of groups: one group too many does not compile, and one too
    // few leaves an empty group that matches nothing.
    static const std::array<ModelGroup, 6> groups{{
        {"CorvaneDistillation",
         {"TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL", "NONEQCOL",
          "LLECOL"}},
        {"CorvaneHeater", {"HXSIMPLE", "HXSHELL", "HXMULTI"}},
        {"CorvaneCompressor", {"CMPSINGLE", "CMPMULTI"}},
        {"CorvaneFlash", {"DRUM2", "DRUM3"}},
        {"CorvanePump", {"CENTPUMP"}},
        {"CorvaneCentrifuge", {"CENTRIF"}},
    }};
    return groups;
}

}  // namespace

// Both texts are compared without regard to case: "Corvane" with "Drum2" gives "CorvaneFlash".
// Another application or an unlisted code gives an empty text, which ObjectStart writes as an
// empty ClassView.
QString ClassView(const QString& application, const QString& applicationClass) {
    if (application.toUpper() != QLatin1String("CORVANE")) return {};
    const QString cls = applicationClass.toUpper();
    if (cls == QLatin1String("GLOBAL")) return QStringLiteral("CorvaneGlobalData");
    if (cls == QLatin1String("STREAM")) return QStringLiteral("CorvaneStream");
    for (const auto& group : CorvaneModelGroups())
        for (const char* code : group.codes)
            if (cls == QLatin1String(code)) return QLatin1String(group.classView);
    return {};
}

// Start and end tags both come from here, so they match as long as both calls get the same usage.
// The comparison is case-sensitive, and any other usage becomes the tag name unchanged.
QString ObjectTag(const QString& usage) {
    if (usage == QLatin1String("Block")) return QStringLiteral("Object");
    if (usage == QLatin1String("RunData")) return QStringLiteral("Component");
    return usage;
}

// to_chars gives the shortest text that reads back as the same float, with a point as decimal sign
// in any locale: 0.1f becomes 0.1, where widening to double first would show extra digits. The
// buffer is longer than any float needs, and since no terminator is written, the length comes from
// the end pointer.
QString Single(float value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

void BatchStart(EchoFile& file) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("<BatchData>"));
}

void ResultsFile(EchoFile& file, const QString& path) {
    if (!file.Enabled()) return;
    file.WriteLine(QString());
    file.WriteLine(QStringLiteral("  <!-- Results file ") + path + QStringLiteral(" -->"));
}

// An OID of 0 or less stands for an object the workspace does not have yet, so its class is named
// instead: 57 gives "Results for object 57", 0 gives "Creating new object of type" and the class.
void ObjectComment(EchoFile& file, qint32 oid, const QString& applicationClass) {
    if (!file.Enabled()) return;
    const QString what = oid <= 0
                             ? QStringLiteral("Creating new object of type ") + applicationClass
                             : QStringLiteral("Results for object ") + QString::number(oid);
    file.WriteLine(QStringLiteral("  <!-- ") + what + QStringLiteral(" -->"));
}

void ObjectStart(EchoFile& file, const QString& usage, const QString& name,
                 const QString& application, const QString& applicationClass,
                 const QString& caseName) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  <") + ObjectTag(usage) + Attr("Name", name) +
                   Attr("ClassView", ClassView(application, applicationClass)) +
                   Attr("Application", application) + Attr("Usage", usage) +
                   Attr("ApplicationClass", applicationClass) + Attr("CaseName", caseName) +
                   QStringLiteral(">"));
}

// itemCount counts names and values together, so the second line halves it to pairs; 7 items give
// 3, without the trailing name.
void CountDiagnostics(EchoFile& file, int itemCount) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("<!-- objResults.Count = %1 -->").arg(itemCount));
    file.WriteLine(QStringLiteral("<!-- iCount = %1 -->").arg(itemCount / 2));
    file.WriteLine(QStringLiteral("<!-- Done with arrResults redim -->"));
}

void PairDiagnostics(EchoFile& file, int valuePosition, const QString& attributeName,
                     const QString& value) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("<!-- objResults Loop i = %1 -->").arg(valuePosition));
    file.WriteLine(QStringLiteral("<!-- objResults: ") + attributeName + QStringLiteral(" = ") +
                   value + QStringLiteral(" -->"));
}

void Attribute(EchoFile& file, const QString& attributeName, const QString& value) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("    <Attribute Name=\"") + attributeName +
                   QStringLiteral("\" Value=\"") + value + QStringLiteral("\"/>"));
}

void ObjectEnd(EchoFile& file, const QString& usage) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  </") + ObjectTag(usage) + QStringLiteral(">"));
}

void PreparationError(EchoFile& file, qint32 number, const QString& source,
                      const QString& description) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("<!-- Error(") + QString::number(number) +
                   QStringLiteral(") from :") + source + QStringLiteral(": ") + description +
                   QStringLiteral(" -->"));
}

void ObjectWrite(EchoFile& file, qint32 oid, const QString& usage, const QString& name,
                 const QString& application, const QString& applicationClass,
                 const QString& caseName, const QStringList& items) {
    // The calls below make this test too; leaving here also spares the walk through the items.
    if (!file.Enabled()) return;
    ObjectComment(file, oid, applicationClass);
    ObjectStart(file, usage, name, application, applicationClass, caseName);
    const int n = static_cast<int>(items.size());
    CountDiagnostics(file, n);
    // i is the 1-based position of the pair's value; a trailing lone name has none.
    for (int i = n - n % 2; i >= 2; i -= 2) {
        // Items alternate name and value, and the pairs are written from last to first. With 5
        // items, i is 4 and then 2: items 2 and 3 come first, then items 0 and 1, and the lone
        // name at index 4 is left out, though CountDiagnostics has counted it.
        const QString& attributeName = items[i - 2];
        const QString& value = items[i - 1];
        PairDiagnostics(file, i, attributeName, value);
        Attribute(file, attributeName, value);
    }
    ObjectEnd(file, usage);
}

void ConnectivityComment(EchoFile& file, qint32 streamOid, qint32 fromOid, qint32 toOid) {
    if (!file.Enabled()) return;
    // Each arg call fills the lowest marker still left, so the order stream, from, to matters. An
    // OID of 0 shows a side that no port has filled.
    file.WriteLine(QStringLiteral("  <!-- Setting connectivity for stream OID=\"%1\". "
                                  "Connected From OID=\"%2\" To OID=\"%3\" -->")
                       .arg(streamOid)
                       .arg(fromOid)
                       .arg(toOid));
}

// Five texts of the same type follow each other, so a swapped pair would still compile: both block
// names come first, then both ports, each as from and to.
void Connectivity(EchoFile& file, const QString& stream, const QString& fromBlock,
                  const QString& toBlock, const QString& fromPort, const QString& toPort) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  <Connectivity") + Attr("Name", stream) +
                   Attr("FromName", fromBlock) + Attr("ToName", toBlock) +
                   Attr("FromPort", fromPort) + Attr("ToPort", toPort) + QStringLiteral("/>"));
}

void DiagramComment(EchoFile& file, qint32 oid) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  <!-- Updating diagram OID %1 -->").arg(oid));
}

// sheetSize is the code from SheetSizeCode, 0 for the largest sheet to 4 for the smallest, not a
// length. The element stays open for the graphics until DiagramEnd.
void DiagramStart(EchoFile& file, const QString& name, const QString& caseName, int sheetSize) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  <Diagram") + Attr("Name", name) + Attr("CaseName", caseName) +
                   Attr("SheetSize", QString::number(sheetSize)) + QStringLiteral(">"));
}

void SymbolComment(EchoFile& file, qint32 blockOid) {
    if (!file.Enabled()) return;
    file.WriteLine(
        QStringLiteral("    <!-- Creating symbol graphic for object OID %1 -->").arg(blockOid));
}

// The OID appears only in the comment line SymbolComment writes before this one, and the graphic's
// Flags are not echoed although they go to the workspace.
void ObjectGraphic(EchoFile& file, const BlockGraphic& graphic) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("    <ObjectGraphic") + Attr("Name", graphic.Name) +
                   Attr("X", Single(graphic.X)) + Attr("Y", Single(graphic.Y)) +
                   Attr("Scale", Single(graphic.Scale)) + Attr("Rotate", Single(graphic.Rotate)) +
                   Attr("Symbol", graphic.Symbol) + Attr("LabelX", Single(graphic.LabelX)) +
                   Attr("LabelY", Single(graphic.LabelY)) + QStringLiteral("/>"));
}

void ConnectorComment(EchoFile& file, qint32 streamOid) {
    if (!file.Enabled()) return;
    file.WriteLine(
        QStringLiteral("    <!-- Creating connector graphic for stream OID %1 -->").arg(streamOid));
}

void StreamGraphicRecord(EchoFile& file, const StreamGraphic& graphic) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("    <StreamGraphic") + Attr("Name", graphic.Name) +
                   Attr("LabelX", Single(graphic.LabelX)) + Attr("LabelY", Single(graphic.LabelY)) +
                   QStringLiteral(">"));
    // A point without a value still gets its own line with empty X and Y, so the position of each
    // line matches the index of its point.
    for (const auto& point : graphic.Points) {
        const QString x = point ? Single(point->X) : QString();
        const QString y = point ? Single(point->Y) : QString();
        file.WriteLine(QStringLiteral("<LinePoint") + Attr("X", x) + Attr("Y", y) +
                       QStringLiteral("/>"));
    }
    file.WriteLine(QStringLiteral("</StreamGraphic>"));
}

// WriteDiagram calls this even when some graphics failed, so a diagram that was started also gets
// its end tag.
void DiagramEnd(EchoFile& file) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("  </Diagram>"));
}

// Closes what BatchStart opened and therefore has to be the last element written; the order is not
// checked here.
void BatchEnd(EchoFile& file) {
    if (!file.Enabled()) return;
    file.WriteLine(QStringLiteral("</BatchData>"));
}

}  // namespace echo
