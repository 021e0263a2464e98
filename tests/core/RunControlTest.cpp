// What the user controls and sees of a run: a stop asked for in the middle of a table, of the
// backup copy or of the wait for the lock; the question before works are integrated twice; a dry
// run; the status line; one line in the run log per run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "run/RunStatus.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

// A form on `root`, no settings file, a short busy time-out.
struct Form {
    // view is declared before form, so it exists when the form takes it. Presetting the folder
    // points the run at root.
    explicit Form(const fs::path& root) : form(view, environment(root)) {
        view.presetFolder(test::utf16(root.string()));
    }
    // settingsPath names a file that the tests never create, and busyTimeoutMs is set to 20000.
    static FormEnvironment environment(const fs::path& root) {
        FormEnvironment env;
        env.settingsPath = (root / "no-settings.INI").string();
        env.busyTimeoutMs = 20000;
        return env;
    }
    RecordingView view;
    RunController form;
};

// One work followed by `rows` location rows, so the location table is by far the longest.
std::string manyLocations(int rows) {
    return test::workRow(1, "w") + test::locationRows(rows);
}

// Every file of the folder with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder) {
    // Comparing two snapshots proves that no file was created, removed or changed in between.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : test::fileNames(folder)) {
        files.emplace_back(name, test::fileBytes(folder / name));
    }
    return files;
}

// ---- a stop asked for while the run is busy

struct StopCase {
    std::string name;
    // Extra SQL for the KSV database. The backup case uses kBigKsv to make the copy take a while.
    std::string ksvSql;
    // True for the call at which the user asks to stop.
    std::function<bool(const RecordingView::Call&)> when;
    bool holdLock;          // another connection keeps the lock until the stop
    bool backupMade;        // and removed after the rollback, as it held nothing new
    int64_t locationsRead;  // at least this many location rows were read before the stop (0: none)
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

// When holdLock is set, a second connection takes the write lock with BEGIN IMMEDIATE before the
// run starts. The view hook asks for the stop at the chosen event, and exit status 130 stands for
// a stopped run.
TEST_P(StopTest, StopsRollsBackAndSaysNothingChanged) {
    const StopCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), manyLocations(3000), c.ksvSql);
    // The whole file is kept so that equality can be checked byte for byte afterwards.
    const std::string before = test::fileBytes(folder.ksv);
    std::unique_ptr<Database> other;
    if (c.holdLock) {
        other = std::make_unique<Database>();
        other->open(folder.ksv.string());
        other->execute("BEGIN IMMEDIATE;");
    }
    Form f(dir.path());
    // The hook runs on each view call made during startClicked, so requestStop lands in the middle
    // of the run, at the matching event.
    f.view.onCall = [&](const RecordingView::Call& call) {
        if (c.when(call)) {
            f.form.requestStop();
        }
    };
    f.form.startClicked();
    // The second connection gives up the lock only after startClicked has returned, so in the lock
    // case the run never obtained it.
    other.reset();

    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.outcome, RunOutcome::Stopped);
    EXPECT_EQ(exitStatusFor(report.outcome), 130);
    EXPECT_TRUE(report.rolledBack);
    // A backup already made is a copy of nothing new after the rollback: removed, and said so.
    EXPECT_EQ(report.backupRemoved, c.backupMade);
    const std::string removed =
        c.backupMade ? "\r\n何も変更されなかったため、\r\nバックアップは残していません。" : "";
    EXPECT_EQ(f.view.messagesUtf8(), std::vector<std::string>{"データの統合を中止しました。\r\n"
                                                              "KSV_DTG.DBは変更されていません。" +
                                                              removed});
    // Identical bytes show that the rollback left the KSV database exactly as it was.
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    // Nothing stayed written; what was read before the stop is still told.
    for (std::size_t i = 0; i < kTableCount; ++i) {
        EXPECT_EQ(report.tables[i].written, 0) << tableName(static_cast<TableId>(i));
    }
    // In the location-table case the stop comes after the table has started, so at least one
    // location row and the single work row were read.
    const int64_t locations = report.table(TableId::Location).dtg.rowsRead;
    if (c.locationsRead > 0) {
        EXPECT_GE(locations, c.locationsRead);
        EXPECT_EQ(report.table(TableId::Work).dtg.rowsRead, 1);
    } else {
        EXPECT_EQ(locations, 0);
    }
    // The folder must list only the two databases and the run log.
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"}))
        << "no backup and no .partial file";
}

// 300 blobs of 3000 random bytes each, about 900 KB in all, so the backup copy is still running
// when the stop arrives at BackupStarted.
const std::string kBigKsv =
    "CREATE TABLE EXTRA (X BLOB);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO EXTRA SELECT randomblob(3000) FROM n;";

