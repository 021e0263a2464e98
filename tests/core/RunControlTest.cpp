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
#include "shell/MainForm.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

// A form on `root`, no settings file, a short busy time-out.
struct Form {
    explicit Form(const fs::path& root) : form(view, environment(root)) {
        view.presetFolder(test::utf16(root.string()));
    }
    static FormEnvironment environment(const fs::path& root) {
        FormEnvironment env;
        env.settingsPath = (root / "no-settings.INI").string();
        env.busyTimeoutMs = 20000;
        return env;
    }
    RecordingView view;
    MainForm form;
};

std::string manyLocations(int rows) {
    return test::workRow(1, "w") + test::locationRows(rows);
}

// Every file of the folder with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : test::fileNames(folder)) {
        files.emplace_back(name, test::fileBytes(folder / name));
    }
    return files;
}

// ---- a stop asked for while the run is busy

struct StopCase {
    std::string name;
    std::string ksvSql;
    // True for the call at which the user asks to stop.
    std::function<bool(const RecordingView::Call&)> when;
    bool holdLock;  // another connection keeps the lock until the stop
    bool backupStays;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, StopsRollsBackAndSaysNothingChanged) {
    const StopCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), manyLocations(3000), c.ksvSql);
    const std::string before = test::fileBytes(folder.ksv);
    std::unique_ptr<Database> other;
    if (c.holdLock) {
        other = std::make_unique<Database>();
        other->open(folder.ksv.string());
        other->execute("BEGIN IMMEDIATE;");
    }
    Form f(dir.path());
    f.view.onCall = [&](const RecordingView::Call& call) {
        if (c.when(call)) {
            f.form.requestStop();
        }
    };
    f.form.startClicked();
    other.reset();

    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.outcome, RunOutcome::Stopped);
    EXPECT_EQ(exitStatusFor(report.outcome), 130);
    EXPECT_TRUE(report.rolledBack);
    // A backup already made stays, and the message names it.
    const std::string kept =
        c.backupStays ? "\r\n作成したバックアップ（" +
                            fs::path(test::utf8(report.backupPath)).filename().string() +
                            "）は残っています。"
                      : "";
    EXPECT_EQ(f.view.messagesUtf8(), std::vector<std::string>{"データの統合を中止しました。\r\n"
                                                              "KSV_DTG.DBは変更されていません。" +
                                                              kept});
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    std::vector<std::string> expected{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"};
    if (c.backupStays) {
        ASSERT_FALSE(report.backupPath.empty());
        expected.insert(expected.begin() + 1,
                        fs::path(test::utf8(report.backupPath)).filename().string());
    }
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"), expected) << "no .partial file";
}

const std::string kBigKsv =
    "CREATE TABLE EXTRA (X BLOB);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO EXTRA SELECT randomblob(3000) FROM n;";

INSTANTIATE_TEST_SUITE_P(
    Cases, StopTest,
    ::testing::Values(
        StopCase{"InTheLocationTable", "",
                 [](const RecordingView::Call& call) {
                     return call.kind == RecordingView::Kind::ProgressPosition &&
                            call.value == 1500;
                 },
                 false, true},
        StopCase{"DuringTheBackupCopy", kBigKsv,
                 [](const RecordingView::Call& call) {
                     return call.kind == RecordingView::Kind::ProgressPosition &&
                            call.value == 1;
                 },
                 false, false},
        StopCase{"WhileWaitingForTheLock", "",
                 [](const RecordingView::Call& call) {
                     return call.kind == RecordingView::Kind::Status &&
                            call.text == u"待機中（KSV_DTG.DBを他のプログラムが使用中）";
                 },
                 true, false}),
    test::CaseName());

// ---- the question before the same works are integrated twice

class DuplicateQuestionTest : public ::testing::TestWithParam<bool> {};

