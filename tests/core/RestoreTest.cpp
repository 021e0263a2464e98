// A way back: a backup put back into KSV_DTG.DB. It restores the content and keeps a backup of
// what it replaced (so that it can be undone); it refuses a damaged file, a file of another
// schema, a missing file, KSV_DTG.DB itself and a running analysis program; it waits for the
// lock as a run does; and a stop or a failure part-way leaves KSV_DTG.DB as it was, while no
// other connection can get at the file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Processes.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "db/Messages.h"
#include "db/testing/FullDisk.h"
#include "shell/BackupList.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::queryValue;
using test::RecordingView;
using test::Rows;
using test::TempDir;
using test::utf16;
using test::utf8;

// The stamp every backup of these tests gets: 2027-01-05 10:00:00.
std::tm testClock() {
    std::tm time{};
    time.tm_year = 127;
    time.tm_mon = 0;
    time.tm_mday = 5;
    time.tm_hour = 10;
    return time;
}
constexpr char kUndoName[] = "KSV_DTG_270105100000.DB";

// The first line of a message.
std::string firstLine(const std::u16string& message) {
    return utf8(message.substr(0, message.find(u"\r\n")));
}
std::string lastLine(const std::u16string& message) {
    const std::size_t at = message.rfind(u"\r\n");
    return utf8(at == std::u16string::npos ? message : message.substr(at + 2));
}

// An installation folder whose KSV database holds the works `ksvSql` writes, a controller on it
// that restores on the calling thread, and the files a restore reads and leaves.
struct Site {
    explicit Site(const std::string& ksvSql = test::workRow(1, "old"))
        : install(test::makeInstallFolder(dir.path() / "site", "", ksvSql)) {
        view.presetFolder(utf16(install.root.string()));
    }

    fs::path databaseFolder() const { return install.ksv.parent_path(); }
    // A backup as a run leaves it: KSV_DTG.DB as it is now, under a backup's name.
    fs::path backupNow(const std::string& name) const {
        fs::copy_file(install.ksv, databaseFolder() / name);
        return databaseFolder() / name;
    }
    // The works of KSV_DTG.DB (or of another file), by key.
    std::vector<std::string> works(const fs::path& file) const {
        std::vector<std::string> names;
        for (const auto& row :
             test::queryRows(file, "SELECT WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ")) {
            names.push_back(row[0]);
        }
        return names;
    }
    std::vector<std::string> works() const { return works(install.ksv); }
    std::vector<std::string> backupFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : test::fileNames(databaseFolder())) {
            if (name.starts_with("KSV_DTG_")) {
                names.push_back(name);
            }
        }
        return names;
    }
    std::vector<nlohmann::json> logLines() const {
        std::ifstream log(databaseFolder() / "dtg-integrate.log");
        std::vector<nlohmann::json> lines;
        for (std::string line; std::getline(log, line);) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    // Restores `backup` with a fresh controller; `configure` may change the environment.
    RunReport restore(const std::string& backup,
                      const std::function<void(FormEnvironment&)>& configure = {}) {
        FormEnvironment env;
        env.settingsPath = settings.string();
        env.localTime = testClock;
        env.busyTimeoutMs = 20000;
        if (configure) {
            configure(env);
        }
        RunController controller(view, std::move(env));
        current = &controller;
        controller.restoreClicked(utf16(backup));
        current = nullptr;
        return controller.lastReport();
    }

    TempDir dir;
    fs::path settings = dir.path() / "none.INI";
    test::InstallFolder install;
    RecordingView view;
    RunController* current = nullptr;  // the controller of the restore going on
};