INSTANTIATE_TEST_SUITE_P(
    Cases, StopTest,
    ::testing::Values(StopCase{"InTheLocationTable", "",
                               [](const RecordingView::Call& call) {
                                   // The stop arrives at the start of the location table, when the
                                   // backup already exists; it is then removed, and at least one
                                   // location row has been read.
                                   return call.kind == RecordingView::Kind::Event &&
                                          call.event.kind == RunEvent::Kind::TableStarted &&
                                          call.event.table == TableId::Location;
                               },
                               false, true, 1},
                      StopCase{"DuringTheBackupCopy", kBigKsv,
                               [](const RecordingView::Call& call) {
                                   // The stop arrives as the copy begins, so no finished backup
                                   // remains and no location row is read.
                                   return call.kind == RecordingView::Kind::Event &&
                                          call.event.kind == RunEvent::Kind::BackupStarted;
                               },
                               false, false, 0},
                      StopCase{"WhileWaitingForTheLock", "",
                               [](const RecordingView::Call& call) {
                                   // Only this case holds the lock, so the run is waiting for it
                                   // when the stop arrives.
                                   return call.kind == RecordingView::Kind::Event &&
                                          call.event.kind == RunEvent::Kind::WaitingForLock;
                               },
                               true, false, 0}),
    test::CaseName());

// ---- the question before the same works are integrated twice

struct DuplicateCase {
    std::string name;
    DuplicateAnswer answer;
    RunOutcome outcome;
    // For example "a,b,a,b,c" when the works are added a second time.
    std::string works;  // the KSV works afterwards, by name in SEQ order
};

class DuplicateQuestionTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateQuestionTest, TheUserDecides) {
    const DuplicateCase& c = GetParam();
    TempDir dir;
    // The DTG database holds works a, b and c with seq 1 to 3; the KSV database holds a and b
    // under seq 10 and 11. That gives the "3件のうち 2件" in the question.
    const std::string works = test::workRow(1, "a") + test::workRow(2, "b") + test::workRow(3, "c");
    // The KSV database already has two of the three works (same car, name and date).
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), works, test::workRow(10, "a") + test::workRow(11, "b"));
    const std::string before = test::fileBytes(folder.ksv);
    Form f(dir.path());
    // The queued answer is what the view returns when the run asks the question.
    f.view.queueAnswer(c.answer);
    f.form.startClicked();

    EXPECT_EQ(f.view.questions(),
              std::vector<std::u16string>{
                  u"QUILM_DTG.DBの作業 3件のうち 2件は、すでにKSV_DTG.DBにあります。"
                  u"\r\n統合すると重複します。続けますか？"
                  u"\r\n「新しい作業だけ統合」では、すでにある作業を除いて統合します。"});
    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.duplicateAnswer, std::optional(c.answer));
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(test::queryValue(folder.ksv,
                               "SELECT group_concat(WORK_NAME) FROM "
                               "(SELECT WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ)"),
              c.works);
    // Cancelling gives exit status 5, shows no message, leaves the file untouched and makes no
    // backup.
    if (c.answer == DuplicateAnswer::Cancel) {
        EXPECT_EQ(exitStatusFor(report.outcome), 5);
        EXPECT_TRUE(f.view.messages().empty());
        EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
        EXPECT_TRUE(report.backupPath.empty());
    }
}

// OnlyNew appends only c, giving a,b,c; All appends all three, giving a,b,a,b,c; Cancel leaves
// a,b.
INSTANTIATE_TEST_SUITE_P(Answers, DuplicateQuestionTest,
                         ::testing::Values(DuplicateCase{"OnlyNew", DuplicateAnswer::OnlyNew,
                                                         RunOutcome::Completed, "a,b,c"},
                                           DuplicateCase{"All", DuplicateAnswer::All,
                                                         RunOutcome::Completed, "a,b,a,b,c"},
                                           DuplicateCase{"Cancel", DuplicateAnswer::Cancel,
                                                         RunOutcome::DuplicatesDeclined, "a,b"}),
                         test::CaseName());

// Work "a" in the DTG database and "other" in the KSV database share nothing, so the run goes
// ahead without asking.
TEST(DuplicateQuestionTest, NoWorksInCommonAskNothing) {
    TempDir dir;
    test::makeInstallFolder(dir.path(), test::workRow(1, "a"), test::workRow(10, "other"));
    Form f(dir.path());
    f.form.startClicked();
    EXPECT_TRUE(f.view.questions().empty());
    EXPECT_EQ(f.form.lastReport().outcome, RunOutcome::Completed);
}

