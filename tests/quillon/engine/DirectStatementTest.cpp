// Writing statements run on the SQLite handle itself; these pin down that
// they store exactly what Qt's own binding stores and fail as loudly.
#include "EngineFixture.h"

#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/SqliteDialect.h"

#include <QSqlQuery>

#include <random>

using quillon::SqlRow;

namespace {

class DirectStatementTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Db().Execute("CREATE TABLE probe (k INTEGER PRIMARY KEY, v)");
    }

    // typeof() and the text of the stored value, as SQLite itself holds it.
    std::pair<QString, QString> Stored(int key) {
        auto row = Db().Row("SELECT typeof(v), CAST(v AS TEXT) FROM probe WHERE k = ?", {key});
        if (!row) return {"missing", {}};
        return {(*row)[0].toString(), (*row)[1].toString()};
    }
};

TEST_F(DirectStatementTest, DriverHandleIsReachable) {
    // The speed of every write depends on it: on SQLite it always holds.
    EXPECT_NE(quillon::sqlite::DirectStatement::Prepare(Db().Handle(), "DELETE FROM probe"),
              nullptr);
}

TEST_F(DirectStatementTest, ValuesAreStoredWithTheTypesQtWouldGiveThem) {
    struct Case {
        QVariant Value;
        const char* Type;
        QString Text;
    };
    const std::vector<Case> cases = {
        {QVariant(42), "integer", "42"},
        {QVariant(qint64(1) << 40), "integer", "1099511627776"},
        {QVariant(true), "integer", "1"},
        {QVariant(2.5), "real", "2.5"},
        {QVariant(QStringLiteral("Wärme ∆ 水")), "text", QStringLiteral("Wärme ∆ 水")},
        {QVariant(QString()), "text", ""},  // a null text is stored empty, never NULL
        {QVariant(QStringLiteral("")), "text", ""},
        {QVariant(), "null", ""},
        {QVariant(QByteArray("\x01\x02", 2)), "blob", QString::fromLatin1("\x01\x02", 2)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {int(i), cases[i].Value});
        EXPECT_EQ(Db().ChangedRows(), 1);
        const auto [type, text] = Stored(int(i));
        EXPECT_EQ(type, QString::fromLatin1(cases[i].Type)) << "case " << i;
        EXPECT_EQ(text, cases[i].Text) << "case " << i;
    }
}

TEST_F(DirectStatementTest, ReusedStatementCountsChangesAndKeepsNoOldBindings) {
    for (int k = 1; k <= 3; ++k) Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {k, k});
    Db().Execute("UPDATE probe SET v = ? WHERE k >= ?", {QStringLiteral("x"), 2});
    EXPECT_EQ(Db().ChangedRows(), 2);
    Db().Execute("UPDATE probe SET v = ? WHERE k >= ?", {QStringLiteral("y"), 4});
    EXPECT_EQ(Db().ChangedRows(), 0);
    EXPECT_EQ(Stored(1).second, "1");
    EXPECT_EQ(Stored(3).second, "x");
}

TEST_F(DirectStatementTest, FailuresNameTheWorkspaceAndLeaveTheStatementUsable) {
    Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {1, 1});
    try {
        Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {1, 2});
        FAIL() << "a duplicate key was accepted";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Description().contains(path)) << failure.Description().toStdString();
        EXPECT_TRUE(failure.Description().contains("UNIQUE"))
            << failure.Description().toStdString();
    }
    EXPECT_THROW(Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {2}), Failure);
    EXPECT_THROW(Db().Execute("INSERT INTO nowhere (k) VALUES (?)", {1}), Failure);
    Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {2, 2});
    EXPECT_EQ(Stored(2).second, "2");
}

TEST_F(DirectStatementTest, RolledBackTransactionLeavesNothing) {
    {
        quillon::SqlTransaction transaction(Db().Handle());
        Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {7, 7});
    }
    EXPECT_EQ(Stored(7).first, "missing");
    {
        quillon::SqlTransaction transaction(Db().Handle());
        Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {8, 8});
        transaction.Commit();
    }
    EXPECT_EQ(Stored(8).second, "8");
}

}  // namespace

