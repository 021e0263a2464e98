// Keys through a whole run: new rows take the keys after the highest the KSV database holds,
// works and fuel rows are numbered in the order they are read, and the five work-dependent
// tables follow their work to its new key (or -1 when the DTG database has no such work).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::insertRow;
using test::Rows;
using test::StartedRun;
using test::workRow;

// ---- the next key of each keyed table

struct NextKeyCase {
    std::string name;
    std::string table;
    std::string labelColumn;  // a text column that tells the DTG row from the KSV rows
    std::vector<int> ksvSeqs;
    std::string expected;  // the SEQ of the one new row
};

void PrintTo(const NextKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class NextKeyTest : public ::testing::TestWithParam<NextKeyCase> {};

TEST_P(NextKeyTest, TheNewRowTakesTheKeyAfterTheHighestInTheKsvTable) {
    const NextKeyCase& c = GetParam();
    std::string ksv;
    for (const int seq : c.ksvSeqs) {
        ksv += insertRow(c.table, {{"SEQ", std::to_string(seq)}});
    }
    // The DTG key is higher than any in the KSV database; it must not count.
    StartedRun run(insertRow(c.table, {{"SEQ", "900"}, {c.labelColumn, "'new'"}}), ksv);

    EXPECT_EQ(run.ksv("SELECT SEQ, " + c.labelColumn + " FROM " + c.table +
                      " ORDER BY rowid DESC LIMIT 1"),
              (Rows{{c.expected, "new"}}));
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
}

std::vector<NextKeyCase> nextKeyCases() {
    struct Table {
        std::string name;
        std::string table;
        std::string label;
    };
    const Table tables[] = {
        {"Group", "TBL_GROUP_INFO", "GROUP_NAME"}, {"Driver", "TBL_DRIVER_INFO", "DRIVER_NAME"},
        {"Car", "TBL_CAR_INFO", "CAR_NAME"},       {"Work", "TBL_WORK_INFO", "WORK_NAME"},
        {"Fuel", "TBL_FUEL_AMOUNT", "CAR_NAME"},
    };
    std::vector<NextKeyCase> cases;
    for (const Table& t : tables) {
        // 57 is the highest, neither the first nor the last row, with gaps below it.
        cases.push_back({t.name + "AfterTheHighest", t.table, t.label, {3, 57, 12}, "58"});
        cases.push_back({t.name + "InAnEmptyTable", t.table, t.label, {}, "1"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KeyedTables, NextKeyTest, ::testing::ValuesIn(nextKeyCases()),
                         test::CaseName());

// ---- works and fuel rows, numbered in reading order

TEST(WorkAndFuelKeysTest, WorksAreNumberedInDtgSeqOrder) {
    StartedRun run(workRow(9, "w9") + workRow(5, "w5") + workRow(7, "w7"), workRow(19, "old"));

    EXPECT_EQ(run.ksv("SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY rowid"),
              (Rows{{"19", "old"}, {"20", "w5"}, {"21", "w7"}, {"22", "w9"}}));
    EXPECT_EQ(run.report.table(TableId::Work).written, 3);
}

TEST(WorkAndFuelKeysTest, FuelRowsAreNumberedInRegistrationDateOrder) {
    const auto fuel = [](int seq, const char* date) {
        return insertRow("TBL_FUEL_AMOUNT", {{"SEQ", std::to_string(seq)},
                                             {"CAR_NAME", test::sqlText(date)},
                                             {"REGIST_DATE", test::sqlText(date)}});
    };
    StartedRun run(fuel(1, "2024-03-01") + fuel(2, "2024-01-15") + fuel(3, "2024-02-01"),
                   test::fuelRow(40, "2023-12-31"));

    EXPECT_EQ(run.ksv("SELECT SEQ, CAR_NAME FROM TBL_FUEL_AMOUNT WHERE SEQ > 40 ORDER BY SEQ"),
              (Rows{{"41", "2024-01-15"}, {"42", "2024-02-01"}, {"43", "2024-03-01"}}));
}

// ---- WORK_SEQ of the five work-dependent tables

struct DependentCase {
    std::string name;
    TableId table;
};

void PrintTo(const DependentCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkSeqTest : public ::testing::TestWithParam<DependentCase> {};

// DTG works 3, 9 and 12 become 58, 59 and 60 after the KSV work 57. The dependent rows name the
// works -1, 3, 9 and 10 (which no DTG work has), in this order of WORK_SEQ and of GPS_TIME.
TEST_P(WorkSeqTest, DependentRowsFollowTheirWorkOrGetMinusOne) {
    const std::string table = tableName(GetParam().table);
    std::string dtg = workRow(3, "a") + workRow(9, "b") + workRow(12, "c");
    int minute = 0;
    for (const int workSeq : {-1, 3, 9, 10}) {
        test::ColumnValues values = {{"CAR_NAME", test::sqlText("w" + std::to_string(workSeq))},
                                     {"WORK_SEQ", std::to_string(workSeq)}};
        if (GetParam().table == TableId::EcoLocation || GetParam().table == TableId::Location) {
            values.emplace_back("GPS_TIME", "'12:0" + std::to_string(minute++) + "'");
        }
        dtg += insertRow(table, values);
    }
    StartedRun run(dtg, workRow(57, "old"));

    Rows expected = {{"w-1", "integer", "-1"},
                     {"w3", "integer", "58"},
                     {"w9", "integer", "59"},
                     {"w10", "integer", "-1"}};
    if (GetParam().table == TableId::DriveFile) {
        expected.erase(expected.begin());  // a drive file of work -1 is left out
    }
    EXPECT_EQ(
        run.ksv("SELECT CAR_NAME, typeof(WORK_SEQ), WORK_SEQ FROM " + table + " ORDER BY rowid"),
        expected);
    const TableReport& report = run.report.table(GetParam().table);
    EXPECT_EQ(report.dtg.rowsRead, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(report.written, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
}

INSTANTIATE_TEST_SUITE_P(DependentTables, WorkSeqTest,
                         ::testing::Values(DependentCase{"DriveFile", TableId::DriveFile},
                                           DependentCase{"EcoLocation", TableId::EcoLocation},
                                           DependentCase{"Event", TableId::Event},
                                           DependentCase{"LogCorrection", TableId::LogCorrection},
                                           DependentCase{"Location", TableId::Location}),
                         test::CaseName());

TEST(WorkAndFuelKeysTest, OfTwoDtgWorksWithOneSeqTheFirstReadLeadsItsDependentRows) {
    // A DTG work table without the UNIQUE constraint.
    const std::string dtg =
        "DROP TABLE TBL_WORK_INFO;"
        "CREATE TABLE TBL_WORK_INFO (SEQ INTEGER, CAR_NAME TEXT, WORK_NAME TEXT, "
        "REGIST_DATE TEXT);" +
        workRow(5, "first") + workRow(5, "second") + workRow(6, "other") +
        test::workSeqRow("TBL_EVENT_DATA", 5, "event");
    StartedRun run(dtg);

    // Both works keep a key of their own; SEQ 5 leads to the one read first, which is the one
    // numbered first.
    EXPECT_EQ(run.ksv("SELECT SEQ FROM TBL_WORK_INFO ORDER BY SEQ"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(run.ksv("SELECT WORK_NAME FROM TBL_WORK_INFO WHERE SEQ = 3"), (Rows{{"other"}}));
    EXPECT_EQ(run.ksv("SELECT WORK_SEQ FROM TBL_EVENT_DATA"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace dtg
