/*
 * Turns a byte offset of a JSON text into a line, a column and a JSON path, and builds the path
 * texts used in messages. The text is scanned from its start up to the offset, with a stack of the
 * objects and lists still open; what is left on the stack at the offset becomes the path. The scan
 * does not validate, because the text it is given may be broken.
 */
#include "JsonLocation.h"

#include "InputFailure.h"

#include <QRegularExpression>

#include <vector>

namespace pellora {

namespace {

struct Frame {
    bool isArray = false;
    qsizetype index = 0;
    QString key;
    bool hasKey = false;
};

}  // namespace

// A key of up to 40 plain characters is joined with a dot, as in "$.streams"; others go in
// brackets.
QString JsonChild(const QString& path, QStringView key) {
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,39}$"));
    const QString text = key.toString();
    if (kPlain.match(text).hasMatch()) return path + QLatin1Char('.') + text;
    // Quoted, escaped and cut short: a key of a broken file may be anything.
    return path + QLatin1Char('[') + simreaders::Quoted(key) + QLatin1Char(']');
}

QString JsonChild(const QString& path, qsizetype index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

JsonLocation LocateJsonOffset(const QByteArray& text, qsizetype offset) {
    JsonLocation location;
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    std::vector<Frame> frames;
    // In an object: true while the next string is a key.
    bool expectKey = false;
    qsizetype i = 0;
    auto advance = [&](qsizetype to) {
        for (; i < to; ++i) {
            if (text[i] == '\n') {
                ++location.line;
                location.column = 1;
            } else {
                ++location.column;
            }
        }
    };
    while (i < offset) {
        const char c = text[i];
        if (c == '"') {
            qsizetype end = i + 1;
            QByteArray raw;
            while (end < offset && text[end] != '"') {
                // The backslash and the character after it are taken together, so an escaped quote
                // does not end the text.
                if (text[end] == '\\' && end + 1 < offset) raw += text[end++];
                raw += text[end++];
            }
            // A key counts only once its closing quote lies before the offset; inside a key the
            // path ends at its object.
            if (!frames.empty() && !frames.back().isArray && expectKey && end < offset) {
                frames.back().key = QString::fromUtf8(raw);
                frames.back().hasKey = true;
                expectKey = false;
            }
            advance(std::min(end + 1, offset));
            continue;
        }
        switch (c) {
            case '{':
                frames.push_back({});
                expectKey = true;
                break;
            case '[':
                frames.push_back(Frame{true, 0, QString(), false});
                break;
            case '}':
            case ']':
                if (!frames.empty()) frames.pop_back();
                expectKey = false;
                break;
            case ',':
                if (!frames.empty()) {
                    if (frames.back().isArray) {
                        ++frames.back().index;
                    } else {
                        // Between a comma and the next key no key is current, so a fault there is
                        // placed at the object.
                        frames.back().hasKey = false;
                        expectKey = true;
                    }
                }
                break;
            default:
                break;
        }
        advance(i + 1);
    }
    location.path = QStringLiteral("$");
    for (const Frame& frame : frames) {
        if (frame.isArray)
            location.path = JsonChild(location.path, frame.index);
        else if (frame.hasKey)
            location.path = JsonChild(location.path, frame.key);
    }
    return location;
}

}  // namespace pellora
