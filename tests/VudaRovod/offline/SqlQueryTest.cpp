// The store's statement wrapper on an in-memory database: failed prepares, bindings across
// resets, columns by name, the step and success rules, and closing a connection that still has
// statements prepared on it.
#include "Kernel/Sql/VRSqlQuery.h"
#include "Kernel/Sql/VRSqlTransaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class SqlQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_pDb), SQLITE_OK);
        ASSERT_EQ(VRSqlQuery::executeOnce(m_pDb, "CREATE TABLE t(id INTEGER, name TEXT, data BLOB)"), 0);
    }
    void TearDown() override { sqlite3_close(m_pDb); }
    sqlite3* m_pDb = nullptr;
};

TEST_F(SqlQueryTest, AFailedPrepareFailsEveryStep)
{
    VRSqlQuery broken(m_pDb, "SELEKT nothing");
    EXPECT_FALSE(broken.isPrepared());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(broken.execute());
        EXPECT_NE(broken.lastResult(), 0);
        EXPECT_TRUE(broken.hasReachedEnd());
    }
    broken.bind("x", "1");  // nothing to bind to, nothing happens
    VRSqlQuery noDatabase(nullptr, "SELECT 1");
    EXPECT_FALSE(noDatabase.execute());
    EXPECT_FALSE(noDatabase.succeeded());
    EXPECT_EQ(noDatabase.getInt("1"), 0);
}

TEST_F(SqlQueryTest, BindingsSurviveAResetAndAFinishedWriteReadsAsSuccess)
{
    VRSqlQuery insert(m_pDb, "INSERT INTO t (id, name, data) VALUES (:id, :name, :data)");
    insert.bind("id", "7");
    insert.bind("name", std::string("seven"));
    const char bytes[] = {'\0', 'a', '\0'};
    insert.bind("data", bytes, sizeof bytes);
    EXPECT_FALSE(insert.execute());
    EXPECT_TRUE(insert.succeeded()) << "a finished statement is reset at once";
    insert.resetQuery();
    insert.bind("id", "8");
    insert.execute();
    EXPECT_TRUE(insert.succeeded());

    VRSqlQuery select(m_pDb, "SELECT * FROM t ORDER BY id");
    ASSERT_TRUE(select.execute());
    EXPECT_EQ(select.getInt("id"), 7);
    EXPECT_EQ(select.getText("name"), "seven");
    const void* data = nullptr;
    size_t length = 0;
    select.getBlob("data", data, length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::string(static_cast<const char*>(data), length), std::string(bytes, 3));
    // A name the statement does not have reads as NULL: no text, 0.
    EXPECT_FALSE(select.getText("missing"));
    EXPECT_EQ(select.getInt64("missing"), 0);
    EXPECT_EQ(select.getFormattedText("missing"), "(null)");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.getInt("id"), 8) << "the name and blob bindings stayed";
    EXPECT_EQ(select.getText("name"), "seven");
    EXPECT_FALSE(select.step());
    EXPECT_TRUE(select.hasReachedEnd());

    // A nothing binds NULL; a text is copied when bound.
    std::string name = "nine";
    insert.bind("id", "9");
    insert.bind("name", std::optional<std::string>(name));
    name = "changed";
    insert.execute();
    VRSqlQuery nine(m_pDb, "SELECT name FROM t WHERE id = 9");
    ASSERT_TRUE(nine.execute());
    EXPECT_EQ(nine.getText("name"), "nine");
}

TEST_F(SqlQueryTest, AFailedWriteKeepsItsCodeAndATransactionEndsWhole)
{
    ASSERT_EQ(VRSqlQuery::executeOnce(m_pDb, "CREATE UNIQUE INDEX u ON t (id)"), 0);
    VRSqlQuery insert(m_pDb, "INSERT INTO t (id) VALUES (:id)");
    {
        VRSqlTransaction transaction(m_pDb);
        insert.bind("id", "1");
        insert.execute();
        EXPECT_TRUE(insert.succeeded());
        insert.execute();
        EXPECT_EQ(insert.lastResult(), SQLITE_CONSTRAINT);
        transaction.rollback();
    }
    EXPECT_NE(sqlite3_get_autocommit(m_pDb), 0);
    {
        VRSqlTransaction transaction(m_pDb);
        insert.bind("id", "2");
        insert.execute();
        {
            VRSqlSavepoint savepoint(m_pDb, "inner");
            insert.bind("id", "3");
            insert.execute();
            savepoint.rollback();
        }
        EXPECT_TRUE(transaction.commit());
    }
    VRSqlQuery ids(m_pDb, "SELECT group_concat(id) AS ids FROM t");
    ASSERT_TRUE(ids.execute());
    EXPECT_EQ(ids.getText("ids"), "2");
}

// Whoever closes a connection finalises its statements first: the connection then closes at once
// (sqlite3_close, not a half-closed connection held by the statements), even in the middle of a
// read; the statements fail safely afterwards and prepare again on a new connection. Statements
// of another connection are left alone.
TEST_F(SqlQueryTest, FinalisingAConnectionsStatementsLetsItCloseAndTheStatementsFailSafely)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &other), SQLITE_OK);
    ASSERT_EQ(VRSqlQuery::executeOnce(m_pDb, "INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')"), 0);
    sqlite3* database = m_pDb;
    VRSqlQuery insert(database, "INSERT INTO t (id) VALUES (:id)");
    VRSqlQuery select(database, "SELECT name FROM t ORDER BY id");
    VRSqlQuery elsewhere(other, "SELECT 7 AS seven");
    VRSqlQuery broken(database, "SELEKT nothing");
    insert.bind("id", "3");
    ASSERT_TRUE(select.execute());  // mid-read: the statement is busy
    EXPECT_EQ(sqlite3_close(database), SQLITE_BUSY) << "the statements keep the connection open";

    EXPECT_EQ(VRSqlQuery::finalizeAll(database), 2);
    EXPECT_EQ(sqlite3_close(database), SQLITE_OK);
    m_pDb = nullptr;
    EXPECT_EQ(VRSqlQuery::finalizeAll(database), 0);

    for (VRSqlQuery* query : {&insert, &select, &broken}) {
        EXPECT_FALSE(query->isPrepared());
        EXPECT_FALSE(query->execute());
        EXPECT_EQ(query->lastResult(), SQLITE_MISUSE);
        EXPECT_FALSE(query->executeWrite());
        EXPECT_EQ(query->getText("name"), std::nullopt);
        EXPECT_TRUE(query->isNull("name"));
        query->bind("id", "4");
        query->resetQuery();
    }
    ASSERT_TRUE(elsewhere.execute());
    EXPECT_EQ(elsewhere.getInt("seven"), 7);

    ASSERT_EQ(sqlite3_open(":memory:", &m_pDb), SQLITE_OK);
    ASSERT_EQ(VRSqlQuery::executeOnce(m_pDb, "CREATE TABLE t(id INTEGER, name TEXT)"), 0);
    insert.reset(m_pDb, "INSERT INTO t (id) VALUES (:id)");
    insert.bind("id", "5");
    EXPECT_TRUE(insert.executeWrite());
    EXPECT_EQ(VRSqlQuery::finalizeAll(other), 1);
    EXPECT_EQ(sqlite3_close(other), SQLITE_OK);
    EXPECT_FALSE(elsewhere.execute());
}

} // namespace
