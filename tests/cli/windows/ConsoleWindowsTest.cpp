// The console program on Windows. Run as a program of its own: its arguments reach it whole in
// UTF-16 (a folder with a Japanese name), and what it writes to a pipe is UTF-8. In-process:
// Ctrl-C, sent to the console by the system, stops a run through the console control handler,
// rolls it back and gives exit status 130.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsolePlatform.h"
#include "cli/ConsoleRunner.h"
#include "shell/RunController.h"
#include "shell/Settings.h"
#include "shell/UniqueFile.h"
#include "shell/windows/Win32.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

struct ProgramRun {
    DWORD status = 0;
    std::string out;
    std::string err;
};

// `argument` for a command line as the C runtime of the program splits it again.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

// Everything that comes through the read end of a pipe until it is closed.
std::string readAll(const UniqueFile& pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(pipe.get(), buffer, sizeof buffer, &count, nullptr) != 0 && count > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}

// Runs the console program with `args` (UTF-8), its output and error streams on pipes, and
// waits for it to end.
ProgramRun runProgram(const std::vector<std::string>& args) {
    const std::string self = runningProgramPath();
    const fs::path program =
        fs::path(std::u8string(self.begin(), self.end())).parent_path() / DTG_CLI_FROM_TESTS;
    std::wstring commandLine = quoted(program.wstring());
    for (const std::string& argument : args) {
        commandLine += L" " + quoted(win32::wideFromUtf8(argument));
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (::CreatePipe(&outRead, &outWrite, &inherit, 0) == 0 ||
        ::CreatePipe(&errRead, &errWrite, &inherit, 0) == 0) {
        ADD_FAILURE() << "CreatePipe";
        return {};
    }
    const UniqueFile outReader(outRead);
    const UniqueFile errReader(errRead);
    UniqueFile outWriter(outWrite);
    UniqueFile errWriter(errWrite);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION information{};
    // No console: both streams are the pipes.
    if (::CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         DETACHED_PROCESS, nullptr, nullptr, &startup, &information) == 0) {
        ADD_FAILURE() << "CreateProcessW " << program.string();
        return {};
    }
    const UniqueFile process(information.hProcess);
    const UniqueFile thread(information.hThread);
    // Only the child writes now: the pipes end when it does.
    outWriter.close();
    errWriter.close();

    ProgramRun run;
    std::thread errThread([&run, &errReader] { run.err = readAll(errReader); });
    run.out = readAll(outReader);
    errThread.join();
    ::WaitForSingleObject(process.get(), INFINITE);
    ::GetExitCodeProcess(process.get(), &run.status);
    return run;
}

struct ProgramCase {
    std::string name;
    bool databases;  // the installation folder holds both databases
    DWORD status;
    std::string errStart;        // what the error stream starts with
    std::string outHasBackupOf;  // the output names a backup in this folder (empty: none)
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ConsoleProgramTest, TakesAJapaneseFolderAndWritesUtf8ToPipes) {
    const ProgramCase& c = GetParam();
    TempDir dir;
    const fs::path root = dir.path() / u8"日本語の解析フォルダ";
    if (c.databases) {
        test::makeInstallFolder(root, test::workRow(1, "配送"));
    }
    const fs::path settings = dir.path() / "empty.INI";
    test::writeFile(settings, "");

    const ProgramRun run = runProgram({"--settings", settings.string(), root.string()});

    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string databaseFolder = (root / "quilm_sqlite_db").string();
    std::string errStart = c.errStart;
    if (const std::size_t at = errStart.find("{db}"); at != std::string::npos) {
        errStart.replace(at, 4, databaseFolder);
    }
    EXPECT_EQ(run.err.substr(0, errStart.size()), errStart) << run.err;
    if (c.databases) {
        // The summary folds a line longer than 80 columns onto lines indented by four spaces.
        std::string out = run.out;
        for (std::size_t at = out.find("\n    "); at != std::string::npos;
             at = out.find("\n    ", at)) {
            out.erase(at, 5);
        }
        EXPECT_NE(out.find("backup: " + databaseFolder + "\\KSV_DTG_"), std::string::npos)
            << run.out;
        EXPECT_EQ(test::queryValue(root / "quilm_sqlite_db" / "KSV_DTG.DB",
                                   "SELECT WORK_NAME FROM TBL_WORK_INFO"),
                  "配送");
    } else {
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleProgramTest,
    ::testing::Values(
        ProgramCase{"Integrated", true, 0,
                    "データの統合が完了しました。\r\n作業 1件、位置情報 0行を書き込みました。"
                    "\r\n",
                    "yes"},
        ProgramCase{"Refused", false, 2,
                    "QUILM_DTG.DBは存在しません。\r\n{db}\\QUILM_DTG.DB\r\n"
                    "quilm_sqlite_db を含むフォルダを選択してください。\n",
                    ""}),
    test::CaseName());

// Notes that Ctrl-C reached the program, and hands it on to the program's own handler.
std::atomic<bool> ctrlCArrived{false};
BOOL WINAPI noteCtrlC(DWORD event) {
    if (event == CTRL_C_EVENT) {
        ctrlCArrived = true;
    }
    return FALSE;
}

// Ctrl-C comes to every program of the console, this test program too, on a thread of the
// system's. It is sent as the location log begins, and its rows wait until the event has
// reached the program, so that it arrives while the run still goes on.
TEST(ConsoleCtrlCTest, StopsTheRunRollsBackAndGivesStatus130) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(5000, 0),
                                "INSERT INTO TBL_WORK_INFO VALUES (5, 'old', 'old', 'old');");
    const std::string before = test::fileBytes(folder.ksv);
    // A console of its own: the one that wine gives a program whose streams are pipes passes
    // no Ctrl-C on. The test's streams stay where they are.
    ::FreeConsole();
    ASSERT_NE(::AllocConsole(), 0);

    RecordingView view;
    bool sent = false;
    ctrlCArrived = false;
    view.onCall = [&sent](const RecordingView::Call& call) {
        if (sent || call.kind != RecordingView::Kind::Event ||
            call.event.kind != RunEvent::Kind::TableStarted ||
            call.event.table != TableId::Location) {
            return;
        }
        // Added after the program's handler, so called before it.
        ::SetConsoleCtrlHandler(noteCtrlC, TRUE);
        sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
        for (int waited = 0; sent && !ctrlCArrived.load() && waited < 10000; waited += 2) {
            ::Sleep(2);
        }
    };
    FormEnvironment environment;
    environment.settingsPath = (dir.path() / "no-settings.INI").string();
    RunController form(view, std::move(environment));
    view.presetFolder(test::utf16(dir.str()));
    {
        const StopRequests stopRequests(form);
        form.startClicked();
    }

    ::SetConsoleCtrlHandler(noteCtrlC, FALSE);
    ::FreeConsole();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(ctrlCArrived.load());
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::Stopped);
    EXPECT_EQ(form.lastReport().exitStatus(), kExitStoppedByInterrupt);
    // The backup made before the stop held nothing new after the rollback: removed, and said.
    EXPECT_EQ(view.messagesUtf8().back(),
              "データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
              "何も変更されなかったため、\r\nバックアップは残していません。");
    EXPECT_TRUE(form.lastReport().backupRemoved);
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before) << "rolled back";
}

}  // namespace
}  // namespace dtg