// ---- a dry run

TEST(DryRunTest, ChecksCountsAndChangesNothing) {
    TempDir dir;
    // Two works, one drive file of work 1 and one of work -1, which the rule leaves out.
    const test::InstallFolder folder = test::makeInstallFolder(
        dir.path(), test::workRow(1, "a") + test::workRow(2, "b") +
                        test::workSeqRow("TBL_DRIVE_INFO_FILE", 1, "c") +
                        test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "left out"));
    const auto before = snapshot(folder.root / "quilm_sqlite_db");
    Form f(dir.path());
    // StartOptions{true} asks for a dry run: it gives the outcome WouldProceed with exit status 0,
    // and only counts.
    f.form.startClicked(StartOptions{true});

    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.outcome, RunOutcome::WouldProceed);
    EXPECT_EQ(exitStatusFor(report.outcome), 0);
    EXPECT_EQ(report.table(TableId::Work).toWrite, 2);
    EXPECT_EQ(report.table(TableId::DriveFile).toWrite, 1);
    EXPECT_EQ(report.table(TableId::DriveFile).leftOutByRule, 1);
    EXPECT_TRUE(f.view.messages().empty());
    // The folder snapshot must be unchanged byte for byte.
    EXPECT_TRUE(snapshot(folder.root / "quilm_sqlite_db") == before)
        << "no backup, no log, nothing written";
}

// What a dry run counts is what the run then does: per table the rows it writes, the groups,
// drivers and cars it reuses, and the drive files it leaves out by rule.
struct DryRunCountCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    // Each known group, driver or car counts once.
    int64_t reused;   // groups, drivers and cars together
    int64_t leftOut;  // drive files of work -1
};

void PrintTo(const DryRunCountCase& c, std::ostream* out) {
    *out << c.name;
}

class DryRunCountTest : public ::testing::TestWithParam<DryRunCountCase> {};

// The dry run and the real run each get their own Form inside a scope, so the first is destroyed
// before the second starts on the same folder.
TEST_P(DryRunCountTest, CountsWhatTheRunThenWritesReusesAndLeavesOut) {
    const DryRunCountCase& c = GetParam();
    TempDir dir;
    test::makeInstallFolder(dir.path(), c.dtgSql, c.ksvSql);
    RunReport dry;
    {
        Form f(dir.path());
        f.form.startClicked(StartOptions{true});
        dry = f.form.lastReport();
    }
    ASSERT_EQ(dry.outcome, RunOutcome::WouldProceed);
    RunReport run;
    {
        Form f(dir.path());
        f.form.startClicked();
        run = f.form.lastReport();
    }
    ASSERT_EQ(run.outcome, RunOutcome::Completed);

    int64_t reused = 0;
    int64_t leftOut = 0;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        SCOPED_TRACE(tableName(static_cast<TableId>(i)));
        const TableReport& d = dry.tables[i];
        const TableReport& r = run.tables[i];
        EXPECT_EQ(d.toWrite, r.written);
        EXPECT_EQ(d.reused, r.reused);
        EXPECT_EQ(d.leftOutByRule, r.leftOutByRule);
        // Every row the dry run counted must be accounted for as written, reused or left out.
        EXPECT_EQ(d.notReconciled, 0);
        reused += d.reused;
        leftOut += d.leftOutByRule;
    }
    EXPECT_EQ(reused, c.reused);
    EXPECT_EQ(leftOut, c.leftOut);
}

// GroupDriverAndCarKnown reuses three (the group, the driver and the car). NewGroupsBelowAKnownOne
// reuses only group G, while the others are written. DriveFilesOfWorkMinusOne leaves out the two
// drive files of work -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DryRunCountTest,
    ::testing::Values(
        DryRunCountCase{"AllNew", test::oneRowEachTable(), "", 0, 0},
        DryRunCountCase{"GroupDriverAndCarKnown", test::oneRowEachTable(),
                        test::groupRow(5, 1000, 1, "G") +
                            "INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM) "
                            "VALUES (3, 'd', 'L');"
                            "INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, GROUP_SEQ) "
                            "VALUES (4, 't', 'c', 5);",
                        3, 0},
        DryRunCountCase{"NewGroupsBelowAKnownOne",
                        test::groupRow(1, 1000, 1, "G") + test::groupRow(2, 999, 2, "new") +
                            test::groupRow(3, 2000, 1, "other") +
                            test::groupRow(4, 1999, 2, "below other"),
                        test::groupRow(7, 5000, 1, "G"), 1, 0},
        DryRunCountCase{"DriveFilesOfWorkMinusOne",
                        test::workRow(1, "w") + test::workSeqRow("TBL_DRIVE_INFO_FILE", 1, "a") +
                            test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "b") +
                            test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "c"),
                        "", 0, 2}),
    test::CaseName());

