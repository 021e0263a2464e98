// What stops a run and what does not: a full disk in the middle of a table stops it and leaves
// the KSV database as it was; keys that would pass 2147483647 refuse it before anything is
// copied; values the reading rules change are counted like cut ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/testing/FullDisk.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::Rows;
using test::StartedRun;
using test::TempDir;

namespace fs = std::filesystem;

TEST(RunSafetyTest, AFullDiskInTheMiddleOfATableStopsTheRunAndChangesNothing) {
    TempDir dir;
    // The DTG side holds one work row and 3000 location rows, and the KSV side already holds one
    // work row. The location table is the one large enough to fill the limited disk.
    const test::InstallFolder folder = test::makeInstallFolder(
        dir.path(), test::workRow(1, "w") + test::locationRows(3000), test::workRow(5, "stored"));
    // The KSV file's bytes are taken before the run, so the file can be compared byte for byte
    // afterwards.
    const std::string before = test::fileBytes(folder.ksv);

    RecordingView view;
    // report is declared outside the block so it outlives the FullDisk object, whose write limit
    // ends with the block before the file is read back.
    RunReport report;
    {
        // Room for the journal and a little more, far less than the location rows need.
        testing::FullDisk disk("KSV_DTG.DB", 256 * 1024);
        report = test::runStart(dir.path(), view);
        // At least one refused write proves the limit was actually reached. The interrupted
        // outcome therefore comes from the full disk and not from something else.
        EXPECT_GT(disk.refusedWrites(), 0);
    }

    EXPECT_EQ(report.outcome, RunOutcome::Interrupted);
    EXPECT_TRUE(report.rolledBack);
    // A table other than the one being merged also ends with nothing counted as written, because
    // the rollback takes back every row of the run.
    EXPECT_EQ(report.table(TableId::Work).written, 0) << "nothing stayed written";
    // A write refused by the disk is not counted as a failed row of the location table.
    EXPECT_EQ(report.table(TableId::Location).failed, 0) << "the disk is not the row's fault";
    // On failure, the output shows both sizes and whether a rollback journal was left beside the
    // KSV file.
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before)
        << test::fileBytes(folder.ksv).size() << " vs " << before.size() << " journal "
        << fs::exists(folder.ksv.string() + "-journal");
    ASSERT_EQ(view.messages().size(), 1u);
    const std::string message = view.messagesUtf8()[0];
    // rfind with a start position of 0 works as a starts-with test. The fixed text and the table
    // name must come first, while the SQLite error text after the code may vary.
    EXPECT_EQ(message.rfind("データの統合が中断されました。\r\nKSV_DTG.DBは変更されていません。\r\n"
                            "統合中のテーブル：TBL_LOG_LOCATION\r\nエラー：SQLITE_FULL[13]: ",
                            0),
              0u)
        << message;
    // The guidance about free space may come anywhere after the opening, so it is only searched
    // for.
    EXPECT_NE(message.find("\r\nディスクの空き容量が足りません。\r\n空き容量を増やしてから、"
                           "もう一度実行してください。\r\n何も変更されなかったため、"),
              std::string::npos)
        << message;
    // The backup was made before the disk filled; after the rollback it is a copy of nothing new.
    EXPECT_TRUE(report.backupRemoved);
    // After the rollback the backup is removed from disk as well as marked removed in the report.
    EXPECT_FALSE(fs::exists(report.backupPath));
}

// ---- keys past 2147483647: refused before the backup, nothing written

struct KeyCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    std::string key;  // the key named in the message
};

// Google Test prints a parameter through PrintTo, so failures show the case name instead of the
// struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyRangeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyRangeTest, AKeyPastTheTopRefusesTheRun) {
    const KeyCase& c = GetParam();
    TempDir dir;
    // Both databases are built from the case's SQL, and the KSV bytes are taken before the run to
    // check that the refusal left them untouched.
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), c.dtgSql, c.ksvSql);
    const std::string before = test::fileBytes(folder.ksv);
    RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(report.outcome, RunOutcome::Refused);
    EXPECT_EQ(
        view.messagesUtf8(),
        std::vector<std::string>{
            "KSV_DTG.DBのキーが上限（2147483647）を超えるため、\r\nデータを統合できません。\r\n"
            "KSV_DTG.DBは変更されていません。\r\nキー：" +
            c.key});
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    // Only the two databases and the log file remain, so the refusal came before any backup was
    // made.
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"}))
        << "no backup";
}

