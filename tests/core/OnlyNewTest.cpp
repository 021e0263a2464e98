// Only new works: a DTG work that the KSV database already has (same CAR_NAME, WORK_NAME and
// REGIST_DATE) is not carried, nor the rows that name it; a fuel row the KSV database has is not
// carried; everything else is carried as ever, its keys following the KSV database's. When
// nothing is new, nothing is written and no backup is made. Each case is checked by the KSV rows
// read back.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::Rows;
using test::TempDir;

namespace fs = std::filesystem;

constexpr std::array<const char*, 5> kWorkTables = {"TBL_DRIVE_INFO_FILE", "TBL_ECO_LOCATION",
                                                    "TBL_EVENT_DATA", "TBL_LOG_CORRECTION",
                                                    "TBL_LOG_LOCATION"};

// One row naming work `workSeq` in each of the five tables that name works.
std::string rowsOfWork(int32_t workSeq, const std::string& label) {
    std::string sql;
    for (const char* table : kWorkTables) {
        sql += test::workSeqRow(table, workSeq, label);
    }
    return sql;
}

// `rows` location rows of work `workSeq`, their GPS_TIME from `from` in steps of `step`, so that
// two works' rows can be interleaved in reading order.
std::string locationsOf(int32_t workSeq, const std::string& label, int rows, int from, int step) {
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows - 1) +
           ") INSERT INTO TBL_LOG_LOCATION (CAR_NAME, GPS_TIME, WORK_SEQ) SELECT " +
           test::sqlText(label) + ", printf('%08d', " + std::to_string(from) + " + i * " +
           std::to_string(step) + "), " + std::to_string(workSeq) + " FROM n;";
}

std::string fuel(int32_t seq, const std::string& time, const std::string& registDate) {
    return test::insertRow("TBL_FUEL_AMOUNT", {{"SEQ", std::to_string(seq)},
                                               {"CAR_NAME", test::sqlText("car")},
                                               {"FUEL_DATE", test::sqlText("2024-01-01")},
                                               {"FUEL_TIME", test::sqlText(time)},
                                               {"FUEL_AMOUNT", test::sqlText("40.5")},
                                               {"REGIST_DATE", test::sqlText(registDate)}});
}

// A SELECT on the KSV database and the rows it must give after the run.
struct Expected {
    std::string sql;
    Rows rows;
};

const std::string kWorks = "SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ";

std::string rowsOf(const char* table) {
    return std::string("SELECT CAR_NAME, WORK_SEQ FROM ") + table + " ORDER BY rowid";
}

struct OnlyNewCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    RunOutcome outcome;
    std::vector<Expected> expected;
    // Rows left out because the KSV database had them, per table in phase order.
    std::array<int64_t, kTableCount> alreadyThere;
};

// Every one of the five work tables holds `rows` afterwards.
std::vector<Expected> inEveryWorkTable(const Rows& rows) {
    std::vector<Expected> expected;
    for (const char* table : kWorkTables) {
        expected.push_back({rowsOf(table), rows});
    }
    return expected;
}

