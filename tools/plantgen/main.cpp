// plantgen: writes a synthetic plant of any size in each simulator's format.
//   plantgen --streams 10000 --blocks 3000 --seed 7 --out /tmp/big [--format pellora]

#include "PlantFormats.h"
#include "PlantGenerator.h"

#include "external/Failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

// Reads one numeric option, using its declared default when it is not given. Text that is not a
// whole number, a value too large for int and a value below low all end in the same Failure, which
// main turns into exit code 1.
int Count(const QCommandLineParser& parser, const QString& option, int low) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < low)
        throw Failure(QStringLiteral("--%1 expects a whole number of at least %2, not \"%3\"")
                          .arg(option)
                          .arg(low)
                          .arg(parser.value(option)));
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QStringList known;
    for (const auto& format : PlantFormats()) known << QString::fromLatin1(format.name);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a generated plant's results files."));
    parser.addHelpOption();
    parser.addOptions({
        {"streams", "Number of streams.", "n", "19"},
        {"blocks", "Number of blocks.", "n", "9"},
        {"components", "Number of components.", "n", "8"},
        {"sheets", "Number of sheets, Main included.", "n", "2"},
        {"seed", "Seed; the same seed gives the same plant.", "n", "1"},
        {"out", "Folder to write to.", "folder", "."},
        {"name", "Base name of the files.", "name", "plant"},
        {"format", "Format to write (" + known.join(", ") + "); all when not given.", "format"},
    });
    // Handles --help and unknown options by itself and ends the process there, so neither reaches
    // the catch below.
    parser.process(app);
    try {
        // No option sets linkShare or errorShare, so they keep their defaults of 0.01 and 0.02.
        PlantSize size;
        size.streams = Count(parser, "streams", 0);
        size.blocks = Count(parser, "blocks", 0);
        size.components = Count(parser, "components", 0);
        // The minimum is 1 because Main counts as a sheet.
        size.sheets = Count(parser, "sheets", 1);
        bool ok = false;
        // Parsed apart from Count because a seed may use the full unsigned 64-bit range.
        const quint64 seed = parser.value("seed").toULongLong(&ok);
        if (!ok)
            throw Failure("--seed expects a whole number, not \"" + parser.value("seed") + "\"");
        // The option may be repeated, one name each time; "a,b" counts as a single name. All names
        // are checked, case included, before the folder is created.
        QStringList wanted = parser.values("format");
        for (const QString& name : wanted)
            if (!known.contains(name))
                throw Failure("Unknown format " + name + "; this build writes " + known.join(", "));
        if (wanted.isEmpty()) wanted = known;
        if (!QDir().mkpath(parser.value("out")))
            throw Failure("Cannot create the folder " + parser.value("out"));

        const simdata::Simulation plant = GeneratePlant(size, seed);
        // Walking the known formats rather than wanted means a format named twice is still written
        // once.
        for (const auto& format : PlantFormats()) {
            if (!wanted.contains(QString::fromLatin1(format.name))) continue;
            const QString path =
                QDir(parser.value("out")).filePath(parser.value("name") + '.' + format.extension);
            format.write(plant, path);
            // Printed only once write has returned; if a later format throws a Failure, files
            // already written stay.
            out << path << Qt::endl;
        }
    } catch (const Failure& failure) {
        err << "plantgen: " << failure.Description() << Qt::endl;
        return 1;
    }
    return 0;
}