// In SecondWorkPastTheTop the first new row would fit at 2147483647 and only the second would pass
// it, yet the whole run is refused. NewGroupBesideAReusedOneAtTheTop reuses G, which is already
// stored at the top, and refuses because of the one new group. In SecondNewBlockPastTheTop the
// first new block fits above the stored thread and the second does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyRangeTest,
    ::testing::Values(
        KeyCase{"WorkAtTheTop", test::workRow(1, "w"), test::workRow(2147483647, "top"),
                "TBL_WORK_INFO.SEQ"},
        KeyCase{"SecondWorkPastTheTop", test::workRow(1, "a") + test::workRow(2, "b"),
                test::workRow(2147483646, "near"), "TBL_WORK_INFO.SEQ"},
        KeyCase{"Fuel", test::fuelRow(1, "d"), test::fuelRow(2147483647, "d"),
                "TBL_FUEL_AMOUNT.SEQ"},
        KeyCase{"Group", test::groupRow(1, 1000, 1, "g"), test::groupRow(2147483647, 5, 1, "k"),
                "TBL_GROUP_INFO.SEQ"},
        KeyCase{"GroupThreadOfANewBlock", test::groupRow(1, 1000, 1, "g"),
                test::groupRow(1, 2147483000, 1, "k"), "TBL_GROUP_INFO.G_THREAD"},
        KeyCase{"Driver",
                test::insertRow("TBL_DRIVER_INFO", {{"SEQ", "1"}, {"DRIVER_NAME", "'d'"}}),
                test::insertRow("TBL_DRIVER_INFO", {{"SEQ", "2147483647"}, {"DRIVER_NAME", "'k'"}}),
                "TBL_DRIVER_INFO.SEQ"},
        KeyCase{"Car", test::insertRow("TBL_CAR_INFO", {{"SEQ", "1"}, {"CAR_NAME", "'c'"}}),
                test::insertRow("TBL_CAR_INFO", {{"SEQ", "2147483647"}, {"CAR_NAME", "'k'"}}),
                "TBL_CAR_INFO.SEQ"},
        KeyCase{"NewGroupBesideAReusedOneAtTheTop",
                test::groupRow(1, 1000, 1, "G") + test::groupRow(2, 999, 2, "new"),
                test::groupRow(2147483647, 1000, 1, "G"), "TBL_GROUP_INFO.SEQ"},
        KeyCase{"SecondNewBlockPastTheTop",
                test::groupRow(1, 2000, 1, "a") + test::groupRow(2, 1000, 1, "b"),
                test::groupRow(1, 2147481648, 1, "k"), "TBL_GROUP_INFO.G_THREAD"}),
    test::CaseName());

// ---- keys at the top with nothing given there: only the keys a run gives are checked

struct TopCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    std::string readBack;  // a SELECT on the KSV database after the run
    Rows expected;
};

void PrintTo(const TopCase& c, std::ostream* out) {
    *out << c.name;
}

class KeysAtTheTopTest : public ::testing::TestWithParam<TopCase> {};

TEST_P(KeysAtTheTopTest, AreNoReasonToRefuseTheRun) {
    const TopCase& c = GetParam();
    StartedRun run(c.dtgSql, c.ksvSql);
    // If the run does not complete, the last message shown is printed with the failure.
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed)
        << (run.view.messages().empty() ? "" : test::utf8(run.view.messages().back()));
    EXPECT_EQ(run.ksv(c.readBack), c.expected);
}

// The DTG car belongs to group 1. In the first case below, that group matches the stored one, so
// the car must end up naming the stored group's key 2147483647.
const std::string kCarOfGroupOne = test::insertRow(
    "TBL_CAR_INFO", {{"SEQ", "1"}, {"CAR_TYPE", "'t'"}, {"CAR_NAME", "'new'"}, {"GROUP_SEQ", "1"}});
