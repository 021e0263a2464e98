// The backup copy: result codes, contents and progress of the file copy; the backup's name from
// the clock, never replacing an existing backup; a consistent backup while another process
// writes; nothing left under a backup name by a copy that fails; the refusal of a run whose
// backup cannot be made.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "shell/Backup.h"
#include "shell/FileCopy.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;
using test::utf8;
using test::writeFile;

namespace fs = std::filesystem;

// The copy's step in these tests: small, so that files of a few steps stay small.
constexpr std::size_t kChunk = 131072;

// Bytes that differ from one chunk to the next, so that a step at a wrong offset shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Adding seven for each chunk index makes each chunk's bytes differ from the last one's.
        // Byte 0 is (0 + 0 + 1) & 0xFF = 1. Byte 131072 is (131072 * 131 + 7 + 1) & 0xFF = 8,
        // because 131072 is a multiple of 256. So a step that starts a chunk at the wrong offset
        // gives bytes that differ from the source.
        bytes[i] = static_cast<char>((i * 131 + (i / kChunk) * 7 + 1) & 0xFF);
    }
    return bytes;
}

// Anything that is not a regular file gives nothing, whether the path is missing or is a folder.
// This lets a test tell "no file" apart from "an empty file", which reads as an empty string.
std::optional<std::string> readFile(const fs::path& file) {
    if (!fs::is_regular_file(file)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes a full year and a month from 1 to 12 and turns them into std::tm's own scale. For example,
// 2024 and 3 become tm_year 124 and tm_mon 2. The fields not set here stay zero from the
// value-initialisation.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// An environment with only its clock set. The lambda holds its own copy of `time`, so every
// reading gives the same instant and a run's backup name can be known in advance.
FormEnvironment clockAt(const std::tm& time) {
    FormEnvironment env;
    env.localTime = [time] { return time; };
    return env;
}

// The copy alone, with the clock at `time`; the backup's path, or nothing.
std::optional<std::u16string> backUp(RecordingView& view, const fs::path& folder,
                                     const fs::path& ksv, const std::tm& time) {
    // Nothing ever sets this flag, so the copy is never asked to stop. The status sends its events
    // and messages through `events` to `view`, which the caller inspects afterwards.
    const std::atomic<bool> noStop{false};
    test::EventsTo events(view);
    RunStatus status(events, noStop);
    const BackupResult result =
        copyBackup(status, utf16(folder.string()), utf16(ksv.string()), [time] { return time; });
    // An empty path is copyBackup's sign that no backup was made. It becomes nothing here, so
    // tests can simply ASSERT_TRUE on the result.
    if (result.path.empty()) {
        return std::nullopt;
    }
    return result.path;
}

// One Start with the clock at `time`.
RunReport startAt(const fs::path& root, RecordingView& view, const std::tm& time) {
    // The whole Start path, with the clock fixed so that the backup's name can be predicted.
    return test::runStart(root, view, [time] { return time; });
}

// What a copy told of its progress: the sizes it started with, the bytes after each step.
struct RecordedCopy : CopyProgress {
    // Called once when a copy begins, with the source's size.
    void started(int64_t bytes) override { sizes.push_back(bytes); }
    // Receives the running total after each step, not the size of that step. The cases below show
    // this as {kChunk, kChunk + 5}.
    void copied(int64_t bytes) override { progress.push_back(bytes); }
    std::vector<int64_t> sizes;
    std::vector<int64_t> progress;
};

struct CopyCase {
    std::string name;
    std::optional<std::size_t> source;       // nothing: no source file
    std::optional<std::string> destination;  // nothing: no destination file
    bool overwrite;
    // copyWholeFile's code, as the cases use it. 0 is a full copy and -1 a source that is missing
    // or not a file. -2 is an existing destination when overwrite is false, and -3 a destination
    // that cannot be written (see the next test).
    int32_t result;
    std::vector<int64_t> sizes;
    std::vector<int64_t> progress;
    // When false, the destination must be byte for byte what the case wrote before the copy, or
    // still absent.
    bool destinationIsCopy;  // else: as before the copy
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class FileCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(FileCopyTest, ContentsResultsAndProgress) {
    const CopyCase& c = GetParam();
    TempDir dir;
    const fs::path source = dir.path() / "source.DB";
    const fs::path destination = dir.path() / "destination.DB";
    if (c.source) {
        writeFile(source, patterned(*c.source));
    }
    if (c.destination) {
        writeFile(destination, *c.destination);
    }
    RecordedCopy copy;
    // The fifth argument is false in every call in this file. The last argument is the step size,
    // so the progress lists below count in kChunk units.
    EXPECT_EQ(copyWholeFile(copy, source.string(), destination.string(), c.overwrite, false, kChunk)
                  .result,
              c.result);
    EXPECT_EQ(copy.sizes, c.sizes);
    EXPECT_EQ(copy.progress, c.progress);
    const std::optional<std::string> after = readFile(destination);
    if (c.destinationIsCopy) {
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->size(), *c.source);
        EXPECT_TRUE(*after == patterned(*c.source)) << "not an exact copy";
    } else {
        // Compares optionals. A destination that was absent must still be absent, and "keep me"
        // must still be exactly "keep me".
        EXPECT_EQ(after, c.destination);
    }
    // In every case the source is left as it was, or stays missing.
    EXPECT_EQ(readFile(source), c.source ? std::optional(patterned(*c.source)) : std::nullopt);
}

// FiveChunksAndOneByte, 655361 bytes, gives six reports: five full steps and a last step of one
// byte. The empty source reports its size 0 but takes no step. The failing cases never call
// started(), so both lists stay empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyTest,
    ::testing::Values(
        // An empty file is copied without a step.
        CopyCase{"EmptySource", 0, std::nullopt, true, 0, {0}, {}, true},
        CopyCase{"LessThanOneChunk", 1000, std::nullopt, true, 0, {1000}, {1000}, true},
        CopyCase{"OneChunkAndAFewBytes",
                 kChunk + 5,
                 std::nullopt,
                 true,
                 0,
                 {kChunk + 5},
                 {kChunk, kChunk + 5},
                 true},
        CopyCase{"ExactlyTwoChunks",
                 2 * kChunk,
                 std::nullopt,
                 true,
                 0,
                 {2 * kChunk},
                 {kChunk, 2 * kChunk},
                 true},
        CopyCase{"FiveChunksAndOneByte",
                 5 * kChunk + 1,
                 std::nullopt,
                 true,
                 0,
                 {5 * kChunk + 1},
                 {kChunk, 2 * kChunk, 3 * kChunk, 4 * kChunk, 5 * kChunk, 5 * kChunk + 1},
                 true},
        CopyCase{"LongerDestinationOverwritten",
                 kChunk + 5,
                 std::string(3 * kChunk + 17, 'z'),
                 true,
                 0,
                 {kChunk + 5},
                 {kChunk, kChunk + 5},
                 true},
        CopyCase{"EmptySourceOverADestination", 0, std::string(100, 'z'), true, 0, {0}, {}, true},
        CopyCase{"ExistingDestinationNoOverwrite",
                 1000,
                 std::string("keep me"),
                 false,
                 -2,
                 {},
                 {},
                 false},
        CopyCase{"MissingSource", std::nullopt, std::nullopt, true, -1, {}, {}, false},
        CopyCase{"MissingSourceExistingDestination",
                 std::nullopt,
                 std::string("keep me"),
                 true,
                 -1,
                 {},
                 {},
                 false}),
    test::CaseName());

TEST(FileCopyTest, FilesThatCannotTakePart) {
    struct Case {
        const char* name;
        // Prepares the folder; returns the source and destination paths.
        std::function<std::pair<fs::path, fs::path>(const fs::path&)> prepare;
        int32_t result;
    };
    // Each case builds its own files in a fresh folder. A folder given as the source counts as a
    // missing source (-1). The three destination cases all give -3: a folder that holds a file, a
    // parent that does not exist, and a second name for the source.
    const Case cases[] = {
        {"source is a folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder");
             return std::pair(dir / "folder", dir / "destination.DB");
         },
         -1},
        {"destination is a folder with a file in it",
         [](const fs::path& dir) {
             writeFile(dir / "source.DB", patterned(1000));
             fs::create_directory(dir / "destination.DB");
             writeFile(dir / "destination.DB" / "inside", "x");
             return std::pair(dir / "source.DB", dir / "destination.DB");
         },
         -3},
        {"destination folder missing",
         [](const fs::path& dir) {
             writeFile(dir / "source.DB", patterned(1000));
             return std::pair(dir / "source.DB", dir / "no such folder" / "destination.DB");
         },
         -3},
        {"destination is the source itself",
         [](const fs::path& dir) {
             writeFile(dir / "source.DB", patterned(kChunk + 5));
#ifdef _WIN32
             // A symbolic link needs a privilege on Windows; a second name is the same case.
             fs::create_hard_link(dir / "source.DB", dir / "link.DB");
#else
             fs::create_symlink(dir / "source.DB", dir / "link.DB");
#endif
             return std::pair(dir / "source.DB", dir / "link.DB");
         },
         -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The paths come from the case, so the same checks cover every layout.
        const auto [source, destination] = c.prepare(dir.path());
        const std::optional<std::string> sourceBefore = readFile(source);
        RecordedCopy copy;
        EXPECT_EQ(
            copyWholeFile(copy, source.string(), destination.string(), true, false, kChunk).result,
            c.result);
        // No failure may report progress: the copy is refused before its first step.
        EXPECT_TRUE(copy.progress.empty());
        // This matters most in the case where the source and destination are the same file. There,
        // opening the destination for writing must not empty the source.
        EXPECT_EQ(readFile(source), sourceBefore) << "the source must stay as it was";
    }
}

