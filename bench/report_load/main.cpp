// Loading a large error document into the report dialog's tree, against
// parsing the same document alone with QDomDocument, in the same run.
// Prints the times and their ratio.
#include "app/ErrorDocument.h"
#include "app/frmReport.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Records like an import of a large plant writes: objects with attributes,
// errors and warnings, read records, diagram records to regroup, and the
// closing run-data record.
QString BuildDocument(int records) {
    ErrorDocument doc;
    doc.Start();
    // Stops one short of the count because the run-data record after the loop completes it: 20000
    // gives 19999 here plus one.
    for (int i = 0; i < records - 1; ++i) {
        const QString oid = QString::number(100 + i);
        const QString name = QStringLiteral("E-%1").arg(i);
        // Of five records in a row, two are written objects, one a failed read, one a locked
        // association and one a graphic.
        switch (i % 5) {
            case 0:
            case 1:
                doc.AddXMLErrorText(
                    QStringLiteral("<WriteView OID=\"%1\" Name=\"%2\">"
                                   "<Att Type=\"Real\" Name=\"TEMP\"><KelvoError Desc=\"Value "
                                   "out of range\"/></Att><Att Type=\"String\" Name=\"NOTE\">"
                                   "<KelvoWarning Desc=\"Stored as text\"/></Att>"
                                   "<Att Type=\"Integer\" Name=\"STAGES\"/></WriteView>")
                        .arg(oid, name));
                break;
            case 2:
                doc.AddXMLErrorText(QStringLiteral("<ReadView OID=\"%1\" Name=\"%2\">"
                                                   "<KelvoError Desc=\"Read failed\"/></ReadView>")
                                        .arg(oid, name));
                break;
            case 3:
                doc.FormatXMLError(QString(), QStringLiteral("Locked by another user"),
                                   QStringLiteral("Association"), oid, name,
                                   QStringLiteral("Association not written"));
                break;
            // At i = 4 the OID is 101, that of the WriteView made at i = 1, while the name is E-4,
            // so the two records share an OID but not a name.
            default:
                // The graphic of the object written three records earlier.
                doc.AddXMLErrorText(QStringLiteral("<Graphic OID=\"%1\" Name=\"%2\">"
                                                   "<KelvoError Desc=\"No symbol\"/></Graphic>")
                                        .arg(QString::number(100 + i - 3), name));
                break;
        }
    }
    // OID 1 lies below the loop's range, which starts at 100, so this record cannot be taken for
    // one of those objects.
    doc.AddXMLErrorText(QStringLiteral("<WriteView OID=\"1\" Name=\"&lt;F-1&gt;\"/>"));
    doc.Close();
    return doc.Text();
}

// Sorts the times and takes the element at half the count, so 4 runs give the third smallest. The
// count must be at least 1, or there is no element to return.
template <typename F>
double MedianMs(int runs, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin on construction. A value
    // already set is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = 20000;
    // Text that is not a number reads as 0 and is raised to 1, which MedianMs needs.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString text = BuildDocument(records);

    // The document is built and destroyed inside the timed work, so freeing its nodes counts as
    // parsing time.
    const double parse = MedianMs(runs, [&] {
        QDomDocument doc;
        if (!doc.setContent(text)) std::abort();
    });
    // Built once outside the timed work, so later runs load into a dialog that has been loaded
    // before.
    frmReport report;
    int nodes = 0;
    const double load = MedianMs(runs, [&] {
        if (!report.LoadXMLErrors(text, true)) std::abort();
        // Finds the tree by its object name, so renaming that widget breaks the benchmark. The
        // count kept is the last run's.
        nodes = report.findChild<QTreeWidget*>(QStringLiteral("tvwObjects"))->topLevelItemCount();
    });

    std::printf("records: %d (%lld characters), top-level nodes: %d, runs: %d\n", records,
                static_cast<long long>(text.size()), nodes, runs);
    std::printf("parse alone (QDomDocument): %8.1f ms\n", parse);
    std::printf("load into the report tree:  %8.1f ms\n", load);
    std::printf("ratio load / parse:         %8.2f\n", load / parse);
    return 0;
}