const std::string kDriver = test::insertRow(
    "TBL_DRIVER_INFO", {{"SEQ", "1"}, {"DRIVER_NAME", "'d'"}, {"LICENSE_NUM", "'L'"}});

// In each case the stored key is already at 2147483647, but the run either reuses the stored row
// or gives keys below it. The run therefore completes: only the keys it would actually give are
// checked against the top.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeysAtTheTopTest,
    ::testing::Values(
        // The group is reused: no group key is given, and the new car names the stored group.
        TopCase{"ReusedGroupAtTheTopWithANewCarUnderIt",
                test::groupRow(1, 1000, 1, "G") + kCarOfGroupOne,
                test::groupRow(2147483647, 1000, 1, "G"),
                "SELECT CAR_NAME, GROUP_SEQ FROM TBL_CAR_INFO",
                {{"new", "2147483647"}}},
        TopCase{"ReusedDriverAtTheTop",
                kDriver,
                test::insertRow("TBL_DRIVER_INFO", {{"SEQ", "2147483647"},
                                                    {"DRIVER_NAME", "'d'"},
                                                    {"LICENSE_NUM", "'L'"}}),
                "SELECT SEQ, DRIVER_NAME FROM TBL_DRIVER_INFO",
                {{"2147483647", "d"}}},
        TopCase{
            "ReusedCarAtTheTop",
            kCarOfGroupOne,
            test::insertRow("TBL_CAR_INFO",
                            {{"SEQ", "2147483647"}, {"CAR_TYPE", "'t'"}, {"CAR_NAME", "'new'"}}),
            "SELECT SEQ, CAR_NAME FROM TBL_CAR_INFO",
            {{"2147483647", "new"}}},
        // A new group inside a stored block near the top takes a thread below its head.
        TopCase{"NewSubgroupInAStoredBlockAtTheThreadTop",
                test::groupRow(1, 2000, 1, "k") + test::groupRow(2, 1999, 2, "sub"),
                test::groupRow(1, 2147483647, 1, "k"),
                "SELECT GROUP_NAME, G_THREAD FROM TBL_GROUP_INFO ORDER BY SEQ",
                {{"k", "2147483647"}, {"sub", "2147483646"}}},
        // One new block fits above the highest stored thread, whatever the groups it holds.
        TopCase{
            "NewBlockWithSubgroupsThatFitsBelowTheTop",
            test::groupRow(1, 5000, 1, "n") + test::groupRow(2, 4999, 2, "a") +
                test::groupRow(3, 4998, 2, "b") + test::groupRow(4, 4997, 2, "c"),
            test::groupRow(1, 2147482647, 1, "k"),
            "SELECT GROUP_NAME, G_THREAD FROM TBL_GROUP_INFO WHERE SEQ > 1 ORDER BY SEQ",
            {{"n", "2147483647"}, {"a", "2147483646"}, {"b", "2147483645"}, {"c", "2147483644"}}}),
    test::CaseName());

// The stored key is 2147483645, so the two new rows get 2147483646 and 2147483647. A key equal to
// the top is accepted, which makes the limit inclusive.
TEST(KeyRangeTest, KeysThatEndExactlyAtTheTopAreGiven) {
    StartedRun run(test::workRow(1, "a") + test::workRow(2, "b"),
                   test::workRow(2147483645, "near"));
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
    EXPECT_EQ(run.ksv("SELECT SEQ FROM TBL_WORK_INFO ORDER BY SEQ"),
              (Rows{{"2147483645"}, {"2147483646"}, {"2147483647"}}));
}

// ---- values changed by the reading rules