// The name is KSV_DTG_ followed by two digits each of year, month, day, hour, minute and second,
// then .DB. 2009-01-02 03:04:05 gives 090102030405, zero-padded, and the year 2000 gives "00".
TEST(BackupTest, NamedAfterTheLocalTimeAndAnExactCopy) {
    struct Case {
        std::tm time;
        const char* fileName;
    };
    const Case cases[] = {
        {localTime(2024, 3, 15, 14, 7, 9), "KSV_DTG_240315140709.DB"},
        {localTime(2009, 1, 2, 3, 4, 5), "KSV_DTG_090102030405.DB"},
        {localTime(2000, 12, 31, 23, 59, 59), "KSV_DTG_001231235959.DB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        TempDir dir;
        // The KSV database gets one group row, so the query on the backup below proves it opens as
        // SQLite with that row in it.
        const test::InstallFolder install = test::makeInstallFolder(
            dir.path(), "", "INSERT INTO TBL_GROUP_INFO (SEQ, GROUP_NAME) VALUES (1, 'g');");
        RecordingView view;
        const fs::path expected = install.root / "quilm_sqlite_db" / c.fileName;
        const std::optional<std::u16string> backup = backUp(view, dir.path(), install.ksv, c.time);
        ASSERT_TRUE(backup);
        // A backup that succeeds shows the user no message.
        EXPECT_TRUE(view.messages().empty());
        EXPECT_EQ(utf8(*backup), expected.string());
        ASSERT_TRUE(fs::exists(expected));
        EXPECT_TRUE(readFile(expected) == readFile(install.ksv));
        EXPECT_EQ(test::queryValue(expected, "SELECT GROUP_NAME FROM TBL_GROUP_INFO;"), "g");
    }
}

// Three Starts at the same instant. Each must get its own name, with _2 and _3 after the first,
// and none may overwrite an earlier backup.
TEST(BackupTest, RunsInOneSecondLeaveOneWholeBackupEachAndTheFirstIsTheOriginal) {
    TempDir dir;
    const test::InstallFolder install =
        test::makeInstallFolder(dir.path(), test::workRow(1, "w"), test::workRow(1, "stored"));
    const std::optional<std::string> original = readFile(install.ksv);
    const std::tm time = localTime(2024, 3, 15, 14, 7, 9);
    std::vector<std::optional<std::string>> before;
    std::vector<std::string> backups;
    for (int run = 0; run < 3; ++run) {
        // Each run adds to KSV, so its state is recorded just before every run and compared with
        // that run's backup.
        before.push_back(readFile(install.ksv));
        RecordingView view;
        // Work row 1 is already stored in KSV, so the run asks about duplicates. The queued answer
        // takes all of them so the run completes.
        view.queueAnswer(DuplicateAnswer::All);  // the same work again, knowingly
        const RunReport report = startAt(dir.path(), view, time);
        ASSERT_EQ(report.outcome, RunOutcome::Completed) << run;
        backups.push_back(fs::path(utf8(report.backupPath)).filename().string());
    }
    EXPECT_EQ(backups,
              (std::vector<std::string>{"KSV_DTG_240315140709.DB", "KSV_DTG_240315140709_2.DB",
                                        "KSV_DTG_240315140709_3.DB"}));
    const fs::path folder = install.root / "quilm_sqlite_db";
    EXPECT_TRUE(readFile(folder / backups[0]) == original);
    for (std::size_t i = 0; i < backups.size(); ++i) {
        // Each backup holds KSV as it stood before its own run, so the second and third backups
        // include rows from the runs before them.
        EXPECT_TRUE(readFile(folder / backups[i]) == before[i]) << backups[i];
    }
}

// A folder takes the first name and another file takes _2. The backup moves on to _3 and leaves
// the file under _2 untouched.
TEST(BackupTest, ANameTakenByAnythingIsPassedOver) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(dir.path());
    const fs::path folder = install.root / "quilm_sqlite_db";
    fs::create_directory(folder / "KSV_DTG_240315140709.DB");
    writeFile(folder / "KSV_DTG_240315140709_2.DB", "someone's file");
    RecordingView view;
    const std::optional<std::u16string> made =
        backUp(view, dir.path(), install.ksv, localTime(2024, 3, 15, 14, 7, 9));
    ASSERT_TRUE(made);
    EXPECT_EQ(fs::path(utf8(*made)).filename(), "KSV_DTG_240315140709_3.DB");
    EXPECT_EQ(readFile(folder / "KSV_DTG_240315140709_2.DB"), std::string("someone's file"));
    EXPECT_TRUE(readFile(utf8(*made)) == readFile(install.ksv));
}

