/*
 * Reads, looks up and rewrites one INI settings file while keeping its comments and order. Load
 * parses the file into sections and indexes them by folded path; lookups then work from memory
 * without touching the disk. Write parses the file again, changes that fresh copy, replaces the
 * file if something differs and only then adopts the copy as the layer's contents. A parse problem
 * is remembered and blocks further writes until a later Load succeeds, so a file that could not be
 * understood is not overwritten.
 */
#include "settings/IniLayer.h"

#include "external/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace quillon {

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr size_t kScannedValues = 8;

// The form names compare in: key paths and value names ignore letter case.
QString FoldedName(const QString& name) {
    return name.toCaseFolded();
}

// Picks out the values that Parse would not read back as they are: outer blanks would be trimmed,
// a line break would end the value, and a leading quote would be taken for quoting. A backslash
// alone needs no quotes, because escapes are decoded only inside them, so C:\data is written bare.
bool NeedsQuotes(const QString& value) {
    if (value.isEmpty()) return false;
    return value.front().isSpace() || value.back().isSpace() || value.contains(QLatin1Char('\n')) ||
           value.contains(QLatin1Char('\r')) || value.startsWith(QLatin1Char('"'));
}

QString Quote(const QString& value) {
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Expects text of at least two characters that starts and ends with a quote, and reverses Quote.
// An unknown escape gives nullopt rather than a guess, but a bare quote in the middle is taken as
// it stands.
std::optional<QString> Unquote(const QString& text) {
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // The character after a backslash must come before the closing quote. In "a\" the
        // backslash is at 2 and the escaped character at 3, which is the last quote itself, so the
        // value has no real end and is refused.
        if (++i + 1 > text.size() - 1) return std::nullopt;
        switch (text[i].unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '"':
                out += QLatin1Char('"');
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

}  // namespace

QString NormaliseKeyPath(const QString& path) {
    // Most paths are normal already: no empty, padded or outer parts.
    const auto plain = [&path] {
        if (path.isEmpty() || path.front() == QLatin1Char('\\') || path.back() == QLatin1Char('\\'))
            return false;
        // A null QChar stands for the start of the path, which is how a leading blank is noticed.
        // Blanks within a part, as in "My Key", leave the path plain.
        QChar previous;
        for (const QChar c : path) {
            if (c == QLatin1Char('\\') && (previous == QLatin1Char('\\') || previous.isSpace()))
                return false;
            if (c.isSpace() && (previous == QLatin1Char('\\') || previous.isNull())) return false;
            previous = c;
        }
        return !previous.isSpace();
    };
    if (plain()) return path;
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString& part : parts) part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\\'));
}

// Goes through the lines once, holding comments and blank lines in pending until a header or value
// claims them. The first invalid line ends the parse with nothing returned, so callers never get
// half a file.
std::optional<std::vector<IniLayer::Section>> IniLayer::Parse(const QByteArray& bytes,
                                                              QString& error) {
    if (bytes.contains('\0')) {
        error = QStringLiteral("it holds binary data, not text");
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("it is not UTF-8 text");
        return std::nullopt;
    }
    std::vector<Section> sections;
    // By folded name, so that a file of many keys loads in linear time.
    QHash<QString, size_t> sectionIndex;
    // Runs parallel to sections, one entry for each, so both must grow together. Sections are
    // referred to by position because a growing vector may move its elements.
    std::vector<QHash<QString, size_t>> valueIndex;
    size_t current = 0;   // the section that value lines belong to
    QStringList pending;  // comment and blank lines not yet placed
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Files with CRLF line ends are accepted, but Serialise ends lines with a plain LF, so a
        // rewrite converts them.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('#'))) {
            // A file ending in a line break splits into one extra empty piece. Keeping it as a
            // blank line would make the file grow by a line at each rewrite.
            if (n + 1 < lines.size() || !trimmed.isEmpty()) pending << line;
            continue;
        }
        auto where = [n] { return QStringLiteral("line %1: ").arg(n + 1); };
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']'))) {
                error = where() + QStringLiteral("a key header must end with ]");
                return std::nullopt;
            }
            const QString path = NormaliseKeyPath(trimmed.mid(1, trimmed.size() - 2));
            if (path.isEmpty()) {
                error = where() + QStringLiteral("the key header names no key");
                return std::nullopt;
            }
            const QString folded = FoldedName(path);
            const auto same = sectionIndex.constFind(folded);
            if (same == sectionIndex.constEnd()) {
                current = sections.size();
                sectionIndex.insert(folded, current);
                sections.push_back({path, {}, pending, {}, {}});
                valueIndex.emplace_back();
                pending.clear();
            } else {
                // The pending notes are not cleared here: they go to the next value or new header,
                // or to the last section's trailing lines if neither follows.
                current = *same;  // a repeated header continues its key
            }
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them: "a=b=c" is
        // the name a with the value "b=c". A name cannot hold one, which Write enforces.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            error = where() + QStringLiteral("expected [key] or name=value");
            return std::nullopt;
        }
        if (sections.empty()) {
            error = where() + QStringLiteral("a value must follow a [key] header");
            return std::nullopt;
        }
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty()) {
            error = where() + QStringLiteral("the value has no name");
            return std::nullopt;
        }
        QString value = line.mid(eq + 1);
        const QString valueTrimmed = value.trimmed();
        if (valueTrimmed.startsWith(QLatin1Char('"'))) {
            const auto unquoted =
                valueTrimmed.size() >= 2 && valueTrimmed.endsWith(QLatin1Char('"'))
                    ? Unquote(valueTrimmed)
                    : std::nullopt;
            if (!unquoted) {
                error = where() + QStringLiteral("a quoted value must end with \"");
                return std::nullopt;
            }
            value = *unquoted;
        } else {
            value = valueTrimmed;
        }
        auto& values = sections[current].values;
        auto& notes = sections[current].valueNotes;
        // A few values are scanned; a key of many gets an index.
        auto& index = valueIndex[current];
        std::optional<size_t> existing;
        if (values.size() < kScannedValues) {
            for (size_t i = 0; i < values.size() && !existing; ++i)
                if (SameName(values[i].ValueName, name)) existing = i;
        } else {
            // Built when the ninth distinct value or a repeat after the eighth arrives, from the
            // eight already stored. From then on the index is not empty, and each new value is
            // added to it below to keep it complete.
            if (index.isEmpty())
                for (size_t i = 0; i < values.size(); ++i)
                    index.insert(FoldedName(values[i].ValueName), i);
            const auto found = index.constFind(FoldedName(name));
            if (found != index.constEnd()) existing = *found;
        }
        if (!existing) {
            if (!index.isEmpty()) index.insert(FoldedName(name), values.size());
            values.push_back({name, value});
            notes.push_back(pending);
        } else {
            // For a repeated name the last value wins but keeps the first one's place and
            // spelling: "A=1" then "a=2" leaves A with 2. The comments of both lines are kept.
            values[*existing].Value = value;
            notes[*existing] += pending;
        }
        pending.clear();
    }
    if (!sections.empty()) sections.back().trailing = pending;
    return sections;
}

