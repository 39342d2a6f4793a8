#include "mapping/AutoMap.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"

#include "model/FlatIndex.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

char16_t LowerAscii(char16_t u) {
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

// The names of one list with ASCII letters lowered, one after another in one
// buffer: a name in ASCII as it is (so its entry is FoldKey(name)), any other
// through its upper-case form. Two names match exactly when their entries are
// equal. Each entry keeps its KeyHash, for the walk and the look-ups after it.
class LoweredNames {
public:
    struct Name {
        size_t at;
        qsizetype size;
        size_t hash;
        bool ascii;
    };

    explicit LoweredNames(const MapList& list) {
        const int count = list.ListCount();
        size_t length = 0;
        for (int row = 0; row < count; ++row)
            length += static_cast<size_t>(list.ListText(row).size());
        m_Text.reserve(length);
        m_Names.resize(static_cast<size_t>(count));
        // Bottom up, as the walk takes them.
        for (int row = count - 1; row >= 0; --row)
            Lower(list.ListText(row), m_Names[static_cast<size_t>(row)]);
    }

    const Name& operator[](int row) const { return m_Names[static_cast<size_t>(row)]; }
    QStringView View(const Name& name) const {
        return QStringView(m_Text.data() + name.at, name.size);
    }

private:
    void Lower(const QString& name, Name& out) {
        out.at = m_Text.size();
        // Lowered while it is tested for ASCII; any other is lowered again
        // from its upper-case form.
        char16_t seen = Write(name, out);
        out.ascii = seen < 0x80;
        if (!out.ascii) {
            m_Text.resize(out.at);
            Write(name.toUpper(), out);
        }
        out.hash = KeyHash(View(out));
    }
    // Writes the text lowered at out.at; answers all its code units or-ed.
    char16_t Write(const QString& text, Name& out) {
        out.size = text.size();
        m_Text.resize(out.at + static_cast<size_t>(text.size()));
        const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
        char16_t* into = m_Text.data() + out.at;
        char16_t seen = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            seen |= from[i];
            into[i] = LowerAscii(from[i]);
        }
        return seen;
    }

    std::vector<char16_t> m_Text;
    std::vector<Name> m_Names;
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
    bool asciiTarget;
};

// The walk of the lists by name alone: every source from the bottom takes the
// first target of its name from the top that is left.
std::vector<Pair> WalkNames(const LoweredNames& sourceNames, int sourceCount,
                            const LoweredNames& targetNames, int targetCount) {
    // The targets of each name, top first: each name leads to its first row
    // left, each row to the next of the same name.
    struct Targets {
        int named = -1;  // a row of the name, for comparing
        int first = -1;  // -1: none left
    };
    FlatIndex<Targets> firstOfName;
    firstOfName.Reserve(targetCount);
    std::vector<int> nextOfName(static_cast<size_t>(targetCount), -1);
    for (int row = targetCount - 1; row >= 0; --row) {
        const LoweredNames::Name& name = targetNames[row];
        const QStringView text = targetNames.View(name);
        Targets& targets =
            *firstOfName
                 .FindOrInsert(name.hash,
                               [&](const Targets& t) {
                                   return targetNames.View(targetNames[t.named]) == text;
                               })
                 .first;
        if (targets.named < 0) targets.named = row;
        nextOfName[static_cast<size_t>(row)] = targets.first;
        targets.first = row;
    }
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<size_t>(std::min(sourceCount, targetCount)));
    for (int row = sourceCount - 1; row >= 0 && targetCount > 0; --row) {
        const LoweredNames::Name& name = sourceNames[row];
        const QStringView text = sourceNames.View(name);
        Targets* targets = firstOfName.Find(name.hash, [&](const Targets& t) {
            return targetNames.View(targetNames[t.named]) == text;
        });
        if (!targets || targets->first < 0) continue;
        const int target = targets->first;
        targets->first = nextOfName[static_cast<size_t>(target)];
        pairs.push_back({row, target, targetNames[target].ascii});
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
        const LoweredNames sourceNames(sources);
        std::vector<Pair> pairs =
            WalkNames(sourceNames, sources.ListCount(), LoweredNames(targets), targets.ListCount());
        ClassCheck classes(tab);
        bool refused = false;
        for (size_t p = 0; p < pairs.size(); ++p) {
            const Pair& pair = pairs[p];
            const QString& key = sources.ListText(pair.source);
            const QString& item = targets.ListText(pair.target);
            const LoweredNames::Name& name = sourceNames[pair.source];
            const QStringView folded = name.ascii ? sourceNames.View(name) : QStringView();
            const CDbObject* s = ObjectOf(tab.Sources(), key, folded, name.hash);
            const CDbObject* t =
                ObjectOf(tab.Targets(), item, pair.asciiTarget ? folded : QStringView(), name.hash);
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
                const LoweredNames::Name& name = sourceNames[pair.source];
                if (name.ascii)
                    set.AddFolded(sourceNames.View(name), key, item, 0, name.hash);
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
            // Each target is taken once: marked, then read off from the top.
            std::vector<char> taken(static_cast<size_t>(targets.ListCount()));
            for (int row : targetRows) taken[static_cast<size_t>(row)] = 1;
            targetRows.clear();
            for (int row = 0; row < targets.ListCount(); ++row)
                if (taken[static_cast<size_t>(row)]) targetRows.push_back(row);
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
