#pragma once

#include <QByteArray>
#include <QList>

#include <iterator>
#include <random>

// A damaged copy of a text, changed line by line: a result line's value (and
// now and then its unit) through changeValue, a line replaced by one of
// lines, dropped or repeated, the text cut short; with valuesOnly, only
// values and units, more of them. changeValue(line, pick) answers false for
// a line that holds no result; another line is then taken.
template <size_t N, typename ChangeValue>
QByteArray DamagedLines(const QByteArray& bytes, std::mt19937& random, bool valuesOnly,
                        const char* const (&lines)[N], ChangeValue changeValue) {
    QList<QByteArray> text = bytes.split('\n');
    std::uniform_int_distribution<int> pick(0, 99);
    const auto next = [&] { return pick(random); };
    for (int changes = 1 + pick(random) % (valuesOnly ? 8 : 3); changes > 0 && !text.isEmpty();
         --changes) {
        const qsizetype line = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(random);
        const int kind = valuesOnly ? 0 : pick(random);
        if (kind < 50) {
            if (!changeValue(text[line], next)) ++changes;
        } else if (kind < 70) {
            text[line] = lines[size_t(pick(random)) % N];
        } else if (kind < 80) {
            text.removeAt(line);
        } else if (kind < 90) {
            const QByteArray again = text[line];
            text.insert(line, again);
        } else {
            text = text.mid(0, line);
        }
    }
    return text.join('\n');
}