QByteArray IniLayer::Serialise(const std::vector<Section>& sections) {
    QString out;
    auto lines = [&out](const QStringList& notes) {
        for (const QString& note : notes) out += note + QLatin1Char('\n');
    };
    for (const Section& s : sections) {
        // A section the program added gets a blank line to stand apart.
        if (!out.isEmpty() && s.notes.isEmpty()) out += QLatin1Char('\n');
        lines(s.notes);
        out += QLatin1Char('[') + s.path + QStringLiteral("]\n");
        for (size_t i = 0; i < s.values.size(); ++i) {
            if (i < s.valueNotes.size()) lines(s.valueNotes[i]);
            const SettingsValue& v = s.values[i];
            out += v.ValueName + QLatin1Char('=') +
                   (NeedsQuotes(v.Value) ? Quote(v.Value) : v.Value) + QLatin1Char('\n');
        }
        lines(s.trailing);
    }
    return out.toUtf8();
}

QString IniLayer::ProblemText(const QString& what) const {
    return QStringLiteral("Settings file %1 is not valid: %2").arg(m_FilePath, what);
}

void IniLayer::Load() {
    // The old contents and problem go first, so each early return below leaves an empty layer
    // rather than stale values.
    m_Sections.clear();
    m_Index.clear();
    m_Problem.reset();
    if (m_FilePath.isEmpty() || !QFileInfo::exists(m_FilePath)) return;
    QFile file(m_FilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_Problem = QStringLiteral("Settings file %1 cannot be read: %2")
                        .arg(m_FilePath, file.errorString());
        return;
    }
    QString error;
    auto sections = Parse(file.readAll(), error);
    if (!sections) {
        m_Problem = ProblemText(error);
        return;
    }
    m_Sections = std::move(*sections);
    IndexSections();
}

void IniLayer::Write(const QString& keyPath, const QString& name, const QString& value) {
    Write(keyPath, {{name, value}});
}