namespace {

// Rows read through the direct statement must look exactly like the rows
// Qt's driver gives: same types, same null-ness, same values.
TEST_F(DirectStatementTest, RowsReadBackWithTheTypesQtGivesThem) {
    const std::vector<QVariant> values = {
        QVariant(42),
        QVariant(qint64(1) << 40),
        QVariant(2.5),
        QVariant(QStringLiteral("Wärme ∆ 水")),
        QVariant(QStringLiteral("")),
        QVariant(),
        QVariant(QByteArray("\x01\x00\x02", 3)),
    };
    for (size_t i = 0; i < values.size(); ++i)
        Db().Execute("INSERT INTO probe (k, v) VALUES (?, ?)", {int(i), values[i]});
    const QString sql = "SELECT k, v, (SELECT 1 FROM probe WHERE k = ?) FROM probe ORDER BY k";
    const std::vector<SqlRow> direct = Db().Rows(sql, {-1});
    QSqlQuery query(Db().Handle());
    ASSERT_TRUE(query.prepare(sql));
    query.bindValue(0, -1);
    ASSERT_TRUE(query.exec());
    size_t row = 0;
    for (; query.next(); ++row) {
        ASSERT_LT(row, direct.size());
        ASSERT_EQ(direct[row].size(), 3u);
        for (int c = 0; c < 3; ++c) {
            const QVariant expected = query.value(c);
            const QVariant& got = direct[row][static_cast<size_t>(c)];
            EXPECT_EQ(got.typeId(), expected.typeId()) << "row " << row << " column " << c;
            EXPECT_EQ(got.isNull(), expected.isNull()) << "row " << row << " column " << c;
            EXPECT_EQ(got, expected) << "row " << row << " column " << c;
        }
    }
    EXPECT_EQ(row, direct.size());
    EXPECT_TRUE(Db().Rows("SELECT k FROM probe WHERE k = ?", {99}).empty());
    EXPECT_THROW(Db().Rows("SELECT k FROM probe WHERE k = ?", {}), Failure);
}

}  // namespace

namespace {

// Texts of every length with a non-ASCII character anywhere (or none), several
// to a statement so that each lands in its own part of the shared buffer, read
// back exactly through both ways of binding.
TEST_F(DirectStatementTest, MixedTextsOfEveryLengthReadBackExactly) {
    Db().Execute("CREATE TABLE texts (k INTEGER PRIMARY KEY, a, b, c)");
    std::mt19937 random(11);
    const std::vector<char16_t> wide = {0x80, 0xE9, 0x7FF, 0x800, 0x6C34, 0xFFFD};
    const auto text = [&] {
        QString made;
        // Past 32 characters, so the copies of eight and sixteen at a time
        // meet a wide character in every place.
        const int size = static_cast<int>(random() % 41);
        const int wideAt = random() % 2 ? static_cast<int>(random() % 42) : -1;
        for (int i = 0; i < size; ++i)
            made += i == wideAt ? QChar(wide[random() % wide.size()])
                                : QChar(static_cast<char16_t>(0x01 + random() % 0x7F));
        return made;
    };
    for (int k = 0; k < 2000; ++k) {
        const QString a = text(), b = text(), c = text();
        if (k % 2)
            Db().Execute("INSERT INTO texts (k, a, b, c) VALUES (?, ?, ?, ?)", {k, a, b, c});
        else
            Db().ExecuteValues("INSERT INTO texts (k, a, b, c) VALUES (?, ?, ?, ?)",
                               {qint32(k), a, b, c});
        const auto row = Db().Row("SELECT a, b, c FROM texts WHERE k = ?", {k});
        ASSERT_TRUE(row);
        ASSERT_EQ((*row)[0].toString(), a) << k;
        ASSERT_EQ((*row)[1].toString(), b) << k;
        ASSERT_EQ((*row)[2].toString(), c) << k;
    }
}

}  // namespace
