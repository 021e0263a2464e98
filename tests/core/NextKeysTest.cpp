// The next free keys of the KSV database: first free SEQ of five tables, the thread of the first
// new top-level group and the next free thread inside a block; not connected and missing tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/Messages.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::OpenedForm;
using test::TempDir;

// table is the table whose rows a case inserts or drops for the query.
struct KeyQuery {
    const char* name;
    std::function<int32_t(TfrmMain&)> ask;
    const char* table;  // the table it reads
};

const KeyQuery kSeqQueries[] = {
    {"queryNextGroupSeq", [](TfrmMain& f) { return f.queryNextGroupSeq(); }, "TBL_GROUP_INFO"},
    {"queryNextDriverSeq", [](TfrmMain& f) { return f.queryNextDriverSeq(); }, "TBL_DRIVER_INFO"},
    {"queryNextCarSeq", [](TfrmMain& f) { return f.queryNextCarSeq(); }, "TBL_CAR_INFO"},
    {"queryNextWorkSeq", [](TfrmMain& f) { return f.queryNextWorkSeq(); }, "TBL_WORK_INFO"},
    {"queryNextFuelSeq", [](TfrmMain& f) { return f.queryNextFuelSeq(); }, "TBL_FUEL_AMOUNT"},
};

// Both thread queries read TBL_GROUP_INFO. 3000 is the block used in the group trees below.
const KeyQuery kThreadQueries[] = {
    {"queryNextGroupThread", [](TfrmMain& f) { return f.queryNextGroupThread(); },
     "TBL_GROUP_INFO"},
    {"queryChildThread(3000)", [](TfrmMain& f) { return f.queryChildThread(3000); },
     "TBL_GROUP_INFO"},
};

// All seven queries: the SEQ ones first, then the thread ones.
std::vector<KeyQuery> allQueries() {
    std::vector<KeyQuery> all(std::begin(kSeqQueries), std::end(kSeqQueries));
    all.insert(all.end(), std::begin(kThreadQueries), std::end(kThreadQueries));
    return all;
}

// A query whose atEnd throws SqliteException is counted as holding no statement. The tests use
// this to show that each call leaves qryKsv without a statement.
bool queryIsEmpty(const SqliteQuery& query) {
    try {
        query.atEnd();
        return false;
    } catch (const SqliteException&) {
        return true;
    }
}

// On empty tables every SEQ query gives 1, the first top-level thread is 1000, and no message is
// shown.
TEST(NextKeysTest, EmptyTablesGiveOneAndTheFirstThreadIs1000) {
    TempDir dir;
    OpenedForm opened(dir.path(), "");
    for (const KeyQuery& q : kSeqQueries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(q.ask(opened.form), 1);
        EXPECT_TRUE(queryIsEmpty(opened.form.qryKsv));
    }
    EXPECT_EQ(opened.form.queryNextGroupThread(), 1000);
    EXPECT_TRUE(opened.view.messages().empty());
}

TEST(NextKeysTest, TheFirstFreeSeqIsOneAboveTheHighest) {
    TempDir dir;
    for (const KeyQuery& q : kSeqQueries) {
        SCOPED_TRACE(q.name);
        // 57 is the highest, neither the first nor the last row, and there are gaps below it.
        std::string rows;
        // With 3, 57 and 12 the expected 58 is the highest plus one. It is not the count plus one
        // (4), the last row plus one (13) or the lowest gap (1).
        for (const int seq : {3, 57, 12}) {
            rows += test::insertRow(q.table, {{"SEQ", std::to_string(seq)}});
        }
        // The DTG database holds higher keys, which must not count.
        const std::string dtgRows = test::insertRow(q.table, {{"SEQ", "900"}});
        // Each query gets its own subfolder of the one temporary folder.
        OpenedForm opened(dir.path() / q.name, dtgRows, rows);
        EXPECT_EQ(q.ask(opened.form), 58);
    }
}

TEST(NextKeysTest, ThreadsFollowTheBlocksOfTheGroupTree) {
    // Top-level 3000 with children 2999 and 2995; top-level 2000 alone.
    const std::string ksv = test::groupRow(1, 3000, 1, "A") + test::groupRow(2, 2999, 2, "A1") +
                            test::groupRow(3, 2995, 2, "A2") + test::groupRow(4, 2000, 1, "B");
    struct Case {
        const char* name;
        std::function<int32_t(TfrmMain&)> ask;
        int32_t expected;
    };
    // The figures agree with one more block of 1000 above the highest top-level thread: 3000 gives
    // 4000, and no rows give 1000. Inside a block the next thread is one below the lowest stored
    // one: 2995 gives 2994, skipping the gap at 2998. A lone head 2000 gives 1999, and block 0
    // with no rows gives 0.
    const Case cases[] = {
        {"next top-level thread", [](TfrmMain& f) { return f.queryNextGroupThread(); }, 4000},
        {"below the lowest of block 3000, not in the first gap",
         [](TfrmMain& f) { return f.queryChildThread(3000); }, 2994},
        {"below a block head alone", [](TfrmMain& f) { return f.queryChildThread(2000); }, 1999},
        {"a block without any stored thread", [](TfrmMain& f) { return f.queryChildThread(0); }, 0},
    };
    TempDir dir;
    OpenedForm opened(dir.path(), "", ksv);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ask(opened.form), c.expected);
        EXPECT_TRUE(queryIsEmpty(opened.form.qryKsv));
    }
    EXPECT_TRUE(opened.view.messages().empty());
}

// Only the DTG database is opened. Each query must return -1, show one not-connected message and
// leave alone a statement that qryKsv already holds.
TEST(NextKeysTest, NotConnectedShowsOneMessagePerCallAndTouchesNoQuery) {
    TempDir dir;
    const auto folder = test::makeInstallFolder(dir.path(), test::groupRow(1, 1000, 1, "a"));
    test::RecordingView view;
    TfrmMain form(view, FormEnvironment{});
    ASSERT_TRUE(form.openDtgDatabase(test::utf16(folder.dtg.string())));
    for (const KeyQuery& q : allQueries()) {
        SCOPED_TRACE(q.name);
        // The calls are cleared so that the message check counts only this query's messages.
        view.calls.clear();
        // A statement left in qryKsv stays where it is.
        form.qryKsv = form.dbDtg.runQuery("SELECT * FROM TBL_GROUP_INFO");

        EXPECT_EQ(q.ask(form), -1);

        EXPECT_EQ(view.messages(), std::vector<std::u16string>{msg::kNotConnected});
        ASSERT_FALSE(queryIsEmpty(form.qryKsv));
        EXPECT_FALSE(form.qryKsv.atEnd());
        // The DTG statement is released before the next iteration assigns a new one.
        form.qryKsv.finishStatement();
    }
}

// The third argument drops the table from the KSV database. The failure is not shown in the view;
// it reaches the caller as an exception with code 1000.
TEST(NextKeysTest, AMissingTableReachesTheCallerAsNullStatementHandle) {
    TempDir dir;
    for (const KeyQuery& q : allQueries()) {
        SCOPED_TRACE(q.name);
        OpenedForm opened(dir.path() / q.name, "", std::string("DROP TABLE ") + q.table + ";");
        try {
            q.ask(opened.form);
            ADD_FAILURE() << "no exception";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.errorCode(), 1000);
            EXPECT_STREQ(e.errorMessage(), "DB_LAYER_ERROR[1000]: Null statement handle");
        }
        EXPECT_TRUE(opened.view.messages().empty());
    }
}

}  // namespace
}  // namespace dtg
