/*
 * Walks a JSON text once, byte by byte, and stops at its first fault. Brackets and commas maintain
 * a stack of frames, from which the path of a fault is built. Each quote hands over to String,
 * which checks the text up to its closing quote and passes a key on to Key for the duplicate test.
 * The frames hold views of the text and of decoded keys, so the text must stay unchanged during
 * the run. The input has to be parsed successfully beforehand, since brackets and escapes are not
 * validated in full here.
 */
#include "JsonStrictCheck.h"

#include "JsonLocation.h"

#include <QByteArrayView>
#include <QSet>
#include <QVarLengthArray>

#include <deque>
#include <memory>
#include <vector>

namespace pellora {

namespace {

// Keys are views of the text, or of a decoded copy kept by the checker:
// no allocation for the common key.
struct Frame {
    bool isArray = false;
    qsizetype index = 0;  // in a list
    QByteArrayView key;   // in an object: the key being read, decoded
    // False from a comma to the end of the next key, so that a path never shows the key before.
    bool hasKey = false;
    // Stops growing once manyKeys exists; from then on new keys go to the set alone.
    QVarLengthArray<QByteArrayView, 8> keys;         // in an object: those given so far
    std::unique_ptr<QSet<QByteArrayView>> manyKeys;  // once there are many
};

// Up to this many keys a plain scan is enough; the set spares large objects a scan that grows with
// each key.
constexpr qsizetype kScannedKeys = 16;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at i (the backslash); -1 when malformed.
int Escape(const QByteArray& text, qsizetype i) {
    // The last digit stands at i + 5, so that index must still lie inside the text.
    if (i + 5 >= text.size() || text[i + 1] != 'u') return -1;
    int value = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int digit = HexValue(text[k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// c is a whole code point, so a surrogate pair has to be combined before it comes here.
void AppendUtf8(QByteArray& out, char32_t c) {
    out += QString::fromUcs4(&c, 1).toUtf8();
}

class Checker {
public:
    explicit Checker(const QByteArray& text) : m_Text(text) {}

    std::optional<JsonStrictFault> Run() {
        const qsizetype size = m_Text.size();
        // String answers the closing quote and the loop's ++i steps past it. Brackets and commas
        // inside a text are thus never taken for structure.
        for (qsizetype i = 0; i < size && !m_Fault; ++i) {
            switch (m_Text[i]) {
                case '{':
                    m_Frames.push_back({});
                    m_ExpectKey = true;
                    break;
                case '[':
                    m_Frames.push_back({});
                    m_Frames.back().isArray = true;
                    break;
                case '}':
                case ']':
                    if (!m_Frames.empty()) m_Frames.pop_back();
                    // Needed after an empty object: its brace asked for a key that never came.
                    m_ExpectKey = false;
                    break;
                case ',':
                    if (m_Frames.empty()) break;
                    if (m_Frames.back().isArray) {
                        ++m_Frames.back().index;
                    } else {
                        m_Frames.back().hasKey = false;
                        m_ExpectKey = true;
                    }
                    break;
                case '"':
                    i = String(i);
                    break;
                default:
                    break;
            }
        }
        return m_Fault;
    }

private:
    // Takes the outermost frames first. A frame of an object without a current key adds nothing,
    // so the path then ends at that object.
    QString PathText(size_t frames) const {
        QString path = QStringLiteral("$");
        for (size_t f = 0; f < frames && f < m_Frames.size(); ++f) {
            const Frame& frame = m_Frames[f];
            if (frame.isArray)
                path = JsonChild(path, frame.index);
            else if (frame.hasKey)
                path = JsonChild(path, QString::fromUtf8(frame.key.data(), frame.key.size()));
        }
        return path;
    }

    void Fail(qsizetype offset, QString path, QString message) {
        // The first fault wins; later ones are dropped.
        if (!m_Fault) m_Fault = JsonStrictFault{offset, std::move(path), std::move(message)};
    }

    // The text starting at the quote at i; answers the offset of its
    // closing quote.
    qsizetype String(qsizetype i) {
        // In a list the strings are values, whatever m_ExpectKey says, so the kind of frame is
        // tested too.
        const bool isKey = m_ExpectKey && !m_Frames.empty() && !m_Frames.back().isArray;
        m_ExpectKey = false;
        const qsizetype start = i + 1;
        bool escaped = false;
        qsizetype j = start;
        for (; j < m_Text.size() && m_Text[j] != '"'; ++j) {
            // Bytes of UTF-8 from 0x80 up would be negative in a signed char and pass for control
            // characters.
            const unsigned char c = static_cast<unsigned char>(m_Text[j]);
            if (c < 0x20) {
                Fail(j, Where(isKey, start),
                     QStringLiteral("a text holds the control character \\x%1; expected it "
                                    "written as \\u%2")
                         .arg(c, 2, 16, QLatin1Char('0'))
                         .arg(c, 4, 16, QLatin1Char('0')));
                return j;
            }
            if (c != '\\') continue;
            escaped = true;
            if (j + 1 < m_Text.size() && m_Text[j + 1] == 'u') {
                const int unit = Escape(m_Text, j);
                if (unit == 0) {
                    Fail(j, Where(isKey, start),
                         QStringLiteral("a text holds \\u0000 (a NUL character), which no name "
                                        "or value may hold"));
                    return j;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate needs a second escape right behind its six bytes; -1 stands
                    // for none and fails the range test below.
                    const int low =
                        j + 6 < m_Text.size() && m_Text[j + 6] == '\\' ? Escape(m_Text, j + 6) : -1;
                    if (low < 0xDC00 || low > 0xDFFF) {
                        LoneSurrogate(j, unit, isKey, start);
                        return j;
                    }
                    // A pair takes 12 bytes: 11 here and one by the loop.
                    j += 11;
                    continue;
                }
                // A low surrogate met here has no high one before it, as a proper pair is skipped
                // whole above.
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    LoneSurrogate(j, unit, isKey, start);
                    return j;
                }
                // Five of the escape's six bytes; the loop adds the last.
                j += 5;
            } else {
                ++j;  // the escaped character, a quote or a backslash among them
            }
        }
        // Keys are decoded only after the whole text has passed, so Decode can rely on complete
        // surrogate pairs.
        if (isKey) Key(i, Decode(start, j, escaped));
        return j;
    }

    void LoneSurrogate(qsizetype at, int unit, bool isKey, qsizetype start) {
        Fail(at, Where(isKey, start),
             QStringLiteral("a text holds the lone surrogate \\u%1; expected a pair of a high "
                            "(\\uD800-\\uDBFF) and a low (\\uDC00-\\uDFFF) surrogate")
                 .arg(unit, 4, 16, QLatin1Char('0')));
    }

    // The path of the text being read: its key, or the value it is.
    QString Where(bool isKey, qsizetype start) const {
        if (!isKey) return PathText(m_Frames.size());
        // The key is not finished and not yet in its frame, so its raw start is shown: at most 40
        // bytes, cut at the first quote.
        return JsonChild(PathText(m_Frames.size()),
                         QString::fromUtf8(m_Text.mid(start, 40)).section(QLatin1Char('"'), 0, 0));
    }

    void Key(qsizetype at, QByteArrayView key) {
        Frame& frame = m_Frames.back();
        bool seen = false;
        if (!frame.manyKeys) {
            for (const QByteArrayView& k : frame.keys)
                if (k == key) seen = true;
            if (!seen) frame.keys.push_back(key);
            // Reached when the 16th different key is stored; the 17th is the first to be looked up
            // in the set.
            if (frame.keys.size() == kScannedKeys)
                frame.manyKeys =
                    std::make_unique<QSet<QByteArrayView>>(frame.keys.begin(), frame.keys.end());
        } else {
            // Inserting a key the set already holds leaves its size as it was, which tells a
            // duplicate with a single lookup.
            const qsizetype before = frame.manyKeys->size();
            frame.manyKeys->insert(key);
            seen = frame.manyKeys->size() == before;
        }
        // Set before the failure below, so that the path in the message ends in the repeated key.
        frame.key = key;
        frame.hasKey = true;
        if (seen)
            Fail(at, PathText(m_Frames.size()),
                 QStringLiteral("the key %1 is given twice in one object; a key may be given "
                                "once")
                     .arg(QLatin1Char('"') + QString::fromUtf8(key.data(), key.size()) +
                          QLatin1Char('"')));
    }

    // The text between start and end, escapes resolved (they are checked).
    QByteArrayView Decode(qsizetype start, qsizetype end, bool escaped) {
        // Without escapes the bytes of the text are the key already, and a view of them will do.
        if (!escaped) return QByteArrayView(m_Text.constData() + start, end - start);
        // The view answered points into this entry, which therefore lives as long as the checker.
        QByteArray& out = m_Decoded.emplace_back();
        for (qsizetype k = start; k < end; ++k) {
            if (m_Text[k] != '\\') {
                out += m_Text[k];
                continue;
            }
            const char e = m_Text[++k];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    const int unit = Escape(m_Text, k - 1);
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        const int low = Escape(m_Text, k + 5);
                        AppendUtf8(out,
                                   char32_t(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                        // Moves to the last digit of the second escape; the loop steps past it.
                        k += 10;
                    } else {
                        AppendUtf8(out, char32_t(unit));
                        k += 4;
                    }
                    break;
                }
                default:
                    // A quote, a backslash or a slash stands for itself.
                    out += e;
                    break;
            }
        }
        return out;
    }

    const QByteArray& m_Text;
    std::vector<Frame> m_Frames;
    std::deque<QByteArray> m_Decoded;  // escaped keys, decoded; never moved
    bool m_ExpectKey = false;
    std::optional<JsonStrictFault> m_Fault;
};

}  // namespace

// The checker keeps only a reference to the text and is gone when this returns; the fault answered
// owns its strings.
std::optional<JsonStrictFault> FindStrictJsonFault(const QByteArray& text) {
    return Checker(text).Run();
}

}  // namespace pellora