// A limit on the size of the files a process writes: POSIX only.
#ifndef _WIN32
TEST(BackupTest, ACopyThatFailsPartWayLeavesNoFileUnderABackupName) {
    TempDir dir;
    // 300 random blobs of 3000 bytes make a file of roughly 900 KB. That is well past the child's
    // 200 KiB limit, so the copy must fail part-way through, not at the start.
    const test::InstallFolder install = test::makeInstallFolder(
        dir.path(), "",
        "CREATE TABLE EXTRA (X BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO EXTRA SELECT randomblob(3000) FROM n;");
    // Every name in the folder before the copy. The folder must end with exactly these, with no
    // partial file and no backup.
    const std::vector<std::string> filesBefore = test::fileNames(install.root / "quilm_sqlite_db");
    // A child process that may write no file past 200 KiB: the copy cannot get its length.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 204800 bytes. With SIGXFSZ ignored just above, a
        // write past the limit fails with an error instead of killing the child, so the copy sees
        // the failure.
        const rlimit limit{200 * 1024, 200 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordingView view;
        // The child exits with 0 only if no backup was made, so the parent checks that the copy
        // failed without reading any output.
        const bool made =
            backUp(view, dir.path(), install.ksv, localTime(2024, 3, 15, 14, 7, 9)).has_value();
        ::_exit(made ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy must fail";
    // A copy that fails must not leave a partial file or a file under a backup name.
    EXPECT_EQ(test::fileNames(install.root / "quilm_sqlite_db"), filesBefore);
}
#endif

// A .partial file from an earlier run that did not finish is removed by the next Start. An older
// finished backup with a similar name stays.
TEST(BackupTest, APartialFileLeftByAKilledRunIsRemoved) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(dir.path());
    const fs::path folder = install.root / "quilm_sqlite_db";
    writeFile(folder / "KSV_DTG_240101000000.DB.partial", std::string(5000, 'x'));
    writeFile(folder / "KSV_DTG_240101000000.DB", "an older backup");
    RecordingView view;
    const RunReport report = startAt(dir.path(), view, localTime(2024, 3, 15, 14, 7, 9));
    EXPECT_EQ(report.outcome, RunOutcome::Completed);
    // fileNames gives the folder's names in sorted order, including the run log the Start writes.
    EXPECT_EQ(
        test::fileNames(folder),
        (std::vector<std::string>{"KSV_DTG.DB", "KSV_DTG_240101000000.DB",
                                  "KSV_DTG_240315140709.DB", "QUILM_DTG.DB", "dtg-integrate.log"}));
}

// An empty KSV file is copied to an empty backup and stays empty itself.
TEST(BackupTest, AnEmptyKsvFileIsBackedUpEmpty) {
    TempDir dir;
    fs::create_directories(dir.path() / "quilm_sqlite_db");
    const fs::path ksv = dir.path() / "quilm_sqlite_db" / "KSV_DTG.DB";
    writeFile(ksv, "");
    RecordingView view;
    ASSERT_TRUE(backUp(view, dir.path(), ksv, localTime(2024, 3, 15, 14, 7, 9)));
    EXPECT_EQ(readFile(dir.path() / "quilm_sqlite_db" / "KSV_DTG_240315140709.DB"), std::string());
    EXPECT_EQ(fs::file_size(ksv), 0u);
}

TEST(BackupTest, CommittedRowsStillInTheWriteAheadLogAreInTheBackup) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(dir.path());
    // A writer that keeps its connection open, so that its log is not folded in when it closes.
    Database writer;
    writer.open(install.ksv.string());
    writer.queryText("PRAGMA journal_mode=WAL;");
    // With automatic checkpoints off, committed pages stay only in the -wal file. A copy of the
    // main file's bytes alone would miss them.
    writer.execute("PRAGMA wal_autocheckpoint=0;");
    writer.execute(
        "CREATE TABLE EXTRA (X BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO EXTRA SELECT randomblob(1000) FROM n;");
    // Proves that the rows exist in the log, so the count below checks whether the backup took in
    // the log's content.
    ASSERT_GT(fs::file_size(install.ksv.string() + "-wal"), 0u);

    RecordingView view;
    const RunReport report = startAt(dir.path(), view, localTime(2024, 3, 15, 14, 7, 9));
    ASSERT_EQ(report.outcome, RunOutcome::Completed) << view.messagesUtf8()[0];
    const fs::path backup = install.root / "quilm_sqlite_db" / "KSV_DTG_240315140709.DB";
    EXPECT_EQ(test::queryValue(backup, "PRAGMA integrity_check;"), "ok");
    // All 200 rows committed through the log are in the backup, and the integrity check above
    // shows it is a sound database.
    EXPECT_EQ(test::queryValue(backup, "SELECT count(*) FROM EXTRA;"), "200");
    // Closed only after the run, so the log stays unfolded for the whole backup.
    writer.close();
}

