// The database access layer: code names and the message format, failures with SQLite's own text,
// a statement that goes on after a failed step, and the transaction guard.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "db/Database.h"
#include "model/RowReader.h"

namespace dtg {
namespace {

using test::TempDir;

// Runs `action` and returns the message of the SqliteException it throws.
template <typename F>
std::string thrownMessage(F&& action) {
    // Any exception that is not a SqliteException propagates and fails the test, and a missing
    // throw returns "<no exception>", which then shows up as a mismatched string.
    try {
        action();
    } catch (const SqliteException& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(SqliteExceptionTest, NamesEveryCodeAndFormatsNameCodeAndDetail) {
    struct Case {
        int32_t code;
        const char* name;
    };
    // 26 lies between two named codes, 99 lies below SQLITE_ROW, and -1 is negative, so all three
    // get UNKNOWN_ERROR; the extended code 2067 is not reduced to its primary code 19, so it gets
    // no name either.
    const Case cases[] = {
        {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {5, "SQLITE_BUSY"},
        {14, "SQLITE_CANTOPEN"}, {19, "SQLITE_CONSTRAINT"}, {25, "SQLITE_RANGE"},
        {26, "UNKNOWN_ERROR"},   {99, "UNKNOWN_ERROR"},     {100, "SQLITE_ROW"},
        {101, "SQLITE_DONE"},    {1000, "DB_LAYER_ERROR"},  {-1, "UNKNOWN_ERROR"},
        {2067, "UNKNOWN_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(SqliteException::errorCodeName(c.code), c.name);
    }
    // A layer error uses 1000 as both its primary and its extended code, and its message has the
    // form NAME[code]: detail.
    const SqliteException layer(kDbLayerError, "Database not open");
    EXPECT_STREQ(layer.what(), "DB_LAYER_ERROR[1000]: Database not open");
    EXPECT_EQ(layer.errorCode(), 1000);
    EXPECT_EQ(layer.extendedCode(), 1000);
    // An empty detail still keeps the colon and the space after the bracket.
    EXPECT_STREQ(SqliteException(26, "").what(), "UNKNOWN_ERROR[26]: ");
}

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a new file in its own temporary folder, and the UNIQUE column A lets a
        // test cause a constraint failure.
        db.open((dir.path() / "t.db").string());
        db.execute("CREATE TABLE T (A INTEGER UNIQUE, B TEXT);");
    }
    // Formats each row as "A:B", writing NULL for a null text column, and sorts by A so that
    // comparisons do not depend on insertion order.
    std::vector<std::string> rows() {
        std::vector<std::string> seen;
        Statement select = db.prepare("SELECT A, B FROM T ORDER BY A");
        while (select.step()) {
            const char* b = select.columnText(1);
            seen.push_back(std::to_string(select.columnInteger(0)) + ":" + (b ? b : "NULL"));
        }
        return seen;
    }
    // dir is declared before db, so it is built first and destroyed after db, and the folder
    // outlives the connection.
    TempDir dir;
    Database db;
};

TEST_F(DatabaseTest, FailuresCarrySqlitesCodeAndText) {
    EXPECT_EQ(thrownMessage([&] { db.prepare("SELECT * FROM NOPE"); }),
              "SQLITE_ERROR[1]: no such table: NOPE");
    EXPECT_EQ(thrownMessage([&] { db.execute("INSERT INTO NOPE VALUES (1)"); }),
              "SQLITE_ERROR[1]: no such table: NOPE");
    Database closed;
    EXPECT_EQ(thrownMessage([&] { closed.execute("SELECT 1"); }),
              "DB_LAYER_ERROR[1000]: Database not open");
    // A default-constructed Statement has no handle, so stepping it throws a layer error instead
    // of reaching SQLite.
    EXPECT_EQ(thrownMessage([&] { Statement().step(); }),
              "DB_LAYER_ERROR[1000]: Null statement handle");
    Database missing;
    // The folder "no" does not exist, so SQLite cannot create the file, and after the failed open
    // the Database reports that it is not open.
    EXPECT_EQ(thrownMessage([&] { missing.open((dir.path() / "no" / "x.db").string()); }),
              "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(missing.isOpen());
}

TEST(ReadFailureTest, KeepsTheCausesCodeSoThatItsAdviceCanBeGiven) {
    struct Case {
        const char* name;
        std::function<void()> cause;
        int32_t code;
    };
    const Case cases[] = {
        {"a full disk", [] { throw SqliteException(kSqliteFull, "database or disk is full"); },
         kSqliteFull},
        {"an extended code", [] { throw SqliteException(kSqliteIoErr, "disk I/O error", 778); },
         kSqliteIoErr},
        {"not SQLite's", [] { throw std::runtime_error("other"); }, kDbLayerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rethrowReadFailure is called inside a catch block, so the cause is the exception in
        // flight. It always throws the layer's "Null statement handle" error, and failureCode
        // still gives the cause's primary code: 778 gives kSqliteIoErr, and a non-SQLite exception
        // gives kDbLayerError.
        try {
            try {
                c.cause();
            } catch (...) {
                rethrowReadFailure();
            }
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.errorCode(), kDbLayerError) << "the layer's own message stays";
            EXPECT_EQ(std::string(e.what()).rfind("DB_LAYER_ERROR[1000]: Null statement handle", 0),
                      0u);
            EXPECT_EQ(failureCode(e), c.code);
        }
    }
}

TEST_F(DatabaseTest, AStatementGoesOnAfterAFailedStepWithItsValuesAsBound) {
    Statement insert = db.prepare("INSERT INTO T (A, B) VALUES (?, ?)");
    // The texts hold a quote, a percent sign, a backslash, an empty string and multibyte
    // characters; all are bound as parameters, so none of them needs escaping.
    const std::string texts[] = {"O'Brien 100% \\", "", "日本語"};
    // The repeated key 1 makes the second step fail. The reset inside the try is then skipped, and
    // the third pass rebinds and steps again, inserting key 2, so the empty text is never stored.
    int32_t keys[] = {1, 1, 2};
    std::vector<int32_t> extendedCodes;
    for (int i = 0; i < 3; ++i) {
        insert.bindInteger(1, keys[i]);
        insert.bindText(2, texts[i]);
        try {
            insert.step();
            insert.reset();
        } catch (const SqliteException& e) {
            EXPECT_STREQ(e.what(), "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: T.A");
            extendedCodes.push_back(e.extendedCode());
        }
    }
    // There is exactly one failure, and it reports the extended code while its message shows the
    // primary code 19.
    EXPECT_EQ(extendedCodes, std::vector<int32_t>{2067});  // SQLITE_CONSTRAINT_UNIQUE
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:O'Brien 100% \\", "2:日本語"}));
    // typeof shows that bindText stored the value as TEXT.
    EXPECT_EQ(db.queryText("SELECT typeof(B) FROM T WHERE A = 2"), "text");
}

TEST_F(DatabaseTest, ATransactionRollsBackUnlessCommitted) {
    {
        Transaction transaction(db);
        db.execute("INSERT INTO T VALUES (1, 'kept')");
        // After commit, the guard's destructor leaves the row in place. The next block ends
        // without a commit, so its destructor rolls the insert back.
        transaction.commit();
    }
    {
        Transaction transaction(db);
        db.execute("INSERT INTO T VALUES (2, 'undone')");
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:kept"}));
}

TEST_F(DatabaseTest, ACloseRefusedForAnOpenStatementReleasesTheConnectionLater) {
    Statement select = db.prepare("SELECT * FROM T");
    // The prepared select is still unfinalized, so close throws, yet db reports closed afterwards.
    // The statement is destroyed at the end of the scope, after this.
    EXPECT_EQ(thrownMessage([&] { db.close(); }), "DB_LAYER_ERROR[1000]: Unable to close database");
    EXPECT_FALSE(db.isOpen());
    // The statement still finalizes cleanly; the sanitizer sees no leak of the handle.
}

TEST_F(DatabaseTest, AnInterruptFromAnotherThreadStopsARunningStatement) {
    std::atomic<bool> done{false};
    std::string message;
    std::thread endless([&] {
        message = thrownMessage([&] {
            // The recursive query never ends by itself, so only an interrupt from the main thread
            // can stop queryText.
            db.queryText(
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                "SELECT max(x) FROM c");
        });
        // message is written before done is set, and it is read only after join, so the main
        // thread reads a complete string.
        done = true;
    });
    // An interrupt before the statement starts is lost, so it is repeated.
    while (!done) {
        db.interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    endless.join();
    EXPECT_EQ(message, "SQLITE_INTERRUPT[9]: interrupted");
    // The next statement runs as usual.
    EXPECT_EQ(db.queryText("SELECT 1 + 1"), "2");
}

}  // namespace
}  // namespace dtg
