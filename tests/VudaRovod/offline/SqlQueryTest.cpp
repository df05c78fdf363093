// The store's statement wrapper on an in-memory database: failed prepares, bindings across
// resets, columns by name, the step and success rules.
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

} // namespace
