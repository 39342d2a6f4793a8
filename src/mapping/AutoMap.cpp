#include "mapping/AutoMap.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

bool IsAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

char16_t LowerAscii(char16_t u) {
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

// A name as the match compares it: a name in ASCII is seen as it is, any
// other through its upper-case form; two are equal, and hash alike, when
// they are equal with ASCII letters in lower case. So two names match
// exactly when their upper-case forms are equal, and a name in ASCII needs
// no text of its own.
struct NameView {
    QStringView text;

    friend bool operator==(NameView a, NameView b) {
        if (a.text.size() != b.text.size()) return false;
        for (qsizetype i = 0; i < a.text.size(); ++i)
            if (LowerAscii(a.text[i].unicode()) != LowerAscii(b.text[i].unicode())) return false;
        return true;
    }
    friend size_t qHash(NameView name, size_t seed) {
        std::array<char16_t, 128> lowered;
        if (name.text.size() > static_cast<qsizetype>(lowered.size())) {
            QString copy = name.text.toString();
            for (QChar& c : copy) c = QChar(LowerAscii(c.unicode()));
            return qHash(QStringView(copy), seed);
        }
        for (qsizetype i = 0; i < name.text.size(); ++i)
            lowered[static_cast<size_t>(i)] = LowerAscii(name.text[i].unicode());
        return qHash(QStringView(lowered.data(), name.text.size()), seed);
    }
};

// The views of one run: names in ASCII are viewed in place, the upper-case
// forms of the others are held here.
class NameViews {
public:
    NameView Of(const QString& name, bool& ascii) {
        ascii = IsAscii(name);
        if (ascii) return {name};
        m_Upper.push_back(name.toUpper());
        return {m_Upper.back()};
    }

private:
    // A QString's text stays where it is when the vector moves it.
    std::vector<QString> m_Upper;
};

// The object of a list entry; folded, when not null, is FoldKey(name) and
// hash its KeyHash.
const CDbObject* ObjectOf(const DbObjectSet* set, const QString& name, QStringView folded,
                          size_t hash) {
    if (!set) return nullptr;
    const DbObjectPtr* found = folded.isNull() ? set->Find(name) : set->FindFolded(folded, hash);
    return found ? found->get() : nullptr;
}

// The class check of one pair of classes answers the same each time; most
// pairs repeat the previous pair's classes.
class ClassCheck {
public:
    explicit ClassCheck(TabModel& tab) : m_Tab(tab) {}

    bool Mappable(const QString& sourceClass, const QString& targetClass) {
        if (m_HasLast && sourceClass == m_Last.first && targetClass == m_Last.second)
            return m_LastAnswer;
        std::pair<QString, QString> classes(sourceClass, targetClass);
        auto known = m_Known.constFind(classes);
        if (known == m_Known.constEnd())
            known = m_Known.insert(
                classes, IsMappable(m_Tab.Mapper().QuillonClasses.get(),
                                    m_Tab.Mapper().IsDerivedClass(), sourceClass, targetClass));
        m_Last = std::move(classes);
        m_LastAnswer = *known;
        m_HasLast = true;
        return m_LastAnswer;
    }

private:
    TabModel& m_Tab;
    QHash<std::pair<QString, QString>, bool> m_Known;
    std::pair<QString, QString> m_Last;
    bool m_LastAnswer = false;
    bool m_HasLast = false;
};

struct Pair {
    int source;
    int target;
    bool asciiSource;
    bool asciiTarget;
};

// The walk of the lists by name alone: every source from the bottom takes the
// first target of its name from the top that is left.
std::vector<Pair> WalkNames(MapList& sources, MapList& targets) {
    NameViews views;
    // The targets of each name, top first: each name leads to its first row,
    // each row to the next of the same name.
    const int targetCount = targets.ListCount();
    std::vector<char> asciiTarget(static_cast<size_t>(targetCount));
    QHash<NameView, int> firstOfName;
    firstOfName.reserve(targetCount);
    std::vector<int> nextOfName(static_cast<size_t>(targetCount), -1);
    for (int row = targetCount - 1; row >= 0; --row) {
        bool ascii = false;
        const NameView name = views.Of(targets.ListText(row), ascii);
        asciiTarget[static_cast<size_t>(row)] = ascii;
        int& first = firstOfName[name];
        if (first != 0) nextOfName[static_cast<size_t>(row)] = first - 1;
        first = row + 1;  // 0: no row (a new entry)
    }
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<size_t>(std::min(sources.ListCount(), targetCount)));
    for (int row = sources.ListCount() - 1; row >= 0 && targetCount > 0; --row) {
        bool ascii = false;
        const NameView name = views.Of(sources.ListText(row), ascii);
        const auto it = firstOfName.find(name);
        if (it == firstOfName.end() || *it == 0) continue;
        const int target = *it - 1;
        const int next = nextOfName[static_cast<size_t>(target)];
        *it = next < 0 ? 0 : next + 1;
        pairs.push_back({row, target, ascii, asciiTarget[static_cast<size_t>(target)] != 0});
    }
    return pairs;
}

}  // namespace

