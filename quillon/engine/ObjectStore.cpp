/*
 * Reads, writes and deletes workspace objects and their results in SQL, and builds the XML that
 * reports each write. A result is found by object, case, base name and component index; a name
 * such as "NAME(3)" is split into the last two before it is stored. Values go to the table at
 * once, singly or in groups, or are collected in a NewResults, which settles them into key order
 * and inserts them together. Deletion makes all its checks before its first change and then clears
 * the dependent tables ahead of the objects. Sort orders, statement texts and opening tags are
 * kept per thread, so they need no lock.
 */
#include "quillon/engine/ObjectStore.h"

#include "external/Failure.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/AttributeWriteFacts.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/UtcTimestamp.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QDateTime>
#include <QHash>
#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <typeinfo>

namespace quillon {

// The reverse of ParseAttributeName: base FLOW with index 3 gives "FLOW(3)", and an index of 0 or
// below gives the base alone.
QString AttributeName::Text() const {
    // Joined, not arg()-chained: a base holding "%1" must stay as it is.
    if (ComponentIndex <= 0) return Base;
    return Base + QLatin1Char('(') + QString::number(ComponentIndex) + QLatin1Char(')');
}

AttributeName ParseAttributeName(const QString& name) {
    return ParseAttributeName(name, QString());
}

// Text that does not fit the pattern is no error: "X(0)", "X(01)" and "(3)" are kept whole as a
// base with index 0. sameBase is a base the caller already holds, and may be empty.
AttributeName ParseAttributeName(const QString& name, const QString& sameBase) {
    // "NAME(n)" with n a whole number from 1 to 999999999.
    if (name.isEmpty() || name.back() != QLatin1Char(')')) return {name, 0};
    // The last parenthesis counts, so "A(1)(2)" is base "A(1)" with index 2.
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    // Covers both no parenthesis (-1) and one at the very start, which would leave an empty base.
    if (open < 1) return {name, 0};
    // For "FLOW(12)" the size is 8 and open is 4, which leaves 2 digits.
    const qsizetype digits = name.size() - open - 2;
    // Nine digits always fit an int, so the loop below cannot overflow. Refusing a leading zero
    // gives each component a single spelling, so Text() returns the very name that was parsed.
    if (digits < 1 || digits > 9 || name.at(open + 1) == QLatin1Char('0')) return {name, 0};
    int index = 0;
    for (qsizetype i = open + 1; i < name.size() - 1; ++i) {
        const char16_t c = name.at(i).unicode();
        if (c < '0' || c > '9') return {name, 0};
        index = index * 10 + (c - '0');
    }
    // Components of one attribute come in a row: they share one text.
    const QStringView base = QStringView(name).left(open);
    // Returning sameBase shares its buffer instead of copying the text, and KeyCompare recognises
    // a shared buffer without comparing characters.
    if (!sameBase.isEmpty() && base == sameBase) return {sameBase, index};
    return {base.toString(), index};
}

namespace {
// Reads by position, so it must follow the column list in FindObject. A NULL parent becomes 0, and
// InsertObjectRow turns 0 back into NULL.
StoredObject FromRow(const SqlRow& row) {
    StoredObject object;
    object.OID = row[0].toInt();
    object.Class = row[1].toString();
    object.Name = row[2].toString();
    object.Parent = row[3].isNull() ? 0 : row[3].toInt();
    object.Editable = row[4].toInt() != 0;
    object.Usage = row[5].toString();
    object.Application = row[6].toString();
    object.ApplicationClass = row[7].toString();
    object.RefName = row[8].toString();
    return object;
}
}  // namespace

std::optional<StoredObject> FindObject(WorkspaceDatabase& db, qint32 oid) {
    auto row = db.Row(QStringLiteral("SELECT oid, class_name, name, parent_oid, editable, usage,"
                                     " application, application_class, ref_name FROM objects"
                                     " WHERE oid = ?"),
                      {oid});
    if (!row) return std::nullopt;
    return FromRow(*row);
}

StoredObject RequireObject(WorkspaceDatabase& db, qint32 oid) {
    auto object = FindObject(db, oid);
    if (!object)
        throw Failure(
            KelvoError(QStringLiteral("Object %1 does not exist in the workspace").arg(oid)));
    return *object;
}

void RequireProcessCase(WorkspaceDatabase& db, qint32 caseOid) {
    if (!db.IsProcessCase(caseOid))
        throw Failure(KelvoError(QStringLiteral("Process case %1 does not exist").arg(caseOid)));
}

qint32 NewObjectOid(WorkspaceDatabase& db, const StoredObject& object) {
    // The class is checked first, so an unknown class uses up no OID.
    if (!db.Catalog().Find(object.Class))
        throw Failure(KelvoError(QStringLiteral("Class %1 does not exist").arg(object.Class)));
    return db.NextOid();
}

// The object must already carry its OID, as from NewObjectOid; nothing is checked here. The values
// are bound by position and must keep the order of the columns in the statement.
void InsertObjectRow(WorkspaceDatabase& db, const StoredObject& object) {
    static const QString sql = QStringLiteral(
        "INSERT INTO objects (oid, class_name, name, parent_oid, editable,"
        " usage, application, application_class, ref_name, modified_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString modified = NowIsoUtc();
    db.ExecuteValues(sql, {object.OID, object.Class, object.Name,
                           object.Parent > 0 ? SqlValue(object.Parent) : SqlValue::Null(),
                           object.Editable ? 1 : 0, object.Usage, object.Application,
                           object.ApplicationClass, object.RefName, modified});
}

qint32 InsertObject(WorkspaceDatabase& db, const StoredObject& object) {
    // Works on a copy: the OID in the caller's object is ignored and left as it is, and the new
    // one is only returned.
    StoredObject row = object;
    row.OID = NewObjectOid(db, object);
    InsertObjectRow(db, row);
    return row.OID;
}

namespace {
// The opening tags of the attributes last written, kept per thread: objects
// of one kind list their attributes alike and in the same order, so the next
// name is nearly always the one after the last, and otherwise found by name.
class AttOpeningTags {
public:
    // The tag returned lives inside m_Tags, so it must be used before the next call, which may
    // grow, clear or rebuild the list. With names A, B, C the first object builds three tags; the
    // second finds A by name, which sets m_Next to 1, and then B and C match directly.
    const QString& Of(const QString& name, const QString& type) {
        if (m_Next < m_Tags.size() && Matches(m_Tags[m_Next], name, type))
            return m_Tags[m_Next++].Tag;
        const auto known = m_ByName.constFind(name);
        if (known != m_ByName.constEnd()) {
            Tag& tag = m_Tags[*known];
            m_Next = *known + 1;
            // A name has one entry. When it comes with another type, as from another class, the
            // tag is rebuilt in place and the positions in m_ByName stay right.
            if (tag.Type != type) {
                tag.Type = type;
                tag.Tag = Build(name, type);
            }
            return tag.Tag;
        }
        // Names made up per run would pile up; starting afresh is cheap.
        if (m_Tags.size() >= 4096) {
            // Both go together, since m_ByName holds positions in m_Tags.
            m_Tags.clear();
            m_ByName.clear();
        }
        // The size before the push is the position the new tag will take.
        m_ByName.insert(name, m_Tags.size());
        m_Tags.push_back({name, type, Build(name, type)});
        // Points past the end, so the following name is looked up by name.
        m_Next = m_Tags.size();
        return m_Tags.back().Tag;
    }

private:
    struct Tag {
        QString Name;
        QString Type;
        QString Tag;
    };
    static bool Matches(const Tag& tag, const QString& name, const QString& type) {
        return tag.Name == name && tag.Type == type;
    }
    static QString Build(const QString& name, const QString& type) {
        return QLatin1String("<Att Name=\"") % XmlEscape(name) % QLatin1String("\" Type=\"") %
               XmlEscape(type) % QLatin1String("\">");
    }
    std::vector<Tag> m_Tags;
    QHash<QString, size_t> m_ByName;
    size_t m_Next = 0;
};

const QString& AttOpeningTag(const QString& name, const QString& type) {
    thread_local AttOpeningTags tags;
    return tags.Of(name, type);
}
}  // namespace

// The name and type are escaped when the tag is built, but body is appended as it stands and must
// already be valid XML content.
void AppendAttElement(QString& out, const QString& name, const QString& type, const QString& body) {
    // One append of the whole element: this runs once per attribute of every write.
    out += AttOpeningTag(name, type) % body % QLatin1String("</Att>");
}

// As AppendAttElement, with body taken as markup and value as plain text that is escaped on the
// way in.
void AppendAttElementOf(QString& out, const QString& name, const QString& type, const QString& body,
                        const QString& value) {
    out += AttOpeningTag(name, type);
    out += body;
    AppendXmlEscaped(out, value);
    out += QLatin1String("</Att>");
}

QString AttElement(const QString& name, const QString& type, const QString& body) {
    QString element;
    // The fixed markup takes 27 characters. Escaping can make the name longer than counted here,
    // and then the string simply grows.
    element.reserve(name.size() + type.size() + body.size() + 30);
    AppendAttElement(element, name, type, body);
    return element;
}

QString WriteViewRecord(qint32 oid, const QString& name, const QString& body) {
    const QString escapedName = XmlEscape(name);
    QString record;
    // The fixed markup takes 38 characters, which leaves 10 for the OID, the most digits a
    // positive qint32 has.
    record.reserve(escapedName.size() + body.size() + 48);
    record += QLatin1String("<WriteView OID=\"");
    record += QString::number(oid);
    record += QLatin1String("\" Name=\"");
    record += escapedName;
    record += QLatin1String("\">");
    record += body;
    record += QLatin1String("</WriteView>");
    return record;
}

// Only appends; setting a key again is allowed, and Values() later keeps the last entry.
void NewResults::Set(const QString& attribute, int componentIndex, const QString& value) {
    m_Values.emplace_back(attribute, componentIndex, value, false);
    m_Settled = false;
}

// Recorded as an entry rather than applied at once, so that it overrides an earlier Set of the key
// and is itself overridden by a later one.
void NewResults::Remove(const QString& attribute, int componentIndex) {
    m_Values.emplace_back(attribute, componentIndex, QString(), true);
    m_Settled = false;
}

namespace {
// The order of the results table's key (a name's UTF-16 units, then the
// component index), below zero when a comes first; for names beyond ASCII
// the stored order may differ, which costs only speed.
int KeyCompare(const NewResults::Entry& a, const NewResults::Entry& b) {
    // Components of one attribute share its text.
    if (a.Attribute.constData() != b.Attribute.constData() ||
        a.Attribute.size() != b.Attribute.size()) {
        // Compares the common length unit by unit; if that is equal the shorter name comes first,
        // so FLOW sorts before FLOWX.
        const qsizetype size = std::min(a.Attribute.size(), b.Attribute.size());
        const QChar* x = a.Attribute.constData();
        const QChar* y = b.Attribute.constData();
        for (qsizetype i = 0; i < size; ++i)
            if (x[i] != y[i]) return x[i].unicode() < y[i].unicode() ? -1 : 1;
        if (a.Attribute.size() != b.Attribute.size())
            return a.Attribute.size() < b.Attribute.size() ? -1 : 1;
    }
    return a.ComponentIndex < b.ComponentIndex ? -1 : a.ComponentIndex > b.ComponentIndex ? 1 : 0;
}
}  // namespace

// Settles the entries on first use after a change: sorted by key, one entry a key, no removals.
// The reference shows the live list, so a later Set or Remove changes what it holds.
const std::vector<NewResults::Entry>& NewResults::Values() {
    if (m_Settled) return m_Values;
    // Positions in key order, equal keys in the order set, so the order is
    // one and the same from wherever the sort starts. It starts from the
    // order of the last list of the same size: objects of one kind give
    // their results alike (kinds of one size apart, such as streams with and
    // without a phase), and an insertion sort of a list in order is one
    // comparison a position. The lists are kept per thread, so settling
    // takes no memory of its own.
    constexpr size_t kSizesKept = 512;
    // One remembered order for each size below 512; all longer lists share a single one, which
    // starts afresh whenever the size changes.
    thread_local std::vector<std::vector<size_t>> orders(kSizesKept);
    thread_local std::vector<size_t> longer;
    thread_local std::vector<unsigned char> placed;
    const size_t size = m_Values.size();
    std::vector<size_t>& order = size < kSizesKept ? orders[size] : longer;
    // A size not met before starts from the order set. A kept list is always a permutation of the
    // positions, because the sort below only shifts entries, so it is a valid start for any values
    // of that size.
    if (order.size() != size) {
        order.resize(size);
        for (size_t i = 0; i < size; ++i) order[i] = i;
    }
    // Keys set as B, A, C turn the order 0, 1, 2 into 1, 0, 2. The next object with the same
    // layout starts from 1, 0, 2 and finds each position in place after one comparison.
    for (size_t i = 1; i < size; ++i) {
        const size_t moving = order[i];
        size_t at = i;
        while (at > 0) {
            const size_t before = order[at - 1];
            const int c = KeyCompare(m_Values[moving], m_Values[before]);
            // Among equal keys the one set earlier stays in front. The pass that drops duplicates
            // relies on this to find the last word at the end of each run.
            if (c > 0 || (c == 0 && moving > before)) break;
            order[at] = before;
            --at;
        }
        order[at] = moving;
    }
    // The entries move into that order in place, one cycle of the
    // permutation at a time.
    placed.assign(size, 0);
    for (size_t start = 0; start < size; ++start) {
        // Skips positions that an earlier cycle has filled, and entries already in place. Walking
        // a cycle twice would move its entries out of order again.
        if (placed[start] || order[start] == start) continue;
        // With the order 1, 2, 0 the first entry is held aside, the second moves to 0, the third
        // to 1, and the held one fills 2. Without holding it, the first move would overwrite it.
        Entry held = std::move(m_Values[start]);
        size_t at = start;
        while (order[at] != start) {
            m_Values[at] = std::move(m_Values[order[at]]);
            placed[at] = 1;
            at = order[at];
        }
        m_Values[at] = std::move(held);
        placed[at] = 1;
    }
    // The last word on each key counts; a removal leaves nothing.
    size_t kept = 0;
    for (size_t k = 0; k < size; ++k) {
        Entry& entry = m_Values[k];
        if (k + 1 < size) {
            // Equal keys are neighbours now, so an entry with an equal successor has been
            // overridden. A Set followed by a Remove leaves just the removal, which is dropped
            // below; a Remove followed by a Set keeps the value.
            const Entry& next = m_Values[k + 1];
            if (next.ComponentIndex == entry.ComponentIndex && next.Attribute == entry.Attribute)
                continue;
        }
        if (entry.Removed) continue;
        // kept never passes k, so a move only fills places already dealt with, and the neighbour
        // still to be compared is intact.
        if (kept != k) m_Values[kept] = std::move(entry);
        ++kept;
    }
    m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(kept), m_Values.end());
    // Further calls return at once until Set or Remove clears the flag.
    m_Settled = true;
    return m_Values;
}

namespace {
// The statement texts of groups of up to kResultGroup rows of results that
// share the object and the case, bound once per statement; the marks depend
// only on the engine, so the texts are kept per thread and engine.
constexpr size_t kResultGroup = 32;

// The list is indexed by the number of rows: texts[n] is the statement for n rows. Callers bind
// the object and the case once, then three values for each row.
const std::vector<QString>& SharedKeyResultTexts(SqlDialect& dialect, const QString& one) {
    struct Kept {
        const std::type_info* Engine = nullptr;
        QString One;
        std::vector<QString> Texts;
    };
    thread_local std::deque<Kept> kept;  // what was handed out stays where it is
    const std::type_info& engine = typeid(dialect);
    // Matches on the dialect's dynamic type and on the one-row statement, since InsertAll and
    // StoreResults pass different statements. Type information lives as long as the program, so
    // keeping its address is sound.
    for (const Kept& texts : kept)
        if (*texts.Engine == engine && texts.One == one) return texts.Texts;
    kept.push_back({&engine, one,
                    RowGroupTextsSharing(one, QStringLiteral("(?, ?, ?, ?, ?)"), 2, kResultGroup,
                                         [&](int n) { return dialect.NumberedMark(n); })});
    return kept.back().Texts;
}
}  // namespace

// Uses a plain INSERT, which does not replace rows, so it is for an object and case that have none
// of these keys stored. Values() makes sure that no key appears twice within the list itself.
void NewResults::InsertAll(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    // Rows go in groups per statement; the statement text depends only on
    // the group's size, every value is bound.
    static const QString one = QStringLiteral(
        "INSERT INTO results (oid, case_oid, attribute, component_index, value)"
        " VALUES (?, ?, ?, ?, ?)");
    const std::vector<QString>& texts = SharedKeyResultTexts(db.Dialect(), one);
    const std::vector<Entry>& rows = Values();
    thread_local SqlValues values;
    // 70 rows go as groups of 32, 32 and 6; an empty list runs no statement.
    for (size_t first = 0; first < rows.size(); first += kResultGroup) {
        const size_t count = std::min(kResultGroup, rows.size() - first);
        values.clear();
        // A full group binds 2 + 32 x 3 = 98 values. The list is reused between calls on the
        // thread, so it is cleared before each group.
        values.reserve(2 + count * 3);
        values.emplace_back(oid);
        values.emplace_back(caseOid);
        for (size_t i = first; i < first + count; ++i) {
            values.emplace_back(rows[i].Attribute);
            values.emplace_back(rows[i].ComponentIndex);
            values.emplace_back(rows[i].Value);
        }
        db.ExecuteValues(texts[count], values);
    }
}

namespace {
// Appends the pieces with one growth of out.
void AppendPieces(QString& out, std::initializer_list<QStringView> pieces) {
    // The whole size is added up first so that out is resized once. No piece may view out itself,
    // because the resize can move its buffer.
    qsizetype size = 0;
    for (QStringView piece : pieces) size += piece.size();
    qsizetype at = out.size();
    out.resize(at + size);
    QChar* data = out.data();
    for (QStringView piece : pieces) {
        std::copy_n(piece.data(), piece.size(), data + at);
        at += piece.size();
    }
}
}  // namespace

// Unlike StoreCheckedResult, a refused value is reported inside the reply as an error element, and
// the caller's other attributes go on. With pending given, no result reaches the table here; the
// entries wait for InsertAll.
void AppendStoredResult(QString& reply, WorkspaceDatabase& db, const StoredObject& object,
                        qint32 caseOid, const QString& attribute, const QString& value,
                        NewResults* pending) {
    // This runs for every value of every write: what the name needs is
    // worked out once per name and class.
    static const QString attEnd = QStringLiteral("</Att>");
    const AttributeWriteFact& fact = db.WriteFacts().Of(object.Class, attribute);
    // A plain number is a Real's value as it stands, and needs no escaping.
    const bool plainNumber = fact.Real && IsPlainFiniteNumber(value);
    // An empty value is a removal, so it skips the type check, as does an attribute the class does
    // not define.
    if (fact.Def && !value.isEmpty() && !plainNumber) {
        if (auto problem = CheckAttributeValue(*fact.Def, value)) {
            reply += fact.OpeningTag % KelvoError(*problem) % attEnd;
            return;
        }
    }
    const AttributeName& parsed = fact.Parsed;
    if (pending) {
        // The removal is passed on as an entry of its own, since the same write may already have
        // set this key.
        if (value.isEmpty())
            pending->Remove(parsed.Base, parsed.ComponentIndex);
        else
            pending->Set(parsed.Base, parsed.ComponentIndex, value);
    } else if (value.isEmpty()) {
        db.Execute(QStringLiteral("DELETE FROM results WHERE oid = ? AND case_oid = ? AND"
                                  " attribute = ? AND component_index = ?"),
                   {object.OID, caseOid, parsed.Base, parsed.ComponentIndex});
    } else {
        db.Execute(db.Dialect().StoreResultStatement(),
                   {object.OID, caseOid, parsed.Base, parsed.ComponentIndex, value});
    }
    // A plain prefix as long as the value means that nothing needs escaping, so the pieces can be
    // copied as they are. Testing plainNumber first spares the scan for numbers.
    if (plainNumber || XmlPlainPrefix(value) == value.size()) {
        AppendPieces(reply, {fact.Head, value, attEnd});
        return;
    }
    reply += fact.Head;
    AppendXmlEscaped(reply, value);
    reply += attEnd;
}

// Answers false, with nothing stored, when the attribute's type rejects the value; the caller
// decides what to do about it. An empty value deletes the row and counts as success even if there
// was none.
bool StoreCheckedResult(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
                        const QString& attribute, const QString& value) {
    const AttributeName parsed = ParseAttributeName(attribute);
    if (!value.isEmpty())
        if (const AttributeDef* def = db.Catalog().Attribute(object.Class, parsed.Base))
            if (CheckAttributeValue(*def, value)) return false;
    if (value.isEmpty())
        db.Execute(QStringLiteral("DELETE FROM results WHERE oid = ? AND case_oid = ? AND"
                                  " attribute = ? AND component_index = ?"),
                   {object.OID, caseOid, parsed.Base, parsed.ComponentIndex});
    else
        db.Execute(db.Dialect().StoreResultStatement(),
                   {object.OID, caseOid, parsed.Base, parsed.ComponentIndex, value});
    return true;
}

// Stores the values as given: types are not checked, and an empty text becomes a row instead of a
// removal. CopyLiqToLiq1 checks the types, takes out removals and merges equal keys before it
// calls this.
void StoreResults(WorkspaceDatabase& db, qint32 oid, qint32 caseOid,
                  const std::vector<std::pair<AttributeName, QString>>& values) {
    // The dialect's statement for one row, in groups of rows that share the
    // object and the case.
    const std::vector<QString>& texts =
        SharedKeyResultTexts(db.Dialect(), db.Dialect().StoreResultStatement());
    thread_local SqlRow bound;
    for (size_t first = 0; first < values.size(); first += kResultGroup) {
        const size_t count = std::min(kResultGroup, values.size() - first);
        bound.clear();
        bound.reserve(2 + count * 3);
        bound.emplace_back(oid);
        bound.emplace_back(caseOid);
        for (size_t i = first; i < first + count; ++i) {
            bound.emplace_back(values[i].first.Base);
            bound.emplace_back(values[i].first.ComponentIndex);
            bound.emplace_back(values[i].second);
        }
        // Only the final group goes through ExecuteLastWrite, so with more than 32 values the
        // earlier groups are ordinary writes.
        if (first + count == values.size())
            db.ExecuteLastWrite(texts[count], bound);
        else
            db.Execute(texts[count], bound);
    }
    // The list outlives the call on this thread; clearing it lets go of the texts bound last.
    bound.clear();
}

QString StoreResult(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
                    const QString& attribute, const QString& value, NewResults* pending) {
    QString element;
    AppendStoredResult(element, db, object, caseOid, attribute, value, pending);
    return element;
}

// Takes the base name and the index apart and does not parse: a component's value is asked for as
// "FLOW" with 2, not as "FLOW(2)".
std::optional<QString> ReadResult(WorkspaceDatabase& db, qint32 oid, qint32 caseOid,
                                  const QString& attribute, int componentIndex) {
    const QVariant value = db.Scalar(QStringLiteral("SELECT value FROM results WHERE oid = ? AND"
                                                    " case_oid = ? AND attribute = ? AND"
                                                    " component_index = ?"),
                                     {oid, caseOid, attribute, componentIndex});
    // Keeps a missing result apart from one stored as an empty text.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

std::vector<StoredResult> ReadResults(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    std::vector<StoredResult> results;
    for (const auto& row : db.Rows(QStringLiteral("SELECT attribute, component_index, value FROM"
                                                  " results WHERE oid = ? AND case_oid = ?"
                                                  " ORDER BY attribute, component_index"),
                                   {oid, caseOid}))
        results.push_back({row[0].toString(), row[1].toInt(), row[2].toString()});
    return results;
}

namespace {
// Runs the statement once per group of OIDs; "%1" in it stands for the
// group's placeholders, as often as the statement needs them. The text
// depends only on the group's size, every OID is bound.
constexpr size_t kOidGroup = 200;

template <typename Each>
void ForEachGroup(const std::vector<qint32>& oids, Each each) {
    // 450 OIDs go as groups of 200, 200 and 50. An empty list never reaches the callback, so no
    // statement with an empty IN () is built.
    for (size_t first = 0; first < oids.size(); first += kOidGroup) {
        const size_t count = std::min(kOidGroup, oids.size() - first);
        QString marks;
        for (size_t i = 0; i < count; ++i)
            marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        each(marks, std::vector<qint32>(oids.begin() + static_cast<std::ptrdiff_t>(first),
                                        oids.begin() + static_cast<std::ptrdiff_t>(first + count)));
    }
}

void RunForGroup(WorkspaceDatabase& db, const QString& statement, const QString& marks,
                 const std::vector<qint32>& group) {
    const QString sql = QString(statement).replace(QStringLiteral("%1"), marks);
    // Counted in the original statement, because the replaced text has no marker left.
    const int uses = static_cast<int>(statement.count(QStringLiteral("%1")));
    SqlRow values;
    values.reserve(group.size() * static_cast<size_t>(uses));
    // The whole group is bound again for each use, matching the order of the marks: two uses with
    // three OIDs bind six values, the three in a row and then the same three.
    for (int use = 0; use < uses; ++use)
        for (qint32 oid : group) values.emplace_back(oid);
    db.Execute(sql, values);
}

// Drops 0 and negative values, which name no object here, as well as repeats: 5, 0, 3, 5 becomes
// 3, 5. The result is sorted, which the binary search in DeleteStoredObjects needs.
std::vector<qint32> Distinct(const std::vector<qint32>& oids) {
    std::vector<qint32> distinct;
    for (qint32 oid : oids)
        if (oid > 0) distinct.push_back(oid);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    return distinct;
}
}  // namespace

// Collects from every group before raising, so one message names all the locked objects. An OID
// without a row is passed over silently.
void RefuseLocked(WorkspaceDatabase& db, const std::vector<qint32>& oids, const QString& what) {
    QStringList locked;
    ForEachGroup(Distinct(oids), [&](const QString& marks, const std::vector<qint32>& group) {
        SqlRow values(group.begin(), group.end());
        for (const auto& row :
             db.Rows(QStringLiteral("SELECT oid, name FROM objects WHERE oid IN (%1) AND"
                                    " editable = 0 ORDER BY oid")
                         .arg(marks),
                     values))
            locked << QStringLiteral("Object %1 (%2) is locked: %3")
                          .arg(row[0].toString(), row[1].toString(), what);
    });
    if (!locked.isEmpty()) throw Failure(KelvoError(locked.join(QStringLiteral("; "))));
}

// The run-data object, locked objects and locked children are all looked for before the first
// statement that changes anything, so a refusal leaves the workspace as it was.
void DeleteStoredObjects(WorkspaceDatabase& db, const std::vector<qint32>& oids) {
    const std::vector<qint32> doomed = Distinct(oids);
    if (std::binary_search(doomed.begin(), doomed.end(), kRunDataOid))
        throw Failure(KelvoError(QStringLiteral("The run-data object cannot be deleted")));
    RefuseLocked(db, doomed, QStringLiteral("it cannot be deleted"));
    // Deleting a parent sets parent_oid to NULL in its children, which would change a locked
    // child; such a child therefore holds its parent back.
    QStringList orphans;
    ForEachGroup(doomed, [&](const QString& marks, const std::vector<qint32>& group) {
        SqlRow values(group.begin(), group.end());
        for (const auto& row :
             db.Rows(QStringLiteral("SELECT c.oid, c.name, c.parent_oid FROM objects c WHERE"
                                    " c.parent_oid IN (%1) AND c.editable = 0 ORDER BY c.oid")
                         .arg(marks),
                     values))
            orphans << QStringLiteral("Object %1 cannot be deleted: its child %2 (%3) is locked")
                           .arg(row[2].toString(), row[0].toString(), row[1].toString());
    });
    if (!orphans.isEmpty()) throw Failure(KelvoError(orphans.join(QStringLiteral("; "))));

    // Diagrams share the OID space; their graphics go with them. Children
    // stay, without a parent.
    static const QStringList statements = {
        QStringLiteral("DELETE FROM simulation_case_members WHERE member_oid IN (%1)"),
        QStringLiteral("DELETE FROM connector_points WHERE connector_oid IN (SELECT oid FROM"
                       " diagram_connectors WHERE diagram_oid IN (%1) UNION SELECT oid FROM"
                       " diagram_connectors WHERE object_oid IN (%1))"),
        QStringLiteral("DELETE FROM diagram_connectors WHERE diagram_oid IN (%1)"),
        QStringLiteral("DELETE FROM diagram_connectors WHERE object_oid IN (%1)"),
        QStringLiteral("DELETE FROM diagram_symbols WHERE diagram_oid IN (%1)"),
        QStringLiteral("DELETE FROM diagram_symbols WHERE object_oid IN (%1)"),
        QStringLiteral("DELETE FROM diagrams WHERE oid IN (%1)"),
        QStringLiteral("DELETE FROM results WHERE oid IN (%1)"),
        QStringLiteral("DELETE FROM object_mappings WHERE source_oid IN (%1)"),
        QStringLiteral("DELETE FROM object_mappings WHERE target_oid IN (%1)"),
        QStringLiteral("DELETE FROM stream_connectivity WHERE stream_oid IN (%1)"),
        QStringLiteral("UPDATE stream_connectivity SET from_oid = NULL WHERE from_oid IN (%1)"),
        QStringLiteral("UPDATE stream_connectivity SET to_oid = NULL WHERE to_oid IN (%1)"),
        QStringLiteral("DELETE FROM stream_links WHERE first_oid IN (%1)"),
        QStringLiteral("DELETE FROM stream_links WHERE second_oid IN (%1)"),
        QStringLiteral("DELETE FROM run_components WHERE oid IN (%1)"),
        QStringLiteral("UPDATE objects SET parent_oid = NULL WHERE parent_oid IN (%1)"),
        QStringLiteral("DELETE FROM objects WHERE oid IN (%1)"),
    };
    // The order of the list matters. Connector points are found through diagram_connectors and so
    // must go before the connectors, and parent references are cleared before the objects are
    // removed. A deleted stream takes its connectivity row along, while a deleted unit only
    // empties its end of the row. With several groups the whole list runs for one group before the
    // next.
    ForEachGroup(doomed, [&](const QString& marks, const std::vector<qint32>& group) {
        for (const QString& statement : statements) RunForGroup(db, statement, marks, group);
    });
}

}  // namespace quillon