// ---- the status line

TEST(StatusLineTest, SaysTheStageTheRowsAndTheTime) {
    // groupedNumber puts a comma every three digits from the right, so 1234567 gives "1,234,567",
    // and anything up to 999 has no comma.
    EXPECT_EQ(groupedNumber(0), u"0");
    EXPECT_EQ(groupedNumber(999), u"999");
    EXPECT_EQ(groupedNumber(1234567), u"1,234,567");

    TempDir dir;
    test::makeInstallFolder(dir.path(), manyLocations(1234));
    Form f(dir.path());
    f.form.startClicked();
    std::vector<std::string> texts;
    for (const std::u16string& text : f.view.statusTexts()) {
        texts.push_back(test::utf8(text));
    }
    ASSERT_FALSE(texts.empty());
    // rfind(prefix, 0) == 0 is a starts-with test; the first status text is the backup stage.
    EXPECT_EQ(texts.front().rfind("バックアップ作成中　", 0), 0u) << texts.front();
    // Only the prefix is compared, because the elapsed time after "経過 " varies from run to run.
    const auto has = [&](const std::string& start) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    // Each table with its rows and the whole run's share: 1,236 rows in all.
    EXPECT_TRUE(has("グループ (1/10)　0 / 0 行　全体 0%　経過 "));
    EXPECT_TRUE(has("作業 (4/10)　1 / 1 行　全体 0%　経過 "));
    EXPECT_TRUE(has("位置情報 (10/10)　1,234 / 1,234 行　全体 100%　経過 "));
    EXPECT_EQ(texts.back(), "") << "cleared at the end";
    // The last progress position is 0, so the bar ends empty.
    EXPECT_EQ(f.view.progressPositions().back(), 0) << "the bar is never left part-filled";
}

// ---- the run log

TEST(RunLogTest, OneLinePerRunWithWhatItDid) {
    TempDir dir;
    // Both databases hold work 1 "w", so each run asks the duplicate question; the first run
    // cancels and the second answers All.
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::workRow(1, "w"), test::workRow(1, "w"));
    {
        Form f(dir.path());
        f.view.queueAnswer(DuplicateAnswer::Cancel);  // the work is there already: declined
        f.form.startClicked();
    }
    {
        Form f(dir.path());
        f.view.queueAnswer(DuplicateAnswer::All);
        f.form.startClicked();
    }
    // The log sits beside the databases and holds one JSON object per line.
    std::ifstream in(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    // The cancelled run writes a line too, so two runs give two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["outcome"], "duplicates-declined");
    EXPECT_EQ(lines[0]["exitStatus"], 5);
    EXPECT_EQ(lines[0]["duplicates"]["answer"], "cancel");
    EXPECT_TRUE(lines[0]["backup"].is_null());

    const nlohmann::json& run = lines[1];
    EXPECT_EQ(run["outcome"], "completed");
    EXPECT_EQ(run["exitStatus"], 0);
    EXPECT_EQ(run["version"], "1.0.1");
    EXPECT_EQ(run["folder"], dir.str());
    EXPECT_EQ(run["duplicates"]["works"], 1);
    EXPECT_EQ(run["duplicates"]["already"], 1);
    EXPECT_EQ(run["duplicates"]["answer"], "all");
    EXPECT_TRUE(run["backup"].is_string());
    EXPECT_GT(run["backupBytes"], 0);
    EXPECT_EQ(run["rolledBack"], false);
    EXPECT_TRUE(run["start"].is_string());
    EXPECT_GE(run["durationSeconds"], 0.0);
    ASSERT_EQ(run["tables"].size(), 10u);
    // Index 3 is the fourth table, the same one the status line shows as 作業 (4/10).
    EXPECT_EQ(run["tables"][3]["table"], "TBL_WORK_INFO");
    EXPECT_EQ(run["tables"][3]["read"], 1);
    EXPECT_EQ(run["tables"][3]["written"], 1);
}

TEST(RunLogTest, ALogThatCannotBeWrittenNeverFailsTheRun) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), test::workRow(1, "w"));
    // A directory named like the log makes the log file impossible to open for writing.
    fs::create_directory(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    Form f(dir.path());
    f.form.startClicked();
    EXPECT_EQ(f.form.lastReport().outcome, RunOutcome::Completed);
    // The run still completes, and the reason kept in logError names the log file.
    EXPECT_NE(f.form.lastReport().logError.find("dtg-integrate.log"), std::string::npos);
}

}  // namespace
}  // namespace dtg
