// Loading a settings file of 100,000 keys into the settings store, against
// reading the same file and splitting it into lines. Rounds alternate and
// the best of each side counts. Prints the ratio for two shapes: every key
// in one section, and every key a section of its own.

#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kKeys = 100000;

qsizetype g_Sink = 0;  // keeps the compiler from dropping the work

QByteArray OneSection() {
    QByteArray text = "[Software\\Tarnwell\\Simulators\\Bench]\n";
    for (int i = 0; i < kKeys; ++i)
        text += "Value" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
    return text;
}

QByteArray ManySections() {
    QByteArray text;
    for (int i = 0; i < kKeys; ++i)
        text += "[Software\\Tarnwell\\Simulators\\Sim" + QByteArray::number(i) + "]\nSERVER=S" +
                QByteArray::number(i) + "\n";
    return text;
}

void SplitIntoLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    g_Sink += lines.size();
}

void LoadStore(const QString& path) {
    quillon::SettingsStore store(QString(), path);
    if (store.Machine().Broken()) std::abort();
    g_Sink += qsizetype(store.Machine().SubKeyNames(QStringLiteral("Software\\Tarnwell")).size());
}

double Seconds(void (*work)(const QString&), const QString& path) {
    QElapsedTimer timer;
    timer.start();
    work(path);
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const struct {
        const char* shape;
        QByteArray text;
    } files[] = {{"one key of 100000 values", OneSection()},
                 {"100000 keys of one value", ManySections()}};
    out << "Settings files of " << kKeys << " keys; best of " << runs << " alternating rounds"
        << Qt::endl;
    int n = 0;
    for (const auto& f : files) {
        const QString path = dir.filePath(QStringLiteral("settings%1.ini").arg(++n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.text) != f.text.size()) return 1;
        file.close();
        double lines = 1e30, load = 1e30;
        for (int i = 0; i < runs; ++i) {
            lines = std::min(lines, Seconds(&SplitIntoLines, path));
            load = std::min(load, Seconds(&LoadStore, path));
        }
        out << QStringLiteral("%1: file %2 MB, split into lines %3 ms, load %4 ms, ratio %5")
                   .arg(QLatin1String(f.shape))
                   .arg(double(f.text.size()) / 1e6, 0, 'f', 1)
                   .arg(lines * 1e3, 0, 'f', 1)
                   .arg(load * 1e3, 0, 'f', 1)
                   .arg(load / lines, 0, 'f', 2)
            << Qt::endl;
    }
    return 0;
}
