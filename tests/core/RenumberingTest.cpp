// New keys for works and fuel rows, and WORK_SEQ of the five work-dependent tables following their
// work to its new key.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::OpenedForm;
using test::TempDir;
using test::workRow;
using test::workSeqRow;

struct NewKey {
    int32_t seq;
    int32_t newSeq;
    bool operator==(const NewKey&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NewKey& k) {
    return out << k.seq << "->" << k.newSeq;
}

// Copies the work list in its stored order, so the tests also check the order the reader keeps,
// not just the pairs.
std::vector<NewKey> workKeys(const TfrmMain& form) {
    std::vector<NewKey> keys;
    for (const auto& w : form.vecDtgWork) {
        keys.push_back({w.seq, w.newSeq});
    }
    return keys;
}

// A KSV database whose highest work SEQ is `highest`.
std::string ksvWorksUpTo(int32_t highest) {
    // Two rows, SEQ 1 and `highest`, so `highest` is the table's maximum whenever it is 1 or more;
    // ksvWorksUpTo(19) gives rows 1 and 19 and makes 20 the first new key.
    return workRow(1, "old") + workRow(highest, "old");
}

// The DTG rows are inserted out of SEQ order (9, 5, 7) but get keys in ascending DTG SEQ: 5->20,
// 7->21, 9->22. With an empty KSV table the keys start at 1.
TEST(RenumberingTest, WorksTakeConsecutiveKeysAfterTheKsvHighestInDtgSeqOrder) {
    struct Case {
        const char* name;
        std::string dtg;
        std::string ksv;
        std::vector<NewKey> expected;
    };
    const Case cases[] = {
        {"next key 20",
         workRow(9, "c") + workRow(5, "a") + workRow(7, "b"),
         ksvWorksUpTo(19),
         {{5, 20}, {7, 21}, {9, 22}}},
        {"highest 57",
         workRow(12, "c") + workRow(3, "a") + workRow(9, "b"),
         ksvWorksUpTo(57),
         {{3, 58}, {9, 59}, {12, 60}}},
        {"empty KSV table", workRow(40, "a") + workRow(41, "b"), "", {{40, 1}, {41, 2}}},
    };
    // Each case opens its own subfolder named after it, so the databases of one case never carry
    // over into the next.
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedForm opened(dir.path() / c.name, c.dtg, c.ksv);
        opened.form.readDtgWorks();
        EXPECT_EQ(workKeys(opened.form), c.expected);
        for (const NewKey& k : c.expected) {
            // The lookup must agree with the list for every work read; the streamed SEQ names the
            // failing one.
            EXPECT_EQ(opened.form.findNewWorkSeq(k.seq), k.newSeq) << k.seq;
        }
        // The report counts one read row per work, so three cases give 3, 3 and 2.
        EXPECT_EQ(opened.form.lastReport().table(TableId::Work).dtg.rowsRead,
                  static_cast<int64_t>(c.expected.size()));
    }
}