struct ChangeCase {
    std::string name;
    // changed is the expected count of changed values in the table, and stored is the KSV column's
    // value after the run as the query returns it.
    std::string dtgSql;  // one row whose value is changed (or not)
    TableId table;
    int64_t changed;
    std::string stored;  // what the KSV column holds afterwards
    std::string query;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class ChangedValueTest : public ::testing::TestWithParam<ChangeCase> {};

// The literal goes into the SQL unquoted, so each case picks the kind of value SQLite stores: a
// real, an integer, text or a blob.
std::string driverGroup(const std::string& literal) {
    return test::insertRow("TBL_DRIVER_INFO",
                           {{"SEQ", "1"}, {"DRIVER_NAME", "'d'"}, {"GROUP_SEQ", literal}});
}

// This works like driverGroup, but for the WORK_NAME text column.
std::string workName(const std::string& literal) {
    return test::insertRow("TBL_WORK_INFO", {{"SEQ", "1"}, {"WORK_NAME", literal}});
}

constexpr const char* kDriverGroup = "SELECT GROUP_SEQ FROM TBL_DRIVER_INFO";
// hex() returns the stored bytes themselves, so a cut at a NUL or a replacement character is
// visible in the result.
constexpr const char* kWorkName = "SELECT hex(WORK_NAME) FROM TBL_WORK_INFO";

TEST_P(ChangedValueTest, IsCountedInItsTableAndReported) {
    const ChangeCase& c = GetParam();
    StartedRun run(c.dtgSql);
    // The change is counted on the DTG side of the table's report.
    EXPECT_EQ(run.report.table(c.table).dtg.valuesChanged, c.changed);
    EXPECT_EQ(run.ksv(c.query), (Rows{{c.stored}}));
    // An unchanged value gives a plain completion, and the loss message is not checked.
    if (c.changed == 0) {
        EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
        return;
    }
    EXPECT_EQ(run.report.outcome, RunOutcome::CompletedWithLosses);
    ASSERT_EQ(run.view.messages().size(), 1u);
    // A changed value turns the outcome into a completion with losses. The message names the table
    // and a count of 1.
    EXPECT_EQ(test::outcomeLines(run.view.messagesUtf8()[0]),
              "データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n" +
                  std::string(tableName(c.table)) + "：1個の値が読み込みの規則で変更されました");
}

// The expected values are 1e30 read as 1, 2.7 cut to 2, 4294967297 held at 2147483647, and '12abc'
// read as its leading 12. The text '-12' reads whole and is not counted. In WORK_NAME, text is cut
// at an embedded NUL, and an invalid byte is replaced by the UTF-8 form of U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedValueTest,
    ::testing::Values(
        ChangeCase{"HugeReal", driverGroup("1e30"), TableId::Driver, 1, "1", kDriverGroup},
        ChangeCase{"Fraction", driverGroup("2.7"), TableId::Driver, 1, "2", kDriverGroup},
        ChangeCase{"PastThe32BitRange", driverGroup("4294967297"), TableId::Driver, 1, "2147483647",
                   kDriverGroup},
        ChangeCase{"TextWithLetters", driverGroup("'12abc'"), TableId::Driver, 1, "12",
                   kDriverGroup},
        ChangeCase{"Blob", driverGroup("x'3132'"), TableId::Driver, 1, "12", kDriverGroup},
        ChangeCase{"PlainText", driverGroup("'-12'"), TableId::Driver, 0, "-12", kDriverGroup},
        ChangeCase{"EmbeddedNul", workName("CAST(x'41420043' AS TEXT)"), TableId::Work, 1, "4142",
                   kWorkName},
        ChangeCase{"InvalidUtf8", workName("CAST(x'41FF42' AS TEXT)"), TableId::Work, 1,
                   "41EFBFBD42", kWorkName},
        ChangeCase{"ValidJapanese", workName("'作業'"), TableId::Work, 0, "E4BD9CE6A5AD",
                   kWorkName}),
    test::CaseName());

TEST(LeftOutByRuleTest, DriveFilesOfWorkMinusOneAreCountedButNoLoss) {
    // Two of the three drive-file rows name work -1 and one names work 1.
    StartedRun run(test::workRow(1, "w") + test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "a") +
                   test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "b") +
                   test::workSeqRow("TBL_DRIVE_INFO_FILE", 1, "c"));
    // The two rows left out by rule are counted separately from losses, so the run still ends with
    // a plain completion.
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
    EXPECT_EQ(run.report.table(TableId::DriveFile).leftOutByRule, 2);
    EXPECT_EQ(run.report.table(TableId::DriveFile).written, 1);
}

}  // namespace
}  // namespace dtg