// Rows committed one by one into the database until it is stopped or has written its bound.
void writeRows(const fs::path& database, const std::function<void()>& onFirst,
               const std::function<bool()>& stop) {
    Database db;
    db.open(database.string());
    // Commits that skip syncing come quickly, so many of them happen while a backup is being
    // taken.
    db.execute("PRAGMA synchronous=OFF;");
    for (int i = 0; i < 20000 && !stop(); ++i) {
        // Each pass adds one 3000-byte blob and, once there are more than 1500 rows, deletes the
        // oldest. The row count returns to 1500 after every commit, never below, and the file's
        // pages keep changing.
        db.execute(
            "INSERT INTO EXTRA VALUES (randomblob(3000));"
            "DELETE FROM EXTRA WHERE rowid = (SELECT min(rowid) FROM EXTRA) "
            "AND (SELECT count(*) FROM EXTRA) > 1500;");
        // Called after the first commit, so the caller knows the writer really holds the database
        // before any backup starts.
        if (i == 0) {
            onFirst();
        }
    }
}

#ifdef _WIN32
// Another writer: on Windows a lock belongs to the file handle that took it, so a thread with a
// connection of its own meets the run's locks as another program does.
class WriterProcess {
  public:
    explicit WriterProcess(const fs::path& database) {
        // Runs writeRows on its own thread with its own connection, so the run meets this
        // connection's locks as it would meet another program's.
        writer = std::thread([this, database] {
            try {
                // A breath between commits, as a process of its own gets from the scheduler;
                // without it the thread takes the lock back at once, again and again.
                writeRows(
                    database, [this] { written = true; },
                    [this] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        return stopping.load();
                    });
            } catch (...) {
            }
            ended = true;
        });
        // Waits for the first commit or for the thread to end, whichever comes first.
        while (!written && !ended) {
            std::this_thread::yield();
        }
        started = written;
    }
    // The stop callback reads `stopping` before every pass, so the thread ends within one commit
    // and join returns.
    ~WriterProcess() {
        stopping = true;
        writer.join();
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool started = false;

  private:
    // These three flags are shared between the test's thread and the writer thread, which is why
    // they are atomic.
    std::atomic<bool> stopping{false};
    std::atomic<bool> written{false};
    std::atomic<bool> ended{false};
    std::thread writer;
};
#else
// A second process that writes; stopped and reaped by its pid. POSIX locks belong to the
// process, so the writer must be one of its own.
class WriterProcess {
  public:
    explicit WriterProcess(const fs::path& database) {
        // A pipe lets the child report its first commit. The parent waits on one byte.
        int ready[2];
        if (::pipe(ready) != 0) {
            // Without a pipe, pid stays -1 and `started` stays false, so the destructor has
            // nothing to stop.
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            int status = 0;
            try {
                // The stop callback never returns true. The child writes until its 20000 passes
                // are done or until the destructor kills it.
                writeRows(
                    database, [&ready] { (void)!::write(ready[1], "r", 1); }, [] { return false; });
            } catch (...) {
                // _exit ends the child without running the test process's static destructors or
                // atexit handlers, which it inherited through fork.
                status = 1;
            }
            ::_exit(status);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent's copy of the write end is already closed. If the child dies before its first
        // commit, read sees end of file, not the byte, and `started` stays false. A failed fork
        // leaves pid at -1.
        started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // SIGKILL stops the child wherever it is. waitpid then reaps it, so no zombie is left behind.
    ~WriterProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool started = false;

  private:
    pid_t pid = -1;
};
#endif

TEST(BackupTest, ConsistentWhileAnotherProcessWrites) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(
        dir.path(), "",
        "CREATE TABLE EXTRA (X BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO EXTRA SELECT randomblob(3000) FROM n;");
    // From here on, another process commits into KSV the whole time each run makes its backup.
    WriterProcess writer(install.ksv);
    ASSERT_TRUE(writer.started);
    // Each run uses a different second, so each of the six backups gets its own unsuffixed name.
    for (int second = 0; second < 6; ++second) {
        SCOPED_TRACE(second);
        RecordingView view;
        const RunReport report = startAt(dir.path(), view, localTime(2024, 3, 15, 14, 7, second));
        ASSERT_EQ(report.outcome, RunOutcome::Completed);
        const fs::path backup = utf8(report.backupPath);
        EXPECT_EQ(test::queryValue(backup, "PRAGMA integrity_check;"), "ok");
        // The writer never commits fewer than 1500 rows, so a count below that would mean a backup
        // caught part of a transaction.
        EXPECT_GE(std::stoi(test::queryValue(backup, "SELECT count(*) FROM EXTRA;")), 1500);
    }
}

TEST(BackupTest, ABackupThatCannotBeMadeRefusesTheRun) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(
        dir.path(), "INSERT INTO TBL_GROUP_INFO (SEQ, GROUP_NAME) VALUES (1, 'dtg');",
        "INSERT INTO TBL_GROUP_INFO (SEQ, GROUP_NAME) VALUES (1, 'ksv');");
    // The copy's temporary name is taken by a folder that cannot be replaced.
    const fs::path blocked = install.root / "quilm_sqlite_db" / "KSV_DTG_240315140709.DB.partial";
    // A folder with a file in it sits under the copy's temporary name. In FileCopyTest such a
    // destination gives -3, and the log check below expects that code.
    fs::create_directory(blocked);
    writeFile(blocked / "inside", "x");
    const std::optional<std::string> ksvBefore = readFile(install.ksv);
    const std::optional<std::string> dtgBefore = readFile(install.dtg);

