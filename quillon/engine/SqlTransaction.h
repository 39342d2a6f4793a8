#pragma once

class QSqlDatabase;

namespace quillon {

// One write transaction: begun on construction, committed only by Commit,
// rolled back when it goes out of scope uncommitted (early return or
// exception). Raises Failure when the workspace cannot be locked.
class SqlTransaction {
public:
    explicit SqlTransaction(QSqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void Commit();
    bool IsOpen() const { return m_Open; }

private:
    QSqlDatabase& m_Db;
    bool m_Open = false;
};

}  // namespace quillon
