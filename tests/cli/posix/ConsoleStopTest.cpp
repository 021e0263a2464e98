// Stopping the console program with a signal: Ctrl-C (SIGINT) and SIGTERM during a large table
// roll the run back and leave KSV_DTG.DB byte for byte as it was, with no unfinished backup, and
// the program exits 130 or 143. The program runs in a child process, so that the signal comes
// from outside, at a moment the test picks from the program's own progress lines. The handlers
// that were installed before a run are there again after it. A child on a terminal shows how the
// status line is redrawn.
//
// POSIX only by nature (signals, fork, a pseudo-terminal), so the build takes it for POSIX alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsoleRunner.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

struct ChildRun {
    int exitStatus = -1;  // -1 when the child did not exit by itself
    std::string err;      // everything it wrote to its error stream
};

// Runs the console program with `args` in a child process whose error stream is a pipe, or a
// terminal when `terminal`, and sends it `signal` (unless 0) as soon as it has written a line
// that starts with `trigger`.
ChildRun runChild(const std::vector<std::string>& args, bool terminal, const std::string& trigger,
                  int signal) {
    int pipeEnds[2] = {-1, -1};
    if (terminal) {
        pipeEnds[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (pipeEnds[0] < 0 || ::grantpt(pipeEnds[0]) != 0 || ::unlockpt(pipeEnds[0]) != 0 ||
            (pipeEnds[1] = ::open(::ptsname(pipeEnds[0]), O_RDWR | O_NOCTTY)) < 0) {
            ADD_FAILURE() << "terminal";
            return {};
        }
    } else if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        std::ostringstream out;
        const int status = runConsole(args, "/nowhere/dtg-integrate-cli", out, std::cerr);
        std::cerr.flush();
        ::_exit(status);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    if (child < 0) {
        ::close(pipeEnds[0]);
        ADD_FAILURE() << "fork";
        return run;
    }
    bool sent = false;
    std::size_t lineStart = 0;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // a terminal whose other end is closed answers EIO
        }
        run.err.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; !sent && (end = run.err.find('\n', lineStart)) != std::string::npos;
             lineStart = end + 1) {
            if (signal != 0 && run.err.compare(lineStart, trigger.size(), trigger) == 0) {
                ::kill(child, signal);
                sent = true;
            }
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(sent, signal != 0) << "the child never wrote " << trigger << "\n" << run.err;
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    return run;
}

struct StopCase {
    std::string name;
    int signal;
    int exitStatus;
};

class ConsoleStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ConsoleStopTest, ASignalDuringALargeTableRollsBackAndExitsWithItsStatus) {
    TempDir dir;
    // Enough location rows that the table is still being written when the signal comes.
    const test::InstallFolder site = test::makeInstallFolder(
        dir.path() / "site",
        test::workRow(1, "w") + test::workSeqRow("TBL_LOG_CORRECTION", 1, "c") +
            test::locationRows(200000, 0),
        test::workRow(7, "stored"));
    const fs::path databases = site.root / "quilm_sqlite_db";
    const std::vector<std::string> namesBefore = test::fileNames(databases);
    const std::string ksvBefore = test::fileBytes(site.ksv);
    const fs::path settings = dir.path() / "empty.INI";
    test::writeFile(settings, "");

    // The line of the table before it says that the location table has begun.
    const ChildRun run =
        runChild({"--settings", settings.string(), "--progress", site.root.string()}, false,
                 "TBL_LOG_CORRECTION: ", GetParam().signal);

    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    EXPECT_NE(run.err.find("TBL_LOG_LOCATION: not finished"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
                           "何も変更されなかったため、\r\nバックアップは残していません。"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(test::fileBytes(site.ksv), ksvBefore);
    // Besides what was there: the run log alone; the backup of nothing new was removed, and
    // there is no unfinished backup and no journal.
    EXPECT_TRUE(test::backupNames(site.root).empty());
    std::vector<std::string> expected = namesBefore;
    expected.push_back("dtg-integrate.log");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::fileNames(databases), expected);
    const std::vector<nlohmann::json> log = test::runLogLines(site.root);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["outcome"], "stopped");
    EXPECT_EQ(log[0]["rolledBack"], true);
    EXPECT_EQ(log[0]["backupRemoved"], true);
    EXPECT_EQ(log[0]["exitStatus"], GetParam().exitStatus) << "the log says what the program said";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleStopTest,
                         ::testing::Values(StopCase{"CtrlC", SIGINT, 130},
                                           StopCase{"Terminate", SIGTERM, 143}),
                         test::CaseName{});

// On a terminal, progress is the run's status line redrawn in place: each redraw clears what the
// previous one left to the end of the line, and the line is cleared before the closing message.
TEST(ConsoleTerminalTest, TheStatusLineIsRedrawnInPlaceAndClearedToItsEnd) {
    TempDir dir;
    const test::InstallFolder site = test::makeInstallFolder(
        dir.path() / "site", test::workRow(1, "w") + test::locationRows(20000, 0));
    const fs::path settings = dir.path() / "empty.INI";
    test::writeFile(settings, "");

    const ChildRun run =
        runChild({"--settings", settings.string(), site.root.string()}, true, "", 0);

    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Every redraw: back to the line's start, the status text, the rest of the line cleared.
    std::size_t redraws = 0;
    for (std::size_t at = run.err.find("経過 "); at != std::string::npos;
         at = run.err.find("経過 ", at + 1)) {
        ++redraws;
        const std::size_t end = run.err.find_first_not_of("0123456789:", at + 7);
        EXPECT_EQ(run.err.compare(end, 3, "\x1b[K"), 0) << run.err.substr(at, 20);
        const std::size_t lineStart = run.err.rfind('\r', at);
        const std::size_t lineBreak = run.err.rfind('\n', at);
        EXPECT_TRUE(lineStart != std::string::npos &&
                    (lineBreak == std::string::npos || lineBreak < lineStart));
    }
    EXPECT_GT(redraws, 0u) << run.err;
    EXPECT_NE(run.err.find("\r\x1b[Kデータの統合が完了しました。"), std::string::npos) << run.err;
    // No line per stage as on a pipe.
    EXPECT_EQ(run.err.find(" rows"), std::string::npos) << run.err;
}

// A handler of the test's own, to see that a run puts it back.
void ownHandler(int) {}

TEST(ConsoleSignalHandlersTest, TheHandlersInstalledBeforeARunAreThereAfterIt) {
    struct sigaction own {};
    own.sa_handler = ownHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    ASSERT_EQ(::sigaction(SIGINT, &own, &previousInt), 0);
    ASSERT_EQ(::sigaction(SIGTERM, &own, &previousTerm), 0);

    TempDir dir;
    const test::InstallFolder site =
        test::makeInstallFolder(dir.path() / "site", test::workRow(1, "w"));
    const test::ConsoleOutcome outcome = test::runConsoleIn(dir, {site.root.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;

    struct sigaction afterInt {};
    struct sigaction afterTerm {};
    ::sigaction(SIGINT, &previousInt, &afterInt);
    ::sigaction(SIGTERM, &previousTerm, &afterTerm);
    EXPECT_EQ(afterInt.sa_handler, &ownHandler);
    EXPECT_EQ(afterTerm.sa_handler, &ownHandler);
}

}  // namespace
}  // namespace dtg
