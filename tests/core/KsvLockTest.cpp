// The KSV write lock, taken before the backup and held to the end: a file that cannot be locked
// or read refuses the run before anything is copied, with the reason in plain words; a lock held
// by another program is waited for (and the user told), up to the time-out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "shell/RunController.h"
#include "shell/UniqueFile.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

// Start on `root` with a short busy time-out.
RunReport start(const fs::path& root, RecordingView& view, int32_t busyTimeoutMs) {
    FormEnvironment environment;
    environment.settingsPath = (root / "no-settings.INI").string();
    environment.busyTimeoutMs = busyTimeoutMs;
    RunController form(view, std::move(environment));
    view.presetFolder(test::utf16(root.string()));
    form.startClicked();
    return form.lastReport();
}

const std::string kWork = test::workRow(1, "w");

struct RefusalCase {
    std::string name;
    // Makes the KSV file unusable; answers what undoes it when the test ends (or nothing).
    std::function<std::function<void()>(const fs::path& ksv)> spoil;
    std::string reason;  // the plain line (or lines) after the first
    std::string error;   // SQLite's own words, after "エラー："
    std::string advice;  // the last line: what to do
    std::vector<std::string> statusTexts;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class KsvRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KsvRefusalTest, RefusesBeforeAnythingIsCopied) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), kWork);
    const std::function<void()> undo = c.spoil(folder.ksv);
    const std::string before = test::fileBytes(folder.ksv);

    RecordingView view;
    const RunReport report = start(dir.path(), view, 300);
    if (undo) {
        undo();
    }

    EXPECT_EQ(report.outcome, RunOutcome::BackupFailed);
    EXPECT_EQ(view.messagesUtf8(),
              std::vector<std::string>{"KSV_DTG.DBのバックアップを作成できませんでした。\r\n" +
                                       c.reason + "\r\nKSV_DTG.DBは変更されていません。\r\n" +
                                       "エラー：" + c.error + "\r\n" + c.advice});
    std::vector<std::string> status;
    for (const std::u16string& text : view.statusTexts()) {
        status.push_back(test::utf8(text));
    }
    // The waiting counts down from the time-out ("…残り 1 秒") and is cleared at the end.
    if (c.statusTexts.empty()) {
        EXPECT_TRUE(status.empty());
    } else {
        ASSERT_GE(status.size(), 2u);
        EXPECT_EQ(status.front().rfind(c.statusTexts.front() + "残り ", 0), 0u) << status.front();
        EXPECT_EQ(status.back(), "");
    }
    EXPECT_TRUE(view.events(RunEvent::Kind::BackupStarted).empty()) << "no copy was begun";
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"}))
        << "no backup, only the run's line in the log";
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    // The log's line keeps SQLite's own error, for whoever looks into it.
    std::ifstream log(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::string line;
    std::getline(log, line);
    const nlohmann::json logged = nlohmann::json::parse(line);
    EXPECT_EQ(logged["outcome"], "backup-failed");
    ASSERT_TRUE(logged["error"].is_string()) << line;
    EXPECT_NE(logged["error"].get<std::string>().find(c.error), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KsvRefusalTest,
    ::testing::Values(
        RefusalCase{"NotADatabase",
                    [](const fs::path& ksv) {
                        test::writeFile(ksv, std::string(4096, 'x'));
                        return std::function<void()>();
                    },
                    "データベースファイルが壊れているか、データベースではありません。",
                    "file is not a database",
                    "ファイルを確認してください。",
                    {}},
        RefusalCase{"LockedPastTheTimeOut",
                    [](const fs::path& ksv) {
                        // Another connection keeps the write lock for the whole run.
                        auto other = std::make_shared<Database>();
                        other->open(ksv.string());
                        other->execute("BEGIN IMMEDIATE;");
                        return std::function<void()>([other] { other->execute("ROLLBACK;"); });
                    },
                    // The time-out says that nothing was changed, and what to do.
                    "他のプログラムがKSV_DTG.DBを使い続けているため、\r\n"
                    "待っても統合を始められませんでした。",
                    "database is locked",
                    "そのプログラムを終了してから、もう一度実行してください。",
                    {"待機中（KSV_DTG.DBを他のプログラムが使用中）", ""}}),
    test::CaseName());

TEST(KsvLockTest, ALockReleasedWithinTheTimeOutIsWaitedFor) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), kWork);
    Database other;
    other.open(folder.ksv.string());
    other.execute("BEGIN IMMEDIATE;");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.execute("COMMIT;");
    });
    RecordingView view;
    const RunReport report = start(dir.path(), view, 20000);
    release.join();

    EXPECT_EQ(report.outcome, RunOutcome::Completed);
    const std::vector<std::u16string> status = view.statusTexts();
    ASSERT_GE(status.size(), 1u);
    EXPECT_EQ(status.front(), u"待機中（KSV_DTG.DBを他のプログラムが使用中）残り 20 秒");
    ASSERT_EQ(view.events(RunEvent::Kind::WaitingForLock).size(), 1u);
    EXPECT_EQ(view.events(RunEvent::Kind::WaitingForLock)[0].total, 20000);
    EXPECT_EQ(view.events(RunEvent::Kind::LockTaken).size(), 1u);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_WORK_INFO"), "1");
}

const char kPermissionLines[] =
    "KSV_DTG.DBのバックアップを作成できませんでした。\r\n"
    "KSV_DTG.DBに書き込む権限がありません。\r\n"
    "KSV_DTG.DBは変更されていません。\r\n"
    "エラー：";

#ifdef _WIN32
// A file the program may only read. Wine run by root writes a file with the read-only attribute
// all the same, so another program that holds the file and lets others only read it stands in:
// SQLite then opens it for reading only, as it does a read-only file.
TEST(KsvLockTest, AFileTheUserMayNotWriteIsRefusedWithThePermissionLine) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), kWork);
    const std::string before = test::fileBytes(folder.ksv);
    const UniqueFile held(::CreateFileW(folder.ksv.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());

    RecordingView view;
    const RunReport report = start(dir.path(), view, 300);

    EXPECT_EQ(report.outcome, RunOutcome::BackupFailed);
    const std::vector<std::string> messages = view.messagesUtf8();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(kPermissionLines, 0), 0u) << messages[0];
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB", "dtg-integrate.log"}))
        << "no backup, only the run's line in the log";
}
#else
// A user without write permission. Root writes any file, so under root the run is made in a
// child process as the unprivileged user 65534.
TEST(KsvLockTest, AFileTheUserMayNotWriteIsRefusedWithThePermissionLine) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), kWork);
    ::chmod(folder.ksv.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0755);
    const std::string before = test::fileBytes(folder.ksv);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        RecordingView view;
        const RunReport report = start(dir.path(), view, 300);
        const std::string message = view.messagesUtf8().empty() ? "" : view.messagesUtf8()[0];
        (void)!::write(pipeFds[1], message.data(), message.size());
        ::_exit(report.outcome == RunOutcome::BackupFailed ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    EXPECT_EQ(message.rfind(kPermissionLines, 0), 0u) << message;
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db"),
              (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB"}));
}
#endif

}  // namespace
}  // namespace dtg