TEST_P(DuplicateQuestionTest, TheUserDecides) {
    const bool yes = GetParam();
    TempDir dir;
    const std::string works = test::workRow(1, "a") + test::workRow(2, "b") + test::workRow(3, "c");
    // The KSV database already has two of the three works (same car, name and date).
    const test::InstallFolder folder = test::makeInstallFolder(
        dir.path(), works, test::workRow(10, "a") + test::workRow(11, "b"));
    const std::string before = test::fileBytes(folder.ksv);
    Form f(dir.path());
    f.view.queueAnswer(yes);
    f.form.startClicked();

    EXPECT_EQ(f.view.questions(),
              std::vector<std::u16string>{u"QUILM_DTG.DBの作業 3件のうち 2件は、すでにKSV_DTG.DBに"
                                          u"あります。統合すると重複します。続けますか？"});
    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.duplicateAnswer, std::optional<bool>(yes));
    if (yes) {
        EXPECT_EQ(report.outcome, RunOutcome::Completed);
        EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_WORK_INFO"), "5");
    } else {
        EXPECT_EQ(report.outcome, RunOutcome::DuplicatesDeclined);
        EXPECT_EQ(exitStatusFor(report.outcome), 5);
        EXPECT_TRUE(f.view.messages().empty());
        EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
        EXPECT_TRUE(report.backupPath.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DuplicateQuestionTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& answer) {
                             return std::string(answer.param ? "Yes" : "No");
                         });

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
    const test::InstallFolder folder = test::makeInstallFolder(
        dir.path(),
        test::workRow(1, "a") + test::workRow(2, "b") +
            test::workSeqRow("TBL_DRIVE_INFO_FILE", 1, "c") +
            test::workSeqRow("TBL_DRIVE_INFO_FILE", -1, "left out"));
    const auto before = snapshot(folder.root / "quilm_sqlite_db");
    Form f(dir.path());
    f.form.startClicked(StartOptions{true});

    const RunReport& report = f.form.lastReport();
    EXPECT_EQ(report.outcome, RunOutcome::WouldProceed);
    EXPECT_EQ(exitStatusFor(report.outcome), 0);
    EXPECT_EQ(report.table(TableId::Work).toCarry, 2);
    EXPECT_EQ(report.table(TableId::DriveFile).toCarry, 1);
    EXPECT_TRUE(f.view.messages().empty());
    EXPECT_TRUE(snapshot(folder.root / "quilm_sqlite_db") == before)
        << "no backup, no log, nothing written";
}

// ---- the status line

TEST(StatusLineTest, SaysTheStageTheRowsAndTheTime) {
    EXPECT_EQ(RunStatus::grouped(0), u"0");
    EXPECT_EQ(RunStatus::grouped(999), u"999");
    EXPECT_EQ(RunStatus::grouped(1234567), u"1,234,567");

    TempDir dir;
    test::makeInstallFolder(dir.path(), manyLocations(1234));
    Form f(dir.path());
    f.form.startClicked();
    std::vector<std::string> texts;
    for (const std::u16string& text : f.view.statusTexts()) {
        texts.push_back(test::utf8(text));
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("バックアップ作成中　経過 0:0", 0), 0u) << texts.front();
    const auto has = [&](const std::string& start) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("グループ (1/10)　0 / 0 行　経過 "));
    EXPECT_TRUE(has("作業 (4/10)　1 / 1 行　経過 "));
    EXPECT_TRUE(has("位置情報 (10/10)　1,234 / 1,234 行　経過 "));
    EXPECT_EQ(texts.back(), "") << "cleared at the end";
}

// ---- the run log

TEST(RunLogTest, OneLinePerRunWithWhatItDid) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::workRow(1, "w"), test::workRow(1, "w"));
    {
        Form f(dir.path());
        f.view.queueAnswer(false);  // the work is there already: declined
        f.form.startClicked();
    }
    {
        Form f(dir.path());
        f.view.queueAnswer(true);
        f.form.startClicked();
    }
    std::ifstream in(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["outcome"], "duplicates-declined");
    EXPECT_EQ(lines[0]["exitStatus"], 5);
    EXPECT_EQ(lines[0]["duplicates"]["answer"], "no");
    EXPECT_TRUE(lines[0]["backup"].is_null());

    const nlohmann::json& run = lines[1];
    EXPECT_EQ(run["outcome"], "completed");
    EXPECT_EQ(run["exitStatus"], 0);
    EXPECT_EQ(run["version"], "1.0.1");
    EXPECT_EQ(run["folder"], dir.str());
    EXPECT_EQ(run["duplicates"]["works"], 1);
    EXPECT_EQ(run["duplicates"]["already"], 1);
    EXPECT_EQ(run["duplicates"]["answer"], "yes");
    EXPECT_TRUE(run["backup"].is_string());
    EXPECT_GT(run["backupBytes"], 0);
    EXPECT_EQ(run["rolledBack"], false);
    EXPECT_TRUE(run["start"].is_string());
    EXPECT_GE(run["durationSeconds"], 0.0);
    ASSERT_EQ(run["tables"].size(), 10u);
    EXPECT_EQ(run["tables"][3]["table"], "TBL_WORK_INFO");
    EXPECT_EQ(run["tables"][3]["read"], 1);
    EXPECT_EQ(run["tables"][3]["written"], 1);
}

TEST(RunLogTest, ALogThatCannotBeWrittenNeverFailsTheRun) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), test::workRow(1, "w"));
    fs::create_directory(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    Form f(dir.path());
    f.form.startClicked();
    EXPECT_EQ(f.form.lastReport().outcome, RunOutcome::Completed);
    EXPECT_NE(f.form.lastReport().logError.find("dtg-integrate.log"), std::string::npos);
}

}  // namespace
}  // namespace dtg