TEST(RenumberingTest, FindNewWorkSeqGivesMinusOneForAnyUnknownWork) {
    TempDir dir;
    OpenedForm opened(dir.path(), workRow(3, "a") + workRow(9, "b"), ksvWorksUpTo(57));
    // Before any read the list is empty, so even a SEQ present in the DTG database gives -1.
    EXPECT_EQ(opened.form.findNewWorkSeq(9), -1);  // nothing read yet
    opened.form.readDtgWorks();
    // The lookup goes by DTG SEQ only: 58 is a key handed out by the read, not a SEQ, so it is
    // unknown too, as are 0, -1 and both ends of the int32 range.
    for (const int32_t unknown : {10, 0, -1, 58, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(opened.form.findNewWorkSeq(unknown), -1) << unknown;
    }
    EXPECT_EQ(opened.form.findNewWorkSeq(9), 59);
}

// After SEQ 3 is deleted and KSV 70 added, the second read keeps only work 9 and numbers it 71, so
// the key base is taken from the KSV database again on each read and the earlier mapping is
// dropped.
TEST(RenumberingTest, ASecondReadForgetsTheWorksOfTheFirst) {
    TempDir dir;
    OpenedForm opened(dir.path(), workRow(3, "a") + workRow(9, "b"), ksvWorksUpTo(57));
    opened.form.readDtgWorks();
    ASSERT_EQ(opened.form.findNewWorkSeq(3), 58);

    test::execSql(opened.folder.dtg, "DELETE FROM TBL_WORK_INFO WHERE SEQ = 3;");
    test::execSql(opened.folder.ksv, workRow(70, "added"));
    opened.form.readDtgWorks();

    EXPECT_EQ(workKeys(opened.form), (std::vector<NewKey>{{9, 71}}));
    EXPECT_EQ(opened.form.findNewWorkSeq(3), -1);
    EXPECT_EQ(opened.form.findNewWorkSeq(9), 71);
}

// The DTG table is recreated without its key, so two works can share SEQ 5; each still gets its
// own key (1 and 2), and the lookup and the event naming work 5 both follow the row read first.
TEST(RenumberingTest, OfTwoWorksWithOneSeqTheFirstReadWins) {
    // A DTG work table without the UNIQUE constraint.
    const std::string dtg =
        "DROP TABLE TBL_WORK_INFO;"
        "CREATE TABLE TBL_WORK_INFO (SEQ INTEGER, CAR_NAME TEXT, WORK_NAME TEXT, "
        "REGIST_DATE TEXT);" +
        workRow(5, "first") + workRow(5, "second") + workRow(6, "other") +
        workSeqRow("TBL_EVENT_DATA", 5, "event");
    TempDir dir;
    OpenedForm opened(dir.path(), dtg);
    TfrmMain& form = opened.form;
    form.readDtgWorks();

    // Both get keys of their own; the one read first is the one that SEQ 5 leads to.
    ASSERT_EQ(form.vecDtgWork.size(), 3u);
    EXPECT_EQ(workKeys(form), (std::vector<NewKey>{{5, 1}, {5, 2}, {6, 3}}));
    const _tagWorkFromDB& first = form.vecDtgWork[0];
    EXPECT_EQ(form.findNewWorkSeq(5), first.newSeq);
    form.readDtgEvents();
    ASSERT_EQ(form.vecDtgEvent.size(), 1u);
    EXPECT_EQ(form.vecDtgEvent[0].newWorkSeq, first.newSeq);
}

TEST(RenumberingTest, FuelRowsAreNumberedInRegistrationDateOrder) {
    // By REGIST_DATE the order is SEQ 2 (January), 3 (February), 1 (March), so after the KSV
    // maximum of 40 they take 41, 42 and 43.
    const std::string dtg = test::fuelRow(1, "2024-03-01 10:00:00") +
                            test::fuelRow(2, "2024-01-15 08:00:00") +
                            test::fuelRow(3, "2024-02-01 09:00:00");
    const std::string ksv = test::fuelRow(40, "2023-12-31 00:00:00");
    TempDir dir;
    OpenedForm opened(dir.path(), dtg, ksv);
    TfrmMain& form = opened.form;
    // Set to a value the reader must overwrite; afterwards it holds 44, one past the last key
    // given.
    form.nextFuelSeq = 999;
    form.readDtgFuels();

    std::vector<NewKey> keys;
    for (const auto& f : form.vecDtgFuel) {
        keys.push_back({f.seq, f.newSeq});
    }
    EXPECT_EQ(keys, (std::vector<NewKey>{{2, 41}, {3, 42}, {1, 43}}));
    EXPECT_EQ(form.nextFuelSeq, 44);

    // Read again: the counter starts afresh from the KSV database, not from where it stood.
    form.readDtgFuels();
    ASSERT_EQ(form.vecDtgFuel.size(), 3u);
    EXPECT_EQ(form.vecDtgFuel.front().newSeq, 41);
    EXPECT_EQ(form.nextFuelSeq, 44);
}

// ---- WORK_SEQ translation in the five dependent readers

struct DependentReader {
    const char* name;
    const char* table;
    // Pointer to the reader member, called through `.*` so that one loop drives all five readers.
    void (TfrmMain::*read)();
    // (CAR_NAME label, workSeq, newWorkSeq) of every row read, in vector order.
    std::function<std::vector<std::string>(const TfrmMain&)> rows;
};

// Works for any row type with carName, workSeq and newWorkSeq; w3 with key 58 is described as "w3
// 3->58".
template <class R>
std::vector<std::string> describe(const std::vector<R>& rows) {
    std::vector<std::string> out;
    for (const R& row : rows) {
        out.push_back(test::utf8(std::u16string(fieldView(row.carName))) + " " +
                      std::to_string(row.workSeq) + "->" + std::to_string(row.newWorkSeq));
    }
    return out;
}

const DependentReader kDependentReaders[] = {
    {"drive files", "TBL_DRIVE_INFO_FILE", &TfrmMain::readDtgDriveFiles,
     [](const TfrmMain& f) { return describe(f.vecDtgDrvFile); }},
    {"eco locations", "TBL_ECO_LOCATION", &TfrmMain::readDtgEcoLocations,
     [](const TfrmMain& f) { return describe(f.vecDtgEcoLocation); }},
    {"events", "TBL_EVENT_DATA", &TfrmMain::readDtgEvents,
     [](const TfrmMain& f) { return describe(f.vecDtgEvent); }},
    {"log corrections", "TBL_LOG_CORRECTION", &TfrmMain::readDtgLogCorrections,
     [](const TfrmMain& f) { return describe(f.vecDtgLogCorrect); }},
    {"locations", "TBL_LOG_LOCATION", &TfrmMain::readDtgLocations,
     [](const TfrmMain& f) { return describe(f.vecDtgLocation); }},
};

// Rows naming the works -1, 3, 9 and 10 (which no work has), in WORK_SEQ order; the location
// tables order by GPS_TIME first, so give them one GPS_TIME per WORK_SEQ in the same order.
std::string dependentRows(const char* table) {
    std::string sql;
    int minute = 0;
    // The minute runs 0 to 3, giving GPS_TIME '12:00' to '12:03', so ordering by GPS_TIME yields
    // the same row order as WORK_SEQ.
    for (const int32_t workSeq : {-1, 3, 9, 10}) {
        sql += test::insertRow(table, {{"CAR_NAME", test::sqlText("w" + std::to_string(workSeq))},
                                       {"WORK_SEQ", std::to_string(workSeq)},
                                       {"GPS_TIME", "'12:0" + std::to_string(minute++) + "'"}});
    }
    return sql;
}

// The location tables have GPS_TIME; the others do not.
std::string dependentRowsFor(const DependentReader& reader) {
    const std::string table = reader.table;
    // Only these two tables get a GPS_TIME column in their rows; the other three use workSeqRow.
    if (table == "TBL_ECO_LOCATION" || table == "TBL_LOG_LOCATION") {
        return dependentRows(reader.table);
    }
    std::string sql;
    for (const int32_t workSeq : {-1, 3, 9, 10}) {
        sql += workSeqRow(reader.table, workSeq, "w" + std::to_string(workSeq));
    }
    return sql;
}

// Works 3, 9 and 12 become 58, 59 and 60 after the KSV maximum of 57; rows naming -1 or 10 match
// no work read and keep -1 as their new key.
TEST(RenumberingTest, DependentRowsFollowTheirWorkOrGetMinusOne) {
    const std::string works = workRow(3, "a") + workRow(9, "b") + workRow(12, "c");
    TempDir dir;
    for (const DependentReader& reader : kDependentReaders) {
        SCOPED_TRACE(reader.name);
        OpenedForm opened(dir.path() / reader.name, works + dependentRowsFor(reader),
                          ksvWorksUpTo(57));
        opened.form.readDtgWorks();
        (opened.form.*reader.read)();

        std::vector<std::string> expected = {"w-1 -1->-1", "w3 3->58", "w9 9->59", "w10 10->-1"};
        // The drive-file reader skips rows whose WORK_SEQ is -1, so its first expected entry is
        // removed.
        if (reader.read == &TfrmMain::readDtgDriveFiles) {
            expected.erase(expected.begin());  // drive files naming work -1 are never read
        }
        EXPECT_EQ(reader.rows(opened.form), expected);
    }
}

// With no DTG work read, the lookup has nothing to find, so every dependent row ends in "->-1".
TEST(RenumberingTest, WithoutWorksEveryDependentRowGetsMinusOne) {
    TempDir dir;
    for (const DependentReader& reader : kDependentReaders) {
        SCOPED_TRACE(reader.name);
        OpenedForm opened(dir.path() / reader.name, dependentRowsFor(reader), ksvWorksUpTo(57));
        opened.form.readDtgWorks();
        (opened.form.*reader.read)();
        for (const std::string& row : reader.rows(opened.form)) {
            EXPECT_EQ(row.substr(row.size() - 4), "->-1") << row;
        }
        // Checked so that the loop above cannot pass only because the reader returned nothing.
        EXPECT_FALSE(reader.rows(opened.form).empty());
    }
}

// Dropping the KSV work table makes the second read throw from the SQLite layer before reading any
// row.
TEST(RenumberingTest, AKsvDatabaseWithoutWorksEndsTheWorkReaderBeforeItReads) {
    TempDir dir;
    OpenedForm opened(dir.path(), workRow(3, "a"), ksvWorksUpTo(57));
    opened.form.readDtgWorks();
    ASSERT_EQ(opened.form.findNewWorkSeq(3), 58);

    test::execSql(opened.folder.ksv, "DROP TABLE TBL_WORK_INFO;");
    try {
        opened.form.readDtgWorks();
        ADD_FAILURE() << "no exception";
    } catch (const SqliteException& e) {
        EXPECT_STREQ(e.errorMessage(), "DB_LAYER_ERROR[1000]: Null statement handle");
    }
    // Emptied before the key was asked for: no work of the earlier read is left to translate to.
    EXPECT_TRUE(opened.form.vecDtgWork.empty());
    // The list was emptied before the read failed, so work 3 from the first read no longer
    // translates and gives -1.
    EXPECT_EQ(opened.form.findNewWorkSeq(3), -1);
}

}  // namespace
}  // namespace dtg