    RecordingView view;
    RunController form(view, clockAt(localTime(2024, 3, 15, 14, 7, 9)));
    view.presetFolder(utf16(dir.str()));
    form.startClicked();

    const std::vector<std::string> messages = view.messagesUtf8();
    ASSERT_EQ(messages.size(), 1u);
    const std::string head = "KSV_DTG.DBのバックアップを作成できませんでした。\r\n";
    // Only the start of the message is fixed. The rest carries the reason.
    EXPECT_EQ(messages[0].substr(0, head.size()), head);
    // The step in plain words, and no name of the program's own. Windows refuses to create a file
    // over a folder as it refuses one it may not write (ERROR_ACCESS_DENIED).
#ifdef _WIN32
    const std::string step = "\r\nこのフォルダにはバックアップを書き込む権限がありません。\r\n";
#else
    const std::string step = "\r\nこのフォルダにバックアップを作成できませんでした。\r\n";
#endif
    EXPECT_NE(messages[0].find(step), std::string::npos) << messages[0];
    // The message names no internal step such as the copy.
    EXPECT_EQ(messages[0].find("copy"), std::string::npos) << messages[0];
    // A failed backup refuses the run with no backup path. KSV, the DTG database and the blocking
    // folder's contents all stay as they were.
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::BackupFailed);
    EXPECT_TRUE(form.lastReport().backupPath.empty());
    EXPECT_TRUE(readFile(install.ksv) == ksvBefore);
    EXPECT_TRUE(readFile(install.dtg) == dtgBefore);
    EXPECT_EQ(readFile(blocked / "inside"), std::string("x"));
    // The run log's line carries the reason too.
    std::ifstream log(install.root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::string line;
    // The first line of the run log holds a JSON object.
    std::getline(log, line);
    const nlohmann::json logged = nlohmann::json::parse(line);
    EXPECT_EQ(logged["outcome"], "backup-failed");
    ASSERT_TRUE(logged["error"].is_string()) << line;
    // The log, unlike the message, keeps the copy's code: -3, a destination that cannot be
    // written.
    EXPECT_NE(logged["error"].get<std::string>().find("copy -3"), std::string::npos) << line;
}

