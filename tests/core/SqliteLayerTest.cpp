// The database access layer: code names, message format, the query states and every failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "db/Sqlite.h"

namespace dtg {
namespace {

using test::TempDir;

// Returns the exception's message as a std::string; a null message becomes "<null>", so EXPECT_EQ
// never builds a string from a null pointer and a missing message shows up as a plain mismatch.
std::string messageOf(const SqliteException& e) {
    return e.errorMessage() != nullptr ? e.errorMessage() : "<null>";
}

// Runs `action` and returns the message of the SqliteException it throws.
template <typename F>
std::string thrownMessage(F&& action) {
    // Only SqliteException is caught here; any other exception leaves this helper and gtest
    // reports it as a failure of the test that called it.
    try {
        action();
    } catch (const SqliteException& e) {
        return messageOf(e);
    }
    // Reached only when the action returns normally; this sentinel then fails the comparison
    // against any expected message.
    return "<no exception>";
}

TEST(SqliteExceptionTest, NamesEveryCodeAndFallsBackToUnknown) {
    struct Case {
        int32_t code;
        const char* name;
    };
    // The table covers the named codes, unnamed codes between and beyond them (26, 27, 99, 102),
    // the layer's own code 1000, and a negative and a large code, all of which must fall back to
    // UNKNOWN_ERROR.
    const Case cases[] = {
        {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {5, "SQLITE_BUSY"},
        {14, "SQLITE_CANTOPEN"}, {19, "SQLITE_CONSTRAINT"}, {25, "SQLITE_RANGE"},
        {26, "UNKNOWN_ERROR"},   {27, "UNKNOWN_ERROR"},     {99, "UNKNOWN_ERROR"},
        {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},      {1000, "DB_LAYER_ERROR"},
        {-1, "UNKNOWN_ERROR"},   {2067, "UNKNOWN_ERROR"},   {102, "UNKNOWN_ERROR"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the code being checked, so the failing row of the table can be
        // identified.
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(SqliteException::errorCodeName(c.code), c.name);
    }
}

TEST(SqliteExceptionTest, FormatsNameCodeAndDetailAndCopiesOwnMessage) {
    const SqliteException layer(1000, "Database not open", false);
    // The message is built as NAME[code]: detail, and errorCode returns the code unchanged.
    EXPECT_EQ(messageOf(layer), "DB_LAYER_ERROR[1000]: Database not open");
    EXPECT_EQ(layer.errorCode(), 1000);

    const SqliteException unknown(26, "x", false);
    EXPECT_EQ(messageOf(unknown), "UNKNOWN_ERROR[26]: x");

    // A null detail formats as empty text and is not released.
    const SqliteException noDetail(1, nullptr, true);
    EXPECT_EQ(messageOf(noDetail), "SQLITE_ERROR[1]: ");

    // EXPECT_NE compares the pointers: the copy must hold its own buffer, not share the
    // original's, while its text and code stay equal.
    const SqliteException copy(layer);
    EXPECT_NE(copy.errorMessage(), layer.errorMessage());
    EXPECT_EQ(messageOf(copy), messageOf(layer));
    EXPECT_EQ(copy.errorCode(), 1000);
}

class SqliteDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a fresh database file; row 2 holds a NULL in B and row 3 holds non-ASCII
        // UTF-8, so reads cover both cases.
        db.openDatabase((dir.path() / "t.db").c_str());
        db.executeStatement(
            "CREATE TABLE T (A INTEGER, B TEXT); "
            "INSERT INTO T VALUES (1, 'one'), (2, NULL), (3, '三');");
    }
    TempDir dir;
    // Declared after dir, so db is destroyed first, because members are destroyed in reverse order
    // of declaration.
    SqliteDb db;
};

TEST_F(SqliteDbTest, ReadsRowsByNameAndIndexUntilTheEnd) {
    // runQuery returns a query already standing on the first row, so the loop reads a row before
    // it calls advance.
    SqliteQuery q = db.runQuery("SELECT * FROM T ORDER BY A");
    std::vector<std::string> seen;
    while (!q.atEnd()) {
        // fieldText returns null for an SQL NULL, as row 2 shows, so b is checked before the
        // string is built.
        const char* b = q.fieldText("B");
        seen.push_back(std::string(q.fieldText(0)) + ":" + (b ? b : "NULL"));
        q.advance();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:one", "2:NULL", "3:三"}));
    // At end the statement is still held and fieldText does not look at the end flag.
    EXPECT_TRUE(q.atEnd());
    EXPECT_NO_THROW(q.fieldText(0));
    q.finishStatement();
    // After finishStatement the query holds no statement, so even atEnd throws.
    EXPECT_EQ(thrownMessage([&] { q.atEnd(); }), "DB_LAYER_ERROR[1000]: Null statement handle");
}

TEST_F(SqliteDbTest, EmptyResultIsAtEndAtOnce) {
    SqliteQuery q = db.runQuery("SELECT * FROM T WHERE A > 10");
    EXPECT_TRUE(q.atEnd());
    // A query with no rows still reports its two result columns.
    EXPECT_EQ(q.fieldCount(), 2);
}

TEST_F(SqliteDbTest, FieldLookupFailures) {
    SqliteQuery q = db.runQuery("SELECT * FROM T");
    // Name lookup must match exactly: "a" does not find column A.
    EXPECT_EQ(thrownMessage([&] { q.fieldText("a"); }),
              "DB_LAYER_ERROR[1000]: Invalid field name requested");
    EXPECT_EQ(thrownMessage([&] { q.fieldText(static_cast<const char*>(nullptr)); }),
              "DB_LAYER_ERROR[1000]: Invalid field name requested");
    // Valid indexes run from 0 to fieldCount - 1, so with two columns both 2 and -1 are rejected.
    EXPECT_EQ(thrownMessage([&] { q.fieldText(2); }),
              "DB_LAYER_ERROR[1000]: Invalid field index requested");
    EXPECT_EQ(thrownMessage([&] { q.fieldText(-1); }),
              "DB_LAYER_ERROR[1000]: Invalid field index requested");
    // The failed lookups leave the statement in place.
    EXPECT_FALSE(q.atEnd());

    // A statement without result columns still yields a query; with fieldCount 0 every index is
    // invalid.
    SqliteQuery none = db.runQuery("CREATE TABLE U (X)");
    EXPECT_EQ(none.fieldCount(), 0);
    EXPECT_EQ(thrownMessage([&] { none.fieldText(0); }),
              "DB_LAYER_ERROR[1000]: Invalid field index requested");
}

TEST_F(SqliteDbTest, EmptyQueryThrowsNullStatementHandleEverywhereButFinishing) {
    // A default-constructed query holds no statement.
    SqliteQuery empty;
    const std::string nullHandle = "DB_LAYER_ERROR[1000]: Null statement handle";
    EXPECT_EQ(thrownMessage([&] { empty.atEnd(); }), nullHandle);
    EXPECT_EQ(thrownMessage([&] { empty.advance(); }), nullHandle);
    EXPECT_EQ(thrownMessage([&] { empty.fieldText(0); }), nullHandle);
    EXPECT_EQ(thrownMessage([&] { empty.fieldText("A"); }), nullHandle);
    EXPECT_EQ(thrownMessage([&] { empty.fieldIndexOf("A"); }), nullHandle);
    // Finishing a query that holds no statement does nothing.
    EXPECT_NO_THROW(empty.finishStatement());
}

TEST_F(SqliteDbTest, AssignmentMovesTheStatementAndEmptiesTheSource) {
    SqliteQuery target;
    SqliteQuery source = db.runQuery("SELECT * FROM T ORDER BY A");
    target = std::move(source);
    EXPECT_EQ(std::string(target.fieldText("A")), "1");
    EXPECT_EQ(thrownMessage([&] { source.atEnd(); }),
              "DB_LAYER_ERROR[1000]: Null statement handle");
    // Assigning over a query that holds a statement finalizes it first.
    target = db.runQuery("SELECT B FROM T ORDER BY A DESC");
    EXPECT_EQ(std::string(target.fieldText(0)), "三");
    target.finishStatement();
    // No statement is left open: the connection closes.
    EXPECT_NO_THROW(db.closeDatabase());
}

TEST_F(SqliteDbTest, FailedAdvanceDropsTheStatement) {
    // abs() of the smallest integer overflows: the first row works, the second fails.
    SqliteQuery q =
        db.runQuery("SELECT CASE WHEN A = 1 THEN A ELSE abs(-9223372036854775807 - 1) END FROM T");
    ASSERT_FALSE(q.atEnd());
    // The SQLite error text reaches the message under code 1.
    EXPECT_EQ(thrownMessage([&] { q.advance(); }), "SQLITE_ERROR[1]: integer overflow");
    EXPECT_NO_THROW(q.finishStatement());
    // The failed step has already dropped the statement, so the query now behaves like an empty
    // one.
    EXPECT_EQ(thrownMessage([&] { q.atEnd(); }), "DB_LAYER_ERROR[1000]: Null statement handle");
}

TEST_F(SqliteDbTest, RunQueryAndExecuteFailures) {
    struct Case {
        const char* name;
        // A std::function lets lambdas of different types share one array.
        std::function<void()> action;
        std::string message;
    };
    // The second case prepares without error and fails on its first step, which runQuery takes
    // itself before it returns.
    const Case cases[] = {
        {"prepare fails", [&] { db.runQuery("SELECT * FROM MISSING"); },
         "SQLITE_ERROR[1]: no such table: MISSING"},
        {"first step fails", [&] { db.runQuery("SELECT abs(-9223372036854775807 - 1)"); },
         "SQLITE_ERROR[1]: integer overflow"},
        {"exec fails", [&] { db.executeStatement("INSERT INTO MISSING VALUES (1)"); },
         "SQLITE_ERROR[1]: no such table: MISSING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownMessage(c.action), c.message);
    }
    // executeStatement returns the number of changed rows: A < 3 matches rows 1 and 2, so it
    // returns 2.
    EXPECT_EQ(db.executeStatement("UPDATE T SET B = 'x' WHERE A < 3"), 2);
}

TEST(SqliteDbClosedTest, ClosedConnectionFailures) {
    SqliteDb db;
    // A connection that was never opened still reports a busy timeout of 60000.
    EXPECT_EQ(db.busyTimeout(), 60000);
    EXPECT_EQ(thrownMessage([&] { db.runQuery("SELECT 1"); }),
              "DB_LAYER_ERROR[1000]: Database not open");
    EXPECT_EQ(thrownMessage([&] { db.executeStatement("SELECT 1"); }),
              "DB_LAYER_ERROR[1000]: Database not open");
    // Closing a connection that is already closed does not throw, even when repeated.
    EXPECT_NO_THROW(db.closeDatabase());
    EXPECT_NO_THROW(db.closeDatabase());

    TempDir dir;
    try {
        // The parent directories do not exist, so SQLite cannot create the file and reports code
        // 14 with its own text.
        db.openDatabase((dir.path() / "no" / "such" / "dir.db").c_str());
        FAIL() << "open should fail";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.errorCode(), 14);
        EXPECT_EQ(messageOf(e), "SQLITE_CANTOPEN[14]: unable to open database file");
    }
}

TEST_F(SqliteDbTest, CloseRefusedWhileAStatementIsOpen) {
    SqliteQuery q = db.runQuery("SELECT * FROM T");
    // The refused close leaves the connection open, so it can be retried once the statement is
    // finished.
    EXPECT_EQ(thrownMessage([&] { db.closeDatabase(); }),
              "DB_LAYER_ERROR[1000]: Unable to close database");
    EXPECT_TRUE(db.isOpen());
    q.finishStatement();
    EXPECT_NO_THROW(db.closeDatabase());
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SqliteDbTest, BusyTimeoutMakesAWriterWaitThenFail) {
    SqliteDb other;
    other.openDatabase((dir.path() / "t.db").c_str());
    // A short timeout bounds other's wait, so the locked write fails quickly instead of waiting
    // out the default 60000.
    other.applyBusyTimeout(50);
    // The exclusive transaction on the first connection blocks writes from the second until
    // COMMIT.
    db.executeStatement("BEGIN EXCLUSIVE;");
    EXPECT_EQ(thrownMessage([&] { other.executeStatement("INSERT INTO T VALUES (9, 'x')"); }),
              "SQLITE_BUSY[5]: database is locked");
    db.executeStatement("COMMIT;");
    // Once the lock is released, the same insert succeeds and reports one changed row.
    EXPECT_EQ(other.executeStatement("INSERT INTO T VALUES (9, 'x')"), 1);
}

}  // namespace
}  // namespace dtg