void AutoMap(TabModel& tab) {
    QString message;
    {
        TabModel::Action action(tab);
        const int noted = tab.SelectedRow();
        MapList& sources = tab.SourceList();
        MapList& targets = tab.TargetList();
        // The class check only ends the walk, so the pairs before the first
        // refused one are the walk's either way; the checks follow in walk
        // order. A source in ASCII is folded once for its own look-up, its
        // target's (when that is in ASCII too) and its filing.
        std::vector<Pair> pairs = WalkNames(sources, targets);
        // The folded names of ASCII sources, one after another in one buffer.
        size_t foldedLength = 0;
        for (const Pair& pair : pairs)
            if (pair.asciiSource)
                foldedLength += static_cast<size_t>(sources.ListText(pair.source).size());
        std::vector<char16_t> foldBuffer(foldedLength);
        std::vector<QStringView> folded(pairs.size());
        std::vector<size_t> hashes(pairs.size());
        size_t foldedAt = 0;
        ClassCheck classes(tab);
        bool refused = false;
        for (size_t p = 0; p < pairs.size(); ++p) {
            const Pair& pair = pairs[p];
            const QString& key = sources.ListText(pair.source);
            const QString& item = targets.ListText(pair.target);
            if (pair.asciiSource) {
                char16_t* out = foldBuffer.data() + foldedAt;
                FoldAsciiKeyInto(key, out);
                folded[p] = QStringView(out, key.size());
                foldedAt += static_cast<size_t>(key.size());
                hashes[p] = KeyHash(folded[p]);
            }
            const CDbObject* s = ObjectOf(tab.Sources(), key, folded[p], hashes[p]);
            const CDbObject* t = ObjectOf(tab.Targets(), item,
                                          pair.asciiTarget ? folded[p] : QStringView(), hashes[p]);
            if (!s || !t || !classes.Mappable(s->Class(), t->Class())) {
                QString pairKey = key, pairItem = item;
                int keyColumn = 0;
                message = MappingActions::RefusalOf(tab, pairKey, pairItem, keyColumn)
                              .value_or(QString());
                refused = true;
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(p), pairs.end());
                break;
            }
        }
        if (!pairs.empty()) {
            // The pairs as MappingActions::AddPair files them, with the tab's
            // set looked up once.
            CGridMapping& set = MappingSetOf(tab.Mapper().GridMappings, tab.GridName());
            MapTable& table = tab.Table();
            set.Reserve(static_cast<int>(pairs.size()), 0);
            table.Reserve(static_cast<int>(pairs.size()), 0);
            std::vector<int> sourceRows, targetRows;
            sourceRows.reserve(pairs.size());
            targetRows.reserve(pairs.size());
            // Row 1 stays blank only while blank pairs fill it; adding to a
            // key's row never empties a row.
            bool blankFirstRow = table.IsBlankRow(1);
            for (size_t p = 0; p < pairs.size(); ++p) {
                const Pair& pair = pairs[p];
                const QString& key = sources.ListText(pair.source);
                const QString& item = targets.ListText(pair.target);
                if (pair.asciiSource)
                    set.AddFolded(folded[p], key, item, 0, hashes[p]);
                else
                    set.Add(key, item, 0);
                if (blankFirstRow) {
                    table.SetRow(1, key, item, 0);
                    blankFirstRow = key.isEmpty() && item.isEmpty();
                } else {
                    table.AddToKeyRow(key, item, 0);
                }
                sourceRows.push_back(pair.source);
                targetRows.push_back(pair.target);
            }
            // Sources were taken from the bottom up.
            std::reverse(sourceRows.begin(), sourceRows.end());
            std::sort(targetRows.begin(), targetRows.end());
            sources.RemoveRows(sourceRows);
            targets.RemoveRows(targetRows);
            tab.Mapper().MappingsModified = true;
        }
        if (!refused && noted >= 1 && !tab.Table().Cell(noted, 0).isEmpty())
            MappingActions::SelectGridRow(tab, noted);
    }
    if (!message.isEmpty())
        tab.Mapper().Report().Message(Reporter::Kind::Error, message, MappingActions::kMessageTitle,
                                      Reporter::Buttons::Ok);
    MappingActions::UpdateButtons(tab);
}
