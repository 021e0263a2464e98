// A run carries every table or none: a run that stops part-way, or a process killed in the middle
// of the last table, leaves the KSV database exactly as it was; one file under both names is
// refused before anything is touched.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

TEST(AllOrNothingTest, AStopInTheSeventhTableLeavesTheKsvDatabaseAsItWas) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + "DROP TABLE TBL_EVENT_DATA;",
                                "INSERT INTO TBL_WORK_INFO VALUES (5, 'old', 'old', 'old');");
    const std::string before = test::fileBytes(folder.ksv);

    RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(report.outcome, RunOutcome::Interrupted);
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before) << "the six tables before it are undone";
    const std::vector<std::string> messages = view.messagesUtf8();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "データの統合が中断されました。\r\n"
              "KSV_DTG.DBは変更されていません。\r\n"
              "統合中のテーブル：TBL_EVENT_DATA\r\n"
              "エラー：DB_LAYER_ERROR[1000]: Null statement handle\r\n"
              "SQLITE_ERROR[1]: no such table: TBL_EVENT_DATA\r\n"
              "何も変更されなかったため、\r\nバックアップは残していません。");
    // The backup held the same bytes as the database after the rollback: a copy of nothing new.
    EXPECT_TRUE(report.backupRemoved);
    EXPECT_FALSE(fs::exists(report.backupPath));
}

// fork and SIGKILL: POSIX only. The journal that a killed run leaves is SQLite's own, the same on
// Windows.
#ifndef _WIN32
TEST(AllOrNothingTest, AProcessKilledInTheLastTableLeavesNothingBehindOnceReopened) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(3000),
                                "INSERT INTO TBL_WORK_INFO VALUES (5, 'old', 'old', 'old');");
    const std::string before = test::fileBytes(folder.ksv);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed without any clean-up once the location log is written, before the commit.
        RecordingView view;
        view.onCall = [](const RecordingView::Call& call) {
            if (call.kind == RecordingView::Kind::Event &&
                call.event.kind == RunEvent::Kind::TableEnded &&
                call.event.table == TableId::Location) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        test::runStart(dir.path(), view);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed mid-run";
    ASSERT_TRUE(fs::exists(folder.ksv.string() + "-journal")) << "a hot journal is left";

    // The next connection rolls the journal back before it reads.
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION"), "0");
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT group_concat(SEQ) FROM TBL_WORK_INFO"), "5");
    EXPECT_FALSE(fs::exists(folder.ksv.string() + "-journal"));
    EXPECT_EQ(test::queryValue(folder.ksv, "PRAGMA integrity_check"), "ok");

    RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);
    EXPECT_EQ(report.outcome, RunOutcome::Completed);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION"), "3000");
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT group_concat(SEQ) FROM TBL_WORK_INFO"), "5,6");
}
#endif

TEST(AllOrNothingTest, OneFileUnderBothNamesIsRefusedBeforeTheBackup) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), test::oneRowEachTable());
    fs::remove(folder.ksv);
#ifdef _WIN32
    // A symbolic link needs a privilege on Windows; a second name of the file is the same case.
    fs::create_hard_link(folder.dtg, folder.ksv);
#else
    fs::create_symlink(folder.dtg, folder.ksv);
#endif
    const std::string before = test::fileBytes(folder.dtg);

    RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(report.outcome, RunOutcome::Refused);
    EXPECT_EQ(view.messagesUtf8(),
              std::vector<std::string>{"QUILM_DTG.DBとKSV_DTG.DBが同じファイルです。\r\n"
                                       "統合するには別々のファイルが必要です。"});
    EXPECT_TRUE(test::fileBytes(folder.dtg) == before);
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB"}))
        << "no backup";
}

}  // namespace
}  // namespace dtg