void IniLayer::Write(const QString& keyPath, const std::vector<SettingsValue>& values) {
    if (values.empty()) return;
    const QString& first = values.front().ValueName;
    if (m_Problem)
        throw Failure(*m_Problem + QStringLiteral("; the value ") + first +
                      QStringLiteral(" was not saved"));
    if (m_FilePath.isEmpty()) throw Failure(QStringLiteral("The settings layer has no file"));
    // All names are checked before the file is read or changed, so one bad name rejects the whole
    // batch. An equals sign or line break in a name would make the line parse differently when
    // read back.
    for (const SettingsValue& v : values) {
        const QString& name = v.ValueName;
        if (name.trimmed().isEmpty() || name.contains(QLatin1Char('=')) ||
            name.contains(QLatin1Char('\n')))
            throw Failure(QStringLiteral("A settings value cannot be named \"%1\"").arg(name));
    }

    // Start from what is on disk now, so another program's writes survive.
    std::vector<Section> sections;
    if (QFileInfo::exists(m_FilePath)) {
        QFile file(m_FilePath);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Settings file %1 cannot be read: %2")
                              .arg(m_FilePath, file.errorString()));
        QString error;
        auto parsed = Parse(file.readAll(), error);
        if (!parsed) {
            m_Problem = ProblemText(error);
            throw Failure(*m_Problem + QStringLiteral("; the value ") + first +
                          QStringLiteral(" was not saved"));
        }
        sections = std::move(*parsed);
    }
    const QString path = NormaliseKeyPath(keyPath);
    auto section = std::find_if(sections.begin(), sections.end(),
                                [&](const Section& s) { return SameName(s.path, path); });
    if (section == sections.end()) {
        sections.push_back({path, {}, {}, {}, {}});
        // Adding a section may reallocate the vector, so the iterator has to be taken again.
        section = sections.end() - 1;
    }
    bool changed = false;
    for (const SettingsValue& v : values) {
        auto existing = std::find_if(
            section->values.begin(), section->values.end(),
            [&](const SettingsValue& u) { return SameName(u.ValueName, v.ValueName); });
        if (existing == section->values.end()) {
            section->values.push_back({v.ValueName.trimmed(), v.Value});
            // Keeps valueNotes the same length as values; the new value gets an empty list of
            // notes.
            section->valueNotes.resize(section->values.size());
            changed = true;
        } else if (existing->Value != v.Value) {
            existing->Value = v.Value;
            changed = true;
        }
    }

    // A file that already says so is left alone (no rewrite, no wait on the disk).
    if (changed) {
        // QSaveFile does not create folders, so the file's folder is made first. It writes to a
        // temporary file and replaces the real one on commit; when a step fails, the uncommitted
        // copy is discarded.
        QFileInfo(m_FilePath).absoluteDir().mkpath(QStringLiteral("."));
        QSaveFile out(m_FilePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(Serialise(sections)) < 0 || !out.commit())
            throw Failure(QStringLiteral("Settings file %1 cannot be written: %2")
                              .arg(m_FilePath, out.errorString()));
    }
    // Done even when nothing changed, so the layer also picks up what other programs have written
    // since it was last read. The index holds positions in the old vector and must be rebuilt with
    // it.
    m_Sections = std::move(sections);
    IndexSections();
}

void IniLayer::IndexSections() {
    m_Index.clear();
    m_Index.reserve(m_Sections.size());
    for (size_t i = 0; i < m_Sections.size(); ++i)
        m_Index.insert(FoldedName(m_Sections[i].path), i);
}

// The returned pointer leads into m_Sections and is good only until the next Load or Write
// replaces them.
const IniLayer::Section* IniLayer::Find(const QString& keyPath) const {
    const auto found = m_Index.constFind(FoldedName(NormaliseKeyPath(keyPath)));
    return found == m_Index.constEnd() ? nullptr : &m_Sections[*found];
}

// A key exists if it has a section or lies above one: [a\b\c] makes a and a\b exist too. The added
// backslash keeps "Soft" from matching "Software". The root, an empty path, always exists.
bool IniLayer::HasKey(const QString& keyPath) const {
    const QString path = NormaliseKeyPath(keyPath);
    if (path.isEmpty()) return true;
    for (const Section& s : m_Sections) {
        if (SameName(s.path, path)) return true;
        if (s.path.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// Takes the first part after the prefix, so for the key a the section a\b\c gives b even if a\b
// has no section of its own.
std::vector<QString> IniLayer::SubKeyNames(const QString& keyPath) const {
    const QString path = NormaliseKeyPath(keyPath);
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('\\');
    std::vector<QString> names;
    QSet<QString> seen;  // folded
    for (const Section& s : m_Sections) {
        if (!s.path.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const QString rest = s.path.mid(prefix.size());
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        if (child.isEmpty()) continue;
        // The set grows only for a name not met before in any letter case, so the first spelling
        // is the one returned.
        const qsizetype before = seen.size();
        seen.insert(FoldedName(child));
        if (seen.size() > before) names.push_back(child);
    }
    return names;
}

std::vector<SettingsValue> IniLayer::ValuesOf(const QString& keyPath) const {
    const Section* s = Find(keyPath);
    return s ? s->values : std::vector<SettingsValue>{};
}

}  // namespace quillon