#ifndef _WIN32
// A database folder the user may not write, with a KSV file the user may: the lock is taken, the
// backup cannot be, and the message says so in plain words and what to do. Root writes any
// folder, so under root the run is made in a child process as the unprivileged user 65534.
TEST(BackupTest, AFolderTheUserMayNotWriteIsNamedWithWhatToDo) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(dir.path(), test::workRow(1, "w"));
    const fs::path databases = install.root / "quilm_sqlite_db";
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(install.ksv.c_str(), 0666);
    ::chmod(databases.c_str(), 0555);
    // The parent keeps KSV's bytes to check that the refused run left them unchanged.
    const std::optional<std::string> before = readFile(install.ksv);

    // The child's message comes back to the parent through this pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group is changed before the user, because a process that has given up root can no
        // longer change its group. Exit code 3 marks that this step failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        RecordingView view;
        // A default environment, so the run uses the real clock and the system's free space.
        RunController form(view, FormEnvironment{});
        view.presetFolder(utf16(dir.str()));
        form.startClicked();
        // An empty message is sent if the run showed none. The exit code then carries the outcome.
        const std::string message = view.messagesUtf8().empty() ? "" : view.messagesUtf8()[0];
        (void)!::write(pipeFds[1], message.data(), message.size());
        ::_exit(form.lastReport().outcome == RunOutcome::BackupFailed ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    // Reads until end of file. That comes once the child exits, because the parent has already
    // closed its own write end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(databases.c_str(), 0755);
    // The folder's permissions are put back before any assertion here can leave the test, so the
    // temporary folder can still be removed.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    const std::string head =
        "KSV_DTG.DBのバックアップを作成できませんでした。\r\n"
        "このフォルダにはバックアップを書き込む権限がありません。\r\n"
        "エラー：";
    // rfind from position 0 is a starts-with test: the message must begin with the head.
    EXPECT_EQ(message.rfind(head, 0), 0u) << message;
    EXPECT_NE(message.find("\r\nフォルダ：" + databases.string() +
                           "\r\n"
                           "KSV_DTG.DBは変更されていません。\r\n"
                           "管理者にフォルダへの書き込み権限を依頼するか、\r\n"
                           "権限のあるユーザーで実行してください。"),
              std::string::npos)
        << message;
    EXPECT_EQ(message.find("copy"), std::string::npos) << message;
    EXPECT_TRUE(readFile(install.ksv) == before);
    // Only the two databases remain. No backup, partial file or log file appears.
    EXPECT_EQ(test::fileNames(databases), (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB"}));
}
#endif

// When KSV is missing, no backup is made, and the copy creates neither KSV nor a backup file.
TEST(BackupTest, AMissingKsvFileIsNotCreatedByTheBackup) {
    TempDir dir;
    fs::create_directories(dir.path() / "quilm_sqlite_db");
    const fs::path ksv = dir.path() / "quilm_sqlite_db" / "KSV_DTG.DB";
    RecordingView view;
    EXPECT_FALSE(backUp(view, dir.path(), ksv, localTime(2024, 3, 15, 14, 7, 9)));
    EXPECT_TRUE(fs::is_empty(dir.path() / "quilm_sqlite_db"));
}

// A KSV database over 1 GiB backed up by a Start, which holds its write lock meanwhile: SQLite's
// locked bytes at 1 GiB lie inside the copied range. The backup is a sound database with the
// original's rows.
TEST(BackupTest, ADatabaseOverOneGibibyteIsBackedUpWhileTheRunHoldsItsLock) {
    TempDir dir;
    // The database and its backup take 2.2 GB.
    if (fs::space(dir.path()).available < (std::uintmax_t{4} << 30)) {
        // The skip guards against the disk space the database and its backup need, so a small disk
        // does not produce a false failure.
        GTEST_SKIP() << "less than 4 GiB free for a database over 1 GiB and its backup";
    }
    // About 1,000,000,000 bytes of zeros, then 100,000,000 random ones across the 1 GiB mark.
    const test::InstallFolder install =
        test::makeInstallFolder(dir.path(), "",
                                "CREATE TABLE EXTRA (X BLOB);"
                                "INSERT INTO EXTRA VALUES (zeroblob(500000000));"
                                "INSERT INTO EXTRA VALUES (zeroblob(500000000));"
                                "INSERT INTO EXTRA VALUES (randomblob(100000000));");
    const auto size = static_cast<int64_t>(fs::file_size(install.ksv));
    // The database must pass 1 << 30 = 1073741824 bytes, so SQLite's lock bytes at that offset
    // fall inside the range the backup copies.
    ASSERT_GT(size, int64_t{1} << 30);
    // Length, a 4096-byte sample from inside the random blob, and its last 4096 bytes. A block
    // copied wrongly in that blob changes this text.
    const std::string digestBefore = test::queryValue(
        install.ksv,
        "SELECT length(X) || hex(substr(X, 60000001, 4096)) || hex(substr(X, -4096)) "
        "FROM EXTRA WHERE rowid = 3;");

    RecordingView view;
    const RunReport report = startAt(dir.path(), view, localTime(2024, 3, 15, 14, 7, 9));
    ASSERT_EQ(report.outcome, RunOutcome::Completed) << view.messagesUtf8()[0];
    const fs::path backup = install.root / "quilm_sqlite_db" / "KSV_DTG_240315140709.DB";
    // The backup's size must match the original's, and its check and digest must be the same too.
    ASSERT_EQ(static_cast<int64_t>(fs::file_size(backup)), size);
    EXPECT_EQ(test::queryValue(backup, "PRAGMA quick_check;"), "ok");
    EXPECT_EQ(test::queryValue(
                  backup,
                  "SELECT length(X) || hex(substr(X, 60000001, 4096)) || hex(substr(X, -4096)) "
                  "FROM EXTRA WHERE rowid = 3;"),
              digestBefore);
}

TEST(BackupTest, StartBacksUpTheKsvDatabaseAsItWasBeforeTheRun) {
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(
        dir.path(), "INSERT INTO TBL_GROUP_INFO (SEQ, GROUP_NAME) VALUES (1, 'dtg');",
        "INSERT INTO TBL_GROUP_INFO (SEQ, GROUP_NAME) VALUES (1, 'ksv');");
    const std::optional<std::string> ksvBefore = readFile(install.ksv);
    RecordingView view;
    RunController form(view, clockAt(localTime(2024, 3, 15, 14, 7, 9)));
    view.presetFolder(utf16(dir.str()));
    form.startClicked();
    const fs::path backup = install.root / "quilm_sqlite_db" / "KSV_DTG_240315140709.DB";
    // The report gives the backup's path, and the file at that path holds KSV as it was before the
    // run changed it.
    EXPECT_EQ(utf8(form.lastReport().backupPath), backup.string());
    EXPECT_TRUE(readFile(backup) == ksvBefore);
    // Only a failed backup is ruled out; the run's other outcomes are not checked here.
    EXPECT_NE(form.lastReport().outcome, RunOutcome::BackupFailed);
}

}  // namespace
}  // namespace dtg
