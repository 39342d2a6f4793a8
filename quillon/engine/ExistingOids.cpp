#include "quillon/engine/ExistingOids.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <algorithm>
#include <limits>

namespace quillon {

namespace {

// Each run of sorted OIDs in [begin, end) whose neighbours lie at most gap
// apart, as the positions of its first and last OID.
template <typename Visit>
void ForEachRun(const std::vector<qint32>& oids, size_t begin, size_t end, qint64 gap,
                Visit visit) {
    for (size_t first = begin; first < end;) {
        size_t last = first;
        while (last + 1 < end && qint64(oids[last + 1]) - oids[last] <= gap) ++last;
        visit(first, last);
        first = last + 1;
    }
}

qint64 Width(qint32 low, qint32 high) {
    return qint64(high) - low + 1;
}

// The statements of one table, built once per table name.
struct TableStatements {
    QString Count;
    QString Read;
};

const TableStatements& StatementsOf(const QString& table) {
    static const TableStatements objects{
        QStringLiteral("SELECT COUNT(*) FROM objects WHERE oid BETWEEN ? AND ?"),
        QStringLiteral("SELECT oid FROM objects WHERE oid BETWEEN ? AND ?")};
    static const TableStatements diagrams{
        QStringLiteral("SELECT COUNT(*) FROM diagrams WHERE oid BETWEEN ? AND ?"),
        QStringLiteral("SELECT oid FROM diagrams WHERE oid BETWEEN ? AND ?")};
    if (table == QLatin1String("diagrams")) return diagrams;
    Q_ASSERT(table == QLatin1String("objects"));
    return objects;
}

}  // namespace

ExistingOids::ExistingOids(WorkspaceDatabase& db, const QString& table, std::vector<qint32> oids) {
    std::sort(oids.begin(), oids.end());
    oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
    const TableStatements& sql = StatementsOf(table);
    const auto count = [&](qint32 low, qint32 high) {
        return db.Scalar(sql.Count, {low, high}).toLongLong();
    };
    const auto keep = [&](qint32 low, qint32 high) { m_Ranges.emplace_back(low, high); };
    const auto read = [&](qint32 low, qint32 high) {
        for (const SqlRow& row : db.Rows(sql.Read, {low, high})) {
            const qint32 oid = row[0].toInt();
            m_Ranges.emplace_back(oid, oid);
        }
    };
    // Counting the rows between two OIDs asked for costs less than a
    // statement of their own up to about the first gap, reading them up to
    // about the second.
    constexpr qint64 kCountedGap = 64;
    constexpr qint64 kReadGap = 8;
    ForEachRun(oids, 0, oids.size(), kCountedGap, [&](size_t first, size_t last) {
        const qint64 found = count(oids[first], oids[last]);
        if (found == Width(oids[first], oids[last])) return keep(oids[first], oids[last]);
        if (found == 0) return;
        ForEachRun(oids, first, last + 1, kReadGap, [&](size_t from, size_t to) {
            const bool counted = from == first && to == last;
            const qint64 inRun = counted ? found : count(oids[from], oids[to]);
            if (inRun == Width(oids[from], oids[to]))
                keep(oids[from], oids[to]);
            else if (inRun > 0)
                read(oids[from], oids[to]);
        });
    });
    std::sort(m_Ranges.begin(), m_Ranges.end());
}

bool ExistingOids::Contains(qint32 oid) const {
    // The last range that starts at or before the OID.
    auto at = std::upper_bound(m_Ranges.begin(), m_Ranges.end(),
                               std::pair(oid, std::numeric_limits<qint32>::max()));
    return at != m_Ranges.begin() && oid <= (--at)->second;
}

}  // namespace quillon