TEST(RestoreTest, PutsTheBackupBackAndKeepsABackupOfWhatItReplaced) {
    Site site;
    const fs::path before = site.backupNow("KSV_DTG_261213140509.DB");
    test::execSql(site.install.ksv, test::workRow(2, "new"));
    ASSERT_EQ(site.works(), (std::vector<std::string>{"old", "new"}));

    const RunReport report = site.restore("KSV_DTG_261213140509.DB");

    EXPECT_EQ(report.outcome, RunOutcome::Restored);
    EXPECT_EQ(report.exitStatus(), 0);
    EXPECT_EQ(site.works(), std::vector<std::string>{"old"});
    EXPECT_EQ(queryValue(site.install.ksv, "PRAGMA quick_check"), "ok");
    // What KSV_DTG.DB held is kept, under the next backup's name.
    const fs::path undo = site.databaseFolder() / kUndoName;
    EXPECT_EQ(fs::path(report.backupPath), undo);
    EXPECT_EQ(site.works(undo), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(fileBytes(before).size(), fs::file_size(before)) << "the backup itself is only read";

    ASSERT_EQ(site.view.messages().size(), 1u);
    EXPECT_EQ(utf8(site.view.messages()[0]),
              "バックアップから戻しました。\r\n"
              "戻したバックアップ：KSV_DTG_261213140509.DB\r\n"
              "戻す前のKSV_DTG.DB：KSV_DTG_270105100000.DB\r\n"
              "実行記録：" +
                  (site.databaseFolder() / "dtg-integrate.log").string());
    const std::vector<nlohmann::json> log = site.logLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["outcome"], "restored");
    EXPECT_EQ(log[0]["exitStatus"], 0);
    EXPECT_EQ(log[0]["restoredFrom"], before.string());
    EXPECT_EQ(log[0]["backup"], undo.string());

    // The restore can itself be undone.
    EXPECT_EQ(site.restore(kUndoName).outcome, RunOutcome::Restored);
    EXPECT_EQ(site.works(), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(site.backupFiles(), (std::vector<std::string>{"KSV_DTG_261213140509.DB", kUndoName,
                                                            "KSV_DTG_270105100000_2.DB"}));

    // The list says what each backup is.
    const std::vector<BackupRow> rows = listBackups(utf16(site.install.root.string()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(utf8(rows[0].name), "KSV_DTG_270105100000_2.DB");
    EXPECT_EQ(utf8(rows[0].written), "戻す前の内容（KSV_DTG_270105100000.DBを戻した時）");
    EXPECT_EQ(utf8(rows[1].written), "戻す前の内容（KSV_DTG_261213140509.DBを戻した時）");
    EXPECT_EQ(utf8(rows[2].written), "記録なし");
    EXPECT_EQ(utf8(rows[2].time), "2026/12/13 14:05:09");
}

// A KSV database in WAL mode has its log emptied before the copy of it, and gets the backup's
// pages through its log.
TEST(RestoreTest, AKsvDatabaseInWalModeIsPutBackToo) {
    Site site;
    site.backupNow("KSV_DTG_261213140509.DB");
    test::execSql(site.install.ksv, "PRAGMA journal_mode=WAL;" + test::workRow(2, "new"));
    const RunReport report = site.restore("KSV_DTG_261213140509.DB");
    ASSERT_EQ(report.outcome, RunOutcome::Restored) << utf8(site.view.messages().at(0));
    EXPECT_EQ(site.works(), std::vector<std::string>{"old"});
    EXPECT_EQ(site.works(site.databaseFolder() / kUndoName),
              (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(queryValue(site.install.ksv, "PRAGMA journal_mode"), "wal");
}

TEST(RestoreTest, StatusLineShowsTheStagesAndTheBarEndsEmpty) {
    Site site(test::workRow(1, "old") + test::locationRows(300));
    site.backupNow("KSV_DTG_261213140509.DB");
    const RunReport report = site.restore(
        "KSV_DTG_261213140509.DB", [](FormEnvironment& env) { env.restorePagesPerStep = 8; });
    ASSERT_EQ(report.outcome, RunOutcome::Restored);
    std::vector<std::string> stages;
    for (const std::u16string& text : site.view.statusTexts()) {
        const std::string line = utf8(text);
        const std::string stage = line.substr(0, line.find("　"));
        if (!stage.empty() && (stages.empty() || stages.back() != stage)) {
            stages.push_back(stage);
        }
    }
    EXPECT_EQ(stages,
              (std::vector<std::string>{"バックアップを確認しています", "バックアップ作成中",
                                        "バックアップから戻しています", "書き込みを確定しています",
                                        "戻した内容を確認しています"}));
    // The copy's share climbs in steps on the bar, in thousandths.
    EXPECT_GT(site.view.events(RunEvent::Kind::RestoreCopying).size(), 5u);
    EXPECT_EQ(site.view.progressPositions().back(), 0);
}

// ---- refusals: nothing copied, nothing written

struct RefusalCase {
    std::string name;
    // Prepares the site; answers the backup to restore.
    std::function<std::string(Site&)> prepare;
    std::string first;   // the message's first line
    std::string advice;  // its last line
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RestoreRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RestoreRefusalTest, LeavesKsvAsItWasAndSaysWhatToDo) {
    const RefusalCase& c = GetParam();
    Site site;
    const std::string backup = c.prepare(site);
    const std::vector<std::string> backupsBefore = site.backupFiles();
    const std::string ksvBefore = fileBytes(site.install.ksv);

    std::optional<test::StartedProgram> analysis;
    if (c.name == "AnalysisProgramRunning") {
        const fs::path program =
            test::copyOfWaitingProgram(site.dir.path() / "AnalysisProgram.EXE");
        test::writeFile(site.settings, "[VORANDE]\nEXENAME=AnalysisProgram.EXE\n");
        analysis.emplace(program, "AnalysisProgram.EXE");
        ASSERT_TRUE(analysis->started());
    }
    const RunReport report = site.restore(backup);

    EXPECT_EQ(report.exitStatus(), 2);
    EXPECT_EQ(fileBytes(site.install.ksv), ksvBefore);
    EXPECT_EQ(site.backupFiles(), backupsBefore) << "no backup of KSV_DTG.DB was made";
    ASSERT_EQ(site.view.messages().size(), 1u);
    EXPECT_EQ(firstLine(site.view.messages()[0]), c.first) << utf8(site.view.messages()[0]);
    EXPECT_EQ(lastLine(site.view.messages()[0]), c.advice);
}

const std::string kFailed = "バックアップから戻せませんでした。";
const std::string kPickOther = "別のバックアップを選んでください。";

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRefusalTest,
    ::testing::Values(
        RefusalCase{"NotADatabase",
                    [](Site& s) {
                        test::writeFile(s.databaseFolder() / "KSV_DTG_261213140509.DB",
                                        std::string(8192, 'x'));
                        return std::string("KSV_DTG_261213140509.DB");
                    },
                    kFailed, kPickOther},
        RefusalCase{"DamagedPages",
                    [](Site& s) {
                        test::execSql(s.install.ksv, test::locationRows(200));
                        const fs::path file = s.backupNow("KSV_DTG_261213140509.DB");
                        // The last pages hold the location log's rows: they are overwritten.
                        std::string bytes = fileBytes(file);
                        for (std::size_t i = bytes.size() - 3 * 4096; i < bytes.size(); ++i) {
                            bytes[i] = static_cast<char>(0xA5);
                        }
                        test::writeFile(file, bytes);
                        return file.filename().string();
                    },
                    kFailed, kPickOther},
        RefusalCase{"AnotherSchema",
                    [](Site& s) {
                        test::execSql(s.databaseFolder() / "KSV_DTG_261213140509.DB",
                                      "CREATE TABLE ORDERS (ID INTEGER, NAME TEXT);");
                        return std::string("KSV_DTG_261213140509.DB");
                    },
                    kFailed, kPickOther},
        RefusalCase{"AColumnMissing",
                    [](Site& s) {
                        const fs::path file = s.backupNow("KSV_DTG_261213140509.DB");
                        test::execSql(file, "ALTER TABLE TBL_WORK_INFO DROP COLUMN WORK_NAME;");
                        return file.filename().string();
                    },
                    kFailed, kPickOther},
        RefusalCase{"Missing", [](Site&) { return std::string("KSV_DTG_261213140509.DB"); },
                    kFailed, kPickOther},
        RefusalCase{"KsvItself", [](Site& s) { return s.install.ksv.string(); }, kFailed,
                    kPickOther},
        RefusalCase{"AnalysisProgramRunning",
                    [](Site& s) { return s.backupNow("KSV_DTG_261213140509.DB").string(); },
                    "VORANDEプログラムが既に実行されています。",
                    "VORANDEプログラムを停止してください。"}),
    test::CaseName());

// ---- the lock, as a run takes it

TEST(RestoreTest, WaitsForAnotherProgramAndCountsTheWaitDown) {
    Site site;
    site.backupNow("KSV_DTG_261213140509.DB");
    test::execSql(site.install.ksv, test::workRow(2, "new"));
    Database other;
    other.open(site.install.ksv.string());
    other.execute("BEGIN IMMEDIATE;");
    site.view.onCall = [&](const RecordingView::Call& call) {
        if (call.kind == RecordingView::Kind::Event &&
            call.event.kind == RunEvent::Kind::WaitingForLock && other.inTransaction()) {
            other.execute("COMMIT;");
        }
    };
    const RunReport report = site.restore("KSV_DTG_261213140509.DB");
    EXPECT_EQ(report.outcome, RunOutcome::Restored);
    EXPECT_EQ(site.works(), std::vector<std::string>{"old"});
    EXPECT_EQ(site.view.events(RunEvent::Kind::LockTaken).size(), 1u);
    bool counted = false;
    for (const std::u16string& text : site.view.statusTexts()) {
        counted =
            counted || utf8(text).starts_with("待機中（KSV_DTG.DBを他のプログラムが使用中）残り ");
    }
    EXPECT_TRUE(counted);
}

TEST(RestoreTest, ALockHeldPastTheWaitRefusesBeforeAnythingIsCopied) {
    Site site;
    site.backupNow("KSV_DTG_261213140509.DB");
    test::execSql(site.install.ksv, test::workRow(2, "new"));
    const std::string ksvBefore = fileBytes(site.install.ksv);
    Database other;
    other.open(site.install.ksv.string());
    other.execute("BEGIN IMMEDIATE;");
    const RunReport report = site.restore("KSV_DTG_261213140509.DB",
                                          [](FormEnvironment& env) { env.busyTimeoutMs = 200; });
    other.execute("ROLLBACK;");
    EXPECT_EQ(report.exitStatus(), 2);
    EXPECT_EQ(fileBytes(site.install.ksv), ksvBefore);
    EXPECT_EQ(site.backupFiles(), std::vector<std::string>{"KSV_DTG_261213140509.DB"});
    ASSERT_EQ(site.view.messages().size(), 1u);
    EXPECT_TRUE(utf8(site.view.messages()[0])
                    .starts_with("バックアップから戻せませんでした。\r\n"
                                 "他のプログラムがKSV_DTG.DBを使い続けているため、\r\n"
                                 "待っても戻す処理を始められませんでした。"))
        << utf8(site.view.messages()[0]);
    EXPECT_EQ(lastLine(site.view.messages()[0]),
              "そのプログラムを終了してから、もう一度実行してください。");
}

// ---- part-way: a backup larger than the page cache, so that pages reach the file before the
// end, copied a few pages at a time

struct PartWay : Site {
    PartWay() : Site(test::workRow(1, "old")) {
        test::execSql(big, test::schemaSql() + test::workRow(1, "big") + test::locationRows(4000));
        ksvBefore = fileBytes(install.ksv);
    }
    fs::path big = databaseFolder() / "KSV_DTG_261213140509.DB";
    std::string ksvBefore;
};

TEST(RestoreTest, AStopPartWayLeavesKsvAsItWasAndNobodySeesAHalfRestoredFile) {
    PartWay site;
    std::optional<int32_t> otherWrite;
    std::optional<std::string> otherRead;
    site.view.onCall = [&](const RecordingView::Call& call) {
        if (call.kind != RecordingView::Kind::Event ||
            call.event.kind != RunEvent::Kind::RestoreCopying || otherWrite ||
            call.event.done * 2 < call.event.total) {
            return;
        }
        // Half the pages are in: another connection can neither write nor read a part of them.
        Database other;
        other.open(site.install.ksv.string());
        other.setBusyTimeout(0);
        try {
            other.execute("BEGIN IMMEDIATE;");
            otherWrite = 0;
        } catch (const SqliteException& e) {
            otherWrite = e.errorCode();
        }
        try {
            otherRead = other.queryText("SELECT group_concat(WORK_NAME) FROM TBL_WORK_INFO");
        } catch (const SqliteException& e) {
            otherRead = SqliteException::errorCodeName(e.errorCode());
        }
        other.close();
        site.current->requestStop();
    };
    const RunReport report = site.restore(
        site.big.filename().string(), [](FormEnvironment& env) { env.restorePagesPerStep = 64; });

    EXPECT_EQ(report.outcome, RunOutcome::Stopped);
    EXPECT_EQ(report.exitStatus(), 130);
    EXPECT_EQ(fileBytes(site.install.ksv), site.ksvBefore);
    EXPECT_FALSE(fs::exists(site.install.ksv.string() + "-journal"));
    EXPECT_EQ(otherWrite, kSqliteBusy);
    EXPECT_TRUE(otherRead == "SQLITE_BUSY" || otherRead == "old") << otherRead.value_or("none");
    ASSERT_EQ(site.view.messages().size(), 1u);
    EXPECT_EQ(utf8(site.view.messages()[0]),
              "バックアップから戻す処理を中止しました。\r\n"
              "KSV_DTG.DBは変更されていません。\r\n"
              "何も変更されなかったため、\r\nバックアップは残していません。");
    // The copy made before the restore held what KSV_DTG.DB holds again: it is not kept.
    EXPECT_TRUE(report.backupRemoved);
    EXPECT_FALSE(fs::exists(site.databaseFolder() / kUndoName));
    EXPECT_EQ(site.logLines().back()["outcome"], "stopped");
    EXPECT_EQ(site.logLines().back()["backupRemoved"], true);
}

TEST(RestoreTest, AFullDiskPartWayLeavesKsvAsItWasAndExitsFour) {
    PartWay site;
    RunReport report;
    {
        testing::FullDisk disk("KSV_DTG.DB", 512 * 1024);
        report = site.restore(site.big.filename().string(),
                              [](FormEnvironment& env) { env.restorePagesPerStep = 64; });
        EXPECT_GT(disk.refusedWrites(), 0);
    }
    EXPECT_EQ(report.outcome, RunOutcome::Interrupted);
    EXPECT_EQ(report.exitStatus(), 4);
    EXPECT_EQ(fileBytes(site.install.ksv), site.ksvBefore);
    EXPECT_EQ(site.works(), std::vector<std::string>{"old"});
    ASSERT_EQ(site.view.messages().size(), 1u);
    const std::u16string message = site.view.messages()[0];
    EXPECT_EQ(firstLine(message), "バックアップから戻せませんでした。");
    EXPECT_NE(utf8(message).find("\r\nKSV_DTG.DBは変更されていません。\r\n"), std::string::npos);
    EXPECT_NE(
        utf8(message).find("\r\n何も変更されなかったため、\r\nバックアップは残していません。\r\n"),
        std::string::npos);
    EXPECT_EQ(lastLine(message), "空き容量を増やしてから、もう一度実行してください。");
    EXPECT_TRUE(report.backupRemoved);
    EXPECT_FALSE(fs::exists(site.databaseFolder() / kUndoName));
    EXPECT_EQ(site.logLines().back()["outcome"], "interrupted");
}

// ---- the names and sizes of the list

TEST(BackupListTest, TakesOnlyTheBackupNamesForm) {
    struct Case {
        const char* name;
        std::optional<std::string> stamp;
        int number;
    };
    const Case cases[] = {
        {"KSV_DTG_261213140509.DB", "261213140509", 1},
        {"KSV_DTG_261213140509_2.DB", "261213140509", 2},
        {"KSV_DTG_261213140509_17.DB", "261213140509", 17},
        {"KSV_DTG_261213140509.DB.partial", std::nullopt, 0},
        {"KSV_DTG_26121314050.DB", std::nullopt, 0},
        {"KSV_DTG_261213140509_1.DB", std::nullopt, 0},
        {"KSV_DTG_261213140509_02.DB", std::nullopt, 0},
        {"KSV_DTG_261213140509_.DB", std::nullopt, 0},
        {"KSV_DTG_2612131405x9.DB", std::nullopt, 0},
        {"KSV_DTG.DB", std::nullopt, 0},
        {"ksv_dtg_261213140509.db", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BackupName> parsed = parseBackupName(c.name);
        ASSERT_EQ(parsed.has_value(), c.stamp.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->stamp, *c.stamp);
            EXPECT_EQ(parsed->number, c.number);
        }
    }
    EXPECT_EQ(utf8(sizeText(0)), "0 KB");
    EXPECT_EQ(utf8(sizeText(1)), "1 KB");
    EXPECT_EQ(utf8(sizeText(1024 * 1023)), "1,023 KB");
    EXPECT_EQ(utf8(sizeText(139'200'000)), "132.8 MB");
    EXPECT_EQ(utf8(sizeText(1'713'000'000)), "1.6 GB");
}

}  // namespace
}  // namespace dtg