std::vector<Expected> operator+(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs Start with only new works asked for (as --only-new does, and as the answer
// 「新しい作業だけ統合」 does when the question is asked).
RunReport runOnlyNew(const fs::path& root, test::RecordingView& view) {
    FormEnvironment environment;
    environment.settingsPath = (root / "no-settings.INI").string();
    RunController controller(view, std::move(environment));
    view.presetFolder(test::utf16(root.string()));
    view.queueAnswer(DuplicateAnswer::OnlyNew);
    controller.startClicked(StartOptions{.onlyNew = true});
    return controller.lastReport();
}

void PrintTo(const OnlyNewCase& c, std::ostream* out) {
    *out << c.name;
}

class OnlyNewTest : public ::testing::TestWithParam<OnlyNewCase> {};

TEST_P(OnlyNewTest, CarriesWhatTheKsvDatabaseDoesNotHave) {
    const OnlyNewCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), c.dtgSql, c.ksvSql);
    const std::string before = test::fileBytes(folder.ksv);
    test::RecordingView view;
    const RunReport report = runOnlyNew(dir.path(), view);

    ASSERT_EQ(report.outcome, c.outcome) << test::utf8(view.messages().back());
    EXPECT_EQ(report.exitStatus(), 0);
    for (const Expected& e : c.expected) {
        EXPECT_EQ(test::queryRows(folder.ksv, e.sql), e.rows) << e.sql;
    }
    for (std::size_t i = 0; i < kTableCount; ++i) {
        EXPECT_EQ(report.tables[i].alreadyThere, c.alreadyThere[i])
            << tableName(static_cast<TableId>(i));
        EXPECT_FALSE(report.tables[i].hasLosses()) << tableName(static_cast<TableId>(i));
    }
    const std::vector<std::string> backups = test::fileNames(folder.root / "quilm_sqlite_db");
    if (c.outcome == RunOutcome::NothingNew) {
        // Nothing written, and no backup of a database that did not change.
        EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
        EXPECT_TRUE(report.backupPath.empty());
        EXPECT_EQ(backups,
                  (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"}));
        EXPECT_EQ(
            view.messagesUtf8(),
            std::vector<std::string>{"統合する新しいデータはありません。\r\n"
                                     "QUILM_DTG.DBのデータは、すでにKSV_DTG.DBにあります。\r\n"
                                     "KSV_DTG.DBは変更されていません。"});
    } else {
        EXPECT_FALSE(report.backupPath.empty());
    }
}

constexpr std::array<int64_t, kTableCount> kNone{};

INSTANTIATE_TEST_SUITE_P(
    Cases, OnlyNewTest,
    ::testing::Values(
        // Nothing in common: everything is carried, as a run without the mode carries it.
        OnlyNewCase{"AllNew",
                    test::workRow(1, "a") + test::workRow(2, "b") + rowsOfWork(1, "of a") +
                        rowsOfWork(2, "of b") + fuel(1, "08:00", "2024-01-01 08:00:00"),
                    test::workRow(5, "other"), RunOutcome::Completed,
                    std::vector<Expected>{
                        {kWorks, {{"5", "other"}, {"6", "a"}, {"7", "b"}}},
                        {"SELECT SEQ, FUEL_TIME FROM TBL_FUEL_AMOUNT", {{"1", "08:00"}}}} +
                        inEveryWorkTable({{"of a", "6"}, {"of b", "7"}}),
                    kNone},
        // The new works take the next keys in reading order, and their rows follow them.
        OnlyNewCase{"SomePresent",
                    test::workRow(1, "a") + test::workRow(2, "b") + test::workRow(3, "c") +
                        rowsOfWork(1, "of a") + rowsOfWork(2, "of b") + rowsOfWork(3, "of c"),
                    test::workRow(5, "b"),
                    RunOutcome::Completed,
                    std::vector<Expected>{{kWorks, {{"5", "b"}, {"6", "a"}, {"7", "c"}}}} +
                        inEveryWorkTable({{"of a", "6"}, {"of c", "7"}}),
                    {0, 0, 0, 1, 1, 1, 1, 0, 1, 1}},
        // Nothing new: nothing written, no backup.
        OnlyNewCase{
            "AllPresent",
            test::groupRow(1, 1000, 1, "G") + test::workRow(1, "a") + test::workRow(2, "b") +
                rowsOfWork(1, "of a") + rowsOfWork(2, "of b"),
            test::groupRow(3, 1000, 1, "G") + test::workRow(7, "b") + test::workRow(8, "a"),
            RunOutcome::NothingNew,
            std::vector<Expected>{{kWorks, {{"7", "b"}, {"8", "a"}}}} + inEveryWorkTable({}),
            {0, 0, 0, 2, 2, 2, 2, 0, 2, 2}},
        // A present work with rows in every table that names works, some of them among the new
        // work's in reading order, more than a batch of them.
        OnlyNewCase{"PresentWorkWithRowsInEveryTable",
                    test::workRow(1, "old") + test::workRow(2, "new") + rowsOfWork(1, "of old") +
                        rowsOfWork(2, "of new") + locationsOf(1, "of old", 700, 0, 2) +
                        locationsOf(2, "of new", 300, 1, 3),
                    test::workRow(4, "old"),
                    RunOutcome::Completed,
                    {{kWorks, {{"4", "old"}, {"5", "new"}}},
                     {rowsOf("TBL_DRIVE_INFO_FILE"), {{"of new", "5"}}},
                     {rowsOf("TBL_ECO_LOCATION"), {{"of new", "5"}}},
                     {rowsOf("TBL_EVENT_DATA"), {{"of new", "5"}}},
                     {rowsOf("TBL_LOG_CORRECTION"), {{"of new", "5"}}},
                     {"SELECT CAR_NAME, WORK_SEQ, count(*) FROM TBL_LOG_LOCATION "
                      "GROUP BY CAR_NAME, WORK_SEQ",
                      {{"of new", "5", "301"}}},
                     {"SELECT min(GPS_TIME), max(GPS_TIME) FROM TBL_LOG_LOCATION "
                      "WHERE GPS_TIME <> ''",
                      {{"00000001", "00000898"}}}},
                    {0, 0, 0, 1, 1, 1, 1, 0, 1, 701}},
        // A work name cut to its field width on the first run: the KSV database holds it cut,
        // and the same work read again is there. Its value cut again is no loss, as it is not
        // carried.
        OnlyNewCase{"PresentWorkWhoseNameWasCut",
                    test::workRow(1, std::string(60, 'x')) + test::workRow(2, "new") +
                        rowsOfWork(1, "of cut") + rowsOfWork(2, "of new"),
                    test::workRow(5, std::string(49, 'x')),
                    RunOutcome::Completed,
                    std::vector<Expected>{{kWorks, {{"5", std::string(49, 'x')}, {"6", "new"}}}} +
                        inEveryWorkTable({{"of new", "6"}}),
                    {0, 0, 0, 1, 1, 1, 1, 0, 1, 1}},
        OnlyNewCase{"AllPresentWhoseNameWasCut",
                    test::workRow(1, std::string(60, 'x')) + rowsOfWork(1, "of cut"),
                    test::workRow(5, std::string(49, 'x')),
                    RunOutcome::NothingNew,
                    std::vector<Expected>{{kWorks, {{"5", std::string(49, 'x')}}}},
                    {0, 0, 0, 1, 1, 1, 1, 0, 1, 1}},
        // A fuel row is there when all five columns match; its keys follow the KSV database's.
        OnlyNewCase{"FuelPresentAndNot",
                    fuel(1, "08:00", "2024-01-01 08:00:00") +
                        fuel(2, "09:00", "2024-01-01 08:00:00") +
                        fuel(3, "08:00", "2024-01-02 08:00:00"),
                    fuel(10, "08:00", "2024-01-01 08:00:00"),
                    RunOutcome::Completed,
                    {{"SELECT SEQ, FUEL_TIME, REGIST_DATE FROM TBL_FUEL_AMOUNT ORDER BY SEQ",
                      {{"10", "08:00", "2024-01-01 08:00:00"},
                       {"11", "09:00", "2024-01-01 08:00:00"},
                       {"12", "08:00", "2024-01-02 08:00:00"}}}},
                    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        // Rows naming no DTG work are carried as ever (WORK_SEQ -1), beside a work left out; a
        // drive file of work -1 stays out by its own rule.
        OnlyNewCase{
            "RowsNamingNoWork",
            test::workRow(1, "a") + rowsOfWork(1, "of a") + rowsOfWork(99, "of none") +
                test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "of -1"),
            test::workRow(5, "a"),
            RunOutcome::Completed,
            std::vector<Expected>{{kWorks, {{"5", "a"}}}} + inEveryWorkTable({{"of none", "-1"}}),
            {0, 0, 0, 1, 1, 1, 1, 0, 1, 1}}),
    test::CaseName());

}  // namespace
}  // namespace dtg
