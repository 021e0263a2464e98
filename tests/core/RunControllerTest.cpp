// The run's state as the controller keeps it for every front end, tested once with a scripted
// front end and the run on its own thread, as a window has it: the stop question held before the
// commit, the double press, a stop inside a sort, closing during a run, a second Start, the
// duplicate question, and a run log whose time is the run's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunProgress.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using Clock = RunController::Clock;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

// A controller on `root` whose run has a thread of its own, and a clock the test moves.
struct Threaded {
    // The clock and the view are declared before the controller, so both exist when the
    // controller's constructor receives them; the clock lambda reads the atomic, so time moves
    // only when the test stores a new value.
    explicit Threaded(const fs::path& root)
        : controller(view, environment(root), RunThread::Worker, [this] { return clock.load(); }) {
        // Every run and restore in these tests then works on the temporary install folder under
        // `root`.
        view.presetFolder(test::utf16(root.string()));
    }
    // The settings path names a file inside the temporary root, and the busy timeout is 20000 ms,
    // so no shared settings file is read.
    static FormEnvironment environment(const fs::path& root) {
        FormEnvironment env;
        env.settingsPath = (root / "no-settings.INI").string();
        env.busyTimeoutMs = 20000;
        return env;
    }
    // Past the time in which a second press is the same press.
    void later() { clock.store(clock.load() + RunController::kSamePress + 1ms); }

    // The clock is atomic because the run's thread reads it through the lambda while the test
    // thread moves it.
    std::atomic<Clock::time_point> clock{Clock::time_point{} + 1h};
    RecordingView view;
    RunController controller;
};

// With no table given, any event of `kind` matches; with a table, only events of that table do.
bool hasEvent(const RecordingView& view, RunEvent::Kind kind, std::optional<TableId> table = {}) {
    for (const RunEvent& event : view.events(kind)) {
        if (!table || event.table == table) {
            return true;
        }
    }
    return false;
}

// Waits (at most a minute) until `condition` holds.
template <class Condition>
bool waitFor(Condition condition) {
    // The deadline uses the steady clock, because the controller's clock stands still unless the
    // test moves it; on timeout the caller gets false, so a hang fails the test instead of
    // blocking it.
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Keeps the calls' kinds in the order the view received them, so tests can check counts and which
// call came last.
std::vector<RecordingView::Kind> kinds(const RecordingView& view) {
    std::vector<RecordingView::Kind> all;
    for (const RecordingView::Call& call : view.calls) {
        all.push_back(call.kind);
    }
    return all;
}

// ---- the stop question held open while the rows finish

struct HeldQuestionCase {
    // Printed by `PrintTo` and used as the test's case name.
    std::string name;
    bool yes;
    RunOutcome outcome;
};

// Lets gtest report a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const HeldQuestionCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldStopQuestionTest : public ::testing::TestWithParam<HeldQuestionCase> {};

// The hook blocks inside the question call until the Location table has ended and 300 ms more have
// passed, then records whether Committing was sent meanwhile; only after the hook returns does the
// queued answer go back to the controller.
TEST_P(HeldStopQuestionTest, TheRunWaitsForTheAnswerBeforeItCommits) {
    const HeldQuestionCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(2000));
    const std::string before = test::fileBytes(folder.ksv);
    Threaded t(dir.path());
    // Starts true, so the check fails if the question is never asked and the hook never runs.
    bool committedWhileAsked = true;
    t.view.onCall = [&](const RecordingView::Call& call) {
        if (call.kind != RecordingView::Kind::Question) {
            return;
        }
        // The user leaves the question open until every row has been carried, and a while
        // longer: the run must not commit meanwhile.
        EXPECT_TRUE(waitFor(
            [&] { return hasEvent(t.view, RunEvent::Kind::TableEnded, TableId::Location); }));
        std::this_thread::sleep_for(300ms);
        committedWhileAsked = hasEvent(t.view, RunEvent::Kind::Committing);
    };
    // Queued before the run starts, so the answer is ready whenever the question is asked.
    t.view.queueAnswer(c.yes);
    t.controller.startClicked();
    // The second press comes after the same-press window, so it is taken as a request to stop.
    t.later();
    t.controller.startClicked();  // 中止: the question, answered after the rows
    // Blocks until the run's thread has finished, so the report and the recorded calls are final.
    t.controller.waitUntilIdle();

    const RunReport report = t.controller.lastReport();
    EXPECT_FALSE(committedWhileAsked);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(t.view.questions(), std::vector<std::u16string>{u"データの統合を中止しますか？"});
    const std::vector<std::string> messages = t.view.messagesUtf8();
    ASSERT_EQ(messages.size(), 1u);
    if (c.yes) {
        // `rfind(prefix, 0) == 0` checks that the message starts with the prefix.
        EXPECT_EQ(messages[0].rfind("データの統合を中止しました。", 0), 0u) << messages[0];
        // Yes to stopping must leave the KSV file byte for byte as it was before the run.
        EXPECT_TRUE(test::fileBytes(folder.ksv) == before) << "rolled back";
    } else {
        EXPECT_EQ(messages[0].rfind("データの統合が完了しました。", 0), 0u) << messages[0];
        // No lets the run go on, so all 2000 location rows reach the KSV database.
        EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION"), "2000");
    }
    // The run's end comes after the answer, and the front end hears it last.
    EXPECT_EQ(kinds(t.view).back(), RecordingView::Kind::Running);
    // The final Running call carries 0, and this test takes it as the end of the run.
    EXPECT_EQ(t.view.calls.back().value, 0);
}

// One case per answer; `test::CaseName` names each case after its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Answers, HeldStopQuestionTest,
    ::testing::Values(HeldQuestionCase{"YesRollsBack", true, RunOutcome::Stopped},
                      HeldQuestionCase{"NoCommits", false, RunOutcome::Completed}),
    test::CaseName());

// ---- a restore through the window's menu

// A site whose KSV database holds one work and a few location rows, a backup of it, and one
// more work written since.
struct RestoreSite {
    // The third argument fills the KSV database with work "old" and 20 location rows. That file is
    // copied under a backup name, and work "new" is then added. A restore must therefore bring the
    // works back to "old" only. `before` holds the bytes as they are with both works.
    RestoreSite()
        : folder(test::makeInstallFolder(dir.path(), "",
                                         test::workRow(1, "old") + test::locationRows(20))) {
        fs::copy_file(folder.ksv, folder.root / "quilm_sqlite_db" / "KSV_DTG_261213140509.DB");
        test::execSql(folder.ksv, test::workRow(2, "new"));
        before = test::fileBytes(folder.ksv);
    }
    // Joins the work names with commas, so a finished restore reads "old".
    std::string works() const {
        return test::queryValue(folder.ksv, "SELECT group_concat(WORK_NAME) FROM TBL_WORK_INFO");
    }
    TempDir dir;
    test::InstallFolder folder;
    std::string before;
};

TEST(RunControllerTest, TheMenuListsAsksAndRestoresOnTheWorker) {
    RestoreSite site;
    Threaded t(site.dir.path());
    // The first listed backup is chosen and the restore question is answered yes.
    t.view.queueBackupChoice(0);
    t.view.queueAnswer(true);
    t.controller.restoreMenuChosen();
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Restored);
    EXPECT_EQ(site.works(), "old");
    ASSERT_EQ(t.view.listedBackups.size(), 1u);
    EXPECT_EQ(t.view.listedBackups[0].name, u"KSV_DTG_261213140509.DB");
    EXPECT_EQ(
        t.view.questions(),
        std::vector<std::u16string>{u"KSV_DTG.DBを次のバックアップの内容に戻します。\r\n"
                                    u"KSV_DTG_261213140509.DB（2026/12/13 14:05:09）\r\n"
                                    u"このバックアップより後に統合したデータは取り消されます。\r\n"
                                    u"今のKSV_DTG.DBは、戻す前にバックアップとして残します。\r\n"
                                    u"戻しますか？"});
    // The front end hears of it as of a run: running, the status line, the message, the end.
    const std::vector<RecordingView::Kind> all = kinds(t.view);
    // Running is sent twice, once when the restore starts and once when it ends, and the end comes
    // last.
    EXPECT_EQ(std::count(all.begin(), all.end(), RecordingView::Kind::Running), 2);
    EXPECT_EQ(all.back(), RecordingView::Kind::Running);
    ASSERT_EQ(t.view.messagesUtf8().size(), 1u);
    EXPECT_TRUE(t.view.messagesUtf8()[0].starts_with("バックアップから戻しました。"));
}

TEST(RunControllerTest, TheMenuDoesNothingWhenTheUserDeclines) {
    RestoreSite site;
    Threaded t(site.dir.path());
    // The cancelled list must end the first attempt before any question is asked.
    t.view.queueBackupChoice(std::nullopt);  // the list cancelled
    t.controller.restoreMenuChosen();
    t.view.queueBackupChoice(0);
    // The second attempt reaches the question and is declined, so exactly one question is asked
    // overall, no message is shown, no Running calls are made, and the file is unchanged.
    t.view.queueAnswer(false);  // いいえ to the question
    t.controller.restoreMenuChosen();
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.view.questions().size(), 1u);
    EXPECT_TRUE(t.view.messages().empty());
    EXPECT_EQ(test::fileBytes(site.folder.ksv), site.before);
    const std::vector<RecordingView::Kind> all = kinds(t.view);
    EXPECT_EQ(std::count(all.begin(), all.end(), RecordingView::Kind::Running), 0);

    // No backup in the folder: said, with where it looked.
    fs::remove(site.folder.root / "quilm_sqlite_db" / "KSV_DTG_261213140509.DB");
    // The messages are checked right after the call with no wait, so this test expects the
    // empty-folder message to be shown before `restoreMenuChosen` returns.
    t.controller.restoreMenuChosen();
    ASSERT_EQ(t.view.messages().size(), 1u);
    EXPECT_EQ(t.view.messages()[0],
              u"バックアップがありません。\r\nフォルダ：" +
                  test::utf16((site.folder.root / "quilm_sqlite_db").string()) +
                  u"\r\nバックアップは、統合を実行するたびに作成されます。");
}

TEST(RunControllerTest, StopDuringARestoreAsksOfTheRestoreAndLeavesKsvAsItWas) {
    RestoreSite site;
    Threaded t(site.dir.path());
    // `asked` counts questions from any thread; `held` makes the hook hold only the first copying
    // event.
    std::atomic<int> asked{0};
    std::atomic<bool> held{false};
    t.view.onCall = [&](const RecordingView::Call& call) {
        if (call.kind == RecordingView::Kind::Question) {
            ++asked;
        }
        // The copy goes on only once the user has been asked to stop it.
        if (call.kind == RecordingView::Kind::Event &&
            call.event.kind == RunEvent::Kind::RestoreCopying && !held.exchange(true)) {
            // The first copying event is held until the stop question has also been asked, so the
            // stop arrives while the copy is in progress and not after it.
            EXPECT_TRUE(waitFor([&] { return asked.load() >= 2; }));
        }
    };
    t.view.queueBackupChoice(0);
    t.view.queueAnswer(true);  // restore
    t.view.queueAnswer(true);  // stop
    t.controller.restoreMenuChosen();
    // Waiting for `running()` ensures the next press is read as Stop and not as a new run;
    // `later()` keeps it from counting as the same press.
    ASSERT_TRUE(waitFor([&] { return t.controller.running(); }));
    t.later();
    t.controller.startClicked();  // 中止
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Stopped);
    ASSERT_EQ(t.view.questions().size(), 2u);
    EXPECT_EQ(t.view.questions()[1], u"バックアップから戻す処理を中止しますか？");
    // A stopped restore leaves KSV with both works, as it was before the menu was chosen.
    EXPECT_EQ(test::fileBytes(site.folder.ksv), site.before);
    ASSERT_EQ(t.view.messagesUtf8().size(), 1u);
    EXPECT_TRUE(t.view.messagesUtf8()[0].starts_with("バックアップから戻す処理を中止しました。"));
}

// ---- presses of Start and closing the window

TEST(RunControllerTest, ADoublePressStartsOneRunAndAsksNothing) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(500));
    Threaded t(dir.path());
    t.controller.startClicked();
    // 200 ms is inside `kSamePress`, as this test expects, so the second press is ignored: no stop
    // question, and the single run completes.
    t.clock.store(t.clock.load() + 200ms);
    t.controller.startClicked();  // the second half of a double click
    t.controller.waitUntilIdle();

    EXPECT_TRUE(t.view.questions().empty());
    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Completed);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION"), "500");
    // Four files in the folder, which this test takes as a single backup, show that the second
    // press started no run.
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db").size(), 4u) << "one backup";
}

// The first close is declined, so the run goes on. The second close is accepted, which stops the
// run, but the window stays open until the run ends. A third close asks nothing. Once idle,
// `closeRequested` returns true and the window is closed exactly once.
TEST(RunControllerTest, ClosingDuringARunAsksStopsAndClosesOnceTheRunHasEnded) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(20000));
    const std::string before = test::fileBytes(folder.ksv);
    Threaded t(dir.path());
    t.view.queueAnswer(false);  // the first close: いいえ, the run goes on
    t.view.queueAnswer(true);   // the second: はい
    t.controller.startClicked();
    EXPECT_FALSE(t.controller.closeRequested());
    // The declined close has left the run going.
    EXPECT_TRUE(t.controller.running());
    EXPECT_FALSE(t.controller.closeRequested());
    EXPECT_FALSE(t.controller.closeRequested()) << "already agreed: nothing more is asked";
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.view.questions().size(), 2u);
    EXPECT_EQ(t.view.closeWindowCalls, 1);
    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Stopped);
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    EXPECT_TRUE(t.controller.closeRequested()) << "idle: the window closes at once";
}

TEST(RunControllerTest, ASecondStartDuringARunAsksToStopAndStartsNothing) {
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable() + test::locationRows(2000));
    Threaded t(dir.path());
    // The stop question is declined, so the run started by the first press goes on to completion.
    t.view.queueAnswer(false);
    t.controller.startClicked();
    t.later();
    t.controller.startClicked();
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.view.questions(), std::vector<std::u16string>{u"データの統合を中止しますか？"});
    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Completed);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION"), "2000");
    // A second Start during a run creates no backup and no run, so the folder still holds four
    // files.
    EXPECT_EQ(test::fileNames(folder.root / "quilm_sqlite_db").size(), 4u) << "one backup";
}

// DTG holds works a (1) and b (2), and KSV already holds a (8) and a (9). OnlyNew adds only b,
// giving a,a,b. All adds both, giving a,a,a,b. Cancel adds nothing, leaving a,a and the outcome
// DuplicatesDeclined. The chosen answer is also kept in the report.
TEST(RunControllerTest, TheDuplicateQuestionIsAskedOnTheRunsThreadAndItsAnswerDecides) {
    struct Case {
        const char* name;
        DuplicateAnswer answer;
        RunOutcome outcome;
        const char* works;
    };
    for (const Case& c :
         {Case{"新しい作業だけ統合", DuplicateAnswer::OnlyNew, RunOutcome::Completed, "a,a,b"},
          Case{"すべて統合", DuplicateAnswer::All, RunOutcome::Completed, "a,a,a,b"},
          Case{"キャンセル", DuplicateAnswer::Cancel, RunOutcome::DuplicatesDeclined, "a,a"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const test::InstallFolder folder =
            test::makeInstallFolder(dir.path(), test::workRow(1, "a") + test::workRow(2, "b"),
                                    test::workRow(8, "a") + test::workRow(9, "a"));
        Threaded t(dir.path());
        // Written by the hook on whatever thread asks the question, then compared with the test
        // thread's id.
        std::thread::id askedOn;
        t.view.onCall = [&](const RecordingView::Call& call) {
            if (call.kind == RecordingView::Kind::Question) {
                askedOn = std::this_thread::get_id();
            }
        };
        t.view.queueAnswer(c.answer);
        t.controller.startClicked();
        t.controller.waitUntilIdle();
        ASSERT_EQ(t.view.questions().size(), 1u);
        EXPECT_NE(askedOn, std::this_thread::get_id()) << "asked on the run's thread";
        EXPECT_EQ(t.controller.lastReport().outcome, c.outcome);
        EXPECT_EQ(t.controller.lastReport().duplicateAnswer, std::optional(c.answer));
        // The inner ORDER BY SEQ fixes the order in which `group_concat` sees the names.
        EXPECT_EQ(test::queryValue(folder.ksv,
                                   "SELECT group_concat(WORK_NAME) FROM "
                                   "(SELECT WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ)"),
                  c.works);
    }
}

// ---- a stop inside a long statement

TEST(RunControllerTest, AStopAskedWhileATableIsSortedEndsTheSort) {
    TempDir dir;
    // Eco locations are sorted at their turn, on the run's own connection.
    std::string dtg = test::workRow(1, "w");
    // The recursive CTE inserts 200000 eco-location rows for work 1 into DTG, so the sort of that
    // table lasts long enough to be stopped.
    dtg +=
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO TBL_ECO_LOCATION (CAR_NAME, WORK_SEQ) SELECT printf('c%d', i), 1 FROM n;";
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), dtg);
    const std::string before = test::fileBytes(folder.ksv);
    Threaded t(dir.path());
    t.view.onCall = [&](const RecordingView::Call& call) {
        if (call.kind == RecordingView::Kind::Event && call.event.kind == RunEvent::Kind::Sorting &&
            call.event.table == TableId::EcoLocation) {
            // Requests the stop from the hook on the Sorting event, while the statement is
            // running.
            t.controller.requestStop();
        }
    };
    t.controller.startClicked();
    t.controller.waitUntilIdle();

    EXPECT_EQ(t.controller.lastReport().outcome, RunOutcome::Stopped);
    // No TableStarted event for EcoLocation means the run ended inside the sort and never began
    // carrying its rows.
    EXPECT_FALSE(hasEvent(t.view, RunEvent::Kind::TableStarted, TableId::EcoLocation))
        << "the sort was cut short, not waited for";
    // A stop during the sort leaves the KSV file byte for byte as it was before the run.
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
}

// ---- the run log

TEST(RunControllerTest, TheRunLogsItsOwnTimeNotTheMessageBoxes) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), test::workRow(1, "w"));
    Threaded t(dir.path());
    // Each message is held for 1.5 s, as a user reading it would hold it.
    t.view.onCall = [](const RecordingView::Call& call) {
        if (call.kind == RecordingView::Kind::Message) {
            std::this_thread::sleep_for(1500ms);  // the user reads the message
        }
    };
    t.controller.startClicked();
    t.controller.waitUntilIdle();

    std::ifstream log(folder.root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::string line;
    // The log's first line is one JSON object.
    ASSERT_TRUE(std::getline(log, line));
    const nlohmann::json logged = nlohmann::json::parse(line);
    EXPECT_EQ(logged["outcome"], "completed");
    // A logged duration under 1.5 s shows the time the message was held is not counted in the
    // run's duration.
    EXPECT_LT(logged["durationSeconds"].get<double>(), 1.5) << line;
    // The completion message names the log that was written before it.
    ASSERT_EQ(t.view.messagesUtf8().size(), 1u);
    // The message names the log, so the log was written before the message was shown.
    EXPECT_NE(t.view.messagesUtf8()[0].find("dtg-integrate.log"), std::string::npos);
}

// ---- the status line and the bar, drawn from the events at a given moment

RunEvent event(RunEvent::Kind kind, std::optional<TableId> table = {}, int64_t done = 0,
               int64_t total = 0) {
    // Builds an event with only the fields the progress cases use; counts are left default.
    RunEvent e;
    e.kind = kind;
    e.table = table;
    e.done = done;
    e.total = total;
    return e;
}

struct LineCase {
    std::string name;
    // Each event is applied at its offset from the start of the run.
    std::vector<std::pair<std::chrono::milliseconds, RunEvent>> events;  // at their time
    std::chrono::milliseconds at;                                        // the moment drawn
    std::u16string text;
    int32_t barMaximum;
    int32_t barPosition;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, SaysWhatTheRunDoesAndHowFarTheWholeRunIs) {
    const LineCase& c = GetParam();
    // The start is the clock's epoch, so the offsets of the events and of `at` are the times since
    // the run began.
    const Clock::time_point start{};
    RunProgress progress(start);
    for (const auto& [when, e] : c.events) {
        progress.apply(e, start + when);
    }
    // Compared as UTF-8 so a failure prints readable text.
    EXPECT_EQ(test::utf8(progress.statusText(start + c.at)), test::utf8(c.text));
    EXPECT_EQ(progress.barMaximum(), c.barMaximum);
    EXPECT_EQ(progress.barPosition(), c.barPosition);
}

// Only the group and location counts are set; every other table's count keeps its default.
RunEvent counts(int64_t groups, int64_t locations) {
    RunEvent e = event(RunEvent::Kind::RowCounts);
    e.counts[static_cast<std::size_t>(TableId::Group)] = groups;
    e.counts[static_cast<std::size_t>(TableId::Location)] = locations;
    return e;
}

// LockWait: the wait begins at 2 s with total 60000; drawn at 17 s, 15 s have passed, so 45 s are
// left, and the total is read in milliseconds. Backup: 250 of 1000 gives 25%, and the bar is 1000
// with position 250. Rows: 416660 of 1000000 shows 41%, not 42%. NoGuess: the tables began at 4 s,
// so at 5 s no time left is shown; the whole run is 10 of 100 rows, or 10%, while the bar shows
// the table's 10 of 10. Commit: the bar goes back to 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineTest,
    ::testing::Values(
        LineCase{"NothingYet", {}, 5s, u"", 1, 0},
        LineCase{"TheLockWaitCountsDown",
                 {{2s, event(RunEvent::Kind::WaitingForLock, {}, 0, 60000)}},
                 17s,
                 u"待機中（KSV_DTG.DBを他のプログラムが使用中）残り 45 秒",
                 1,
                 0},
        LineCase{"TheBackupInPercent",
                 {{0s, event(RunEvent::Kind::BackupProgress, {}, 250, 1000)}},
                 1s,
                 u"バックアップ作成中　25%　経過 0:01",
                 1000,
                 250},
        LineCase{
            "ATableSorted",
            {{0s, counts(0, 1000000)}, {1s, event(RunEvent::Kind::Sorting, TableId::Location)}},
            1s,
            u"位置情報 (10/10)　並べ替え中　全体 0%　経過 0:01",
            1,
            0},
        // 416,660 of 1,000,000 rows in 2 s since the tables began: about 2.8 s left.
        LineCase{"RowsTheWholeRunAndTheTimeLeft",
                 {{0s, counts(0, 1000000)},
                  {3s, event(RunEvent::Kind::TableStarted, TableId::Location, 0, 1000000)},
                  {5s, event(RunEvent::Kind::RowsDone, TableId::Location, 416660, 1000000)}},
                 5s,
                 u"位置情報 (10/10)　416,660 / 1,000,000 行　全体 41%　経過 0:05　残り 約0:03",
                 1000000,
                 416660},
        LineCase{"NoGuessBeforeTwoSecondsOfTables",
                 {{0s, counts(10, 90)},
                  {4s, event(RunEvent::Kind::TableStarted, TableId::Group, 0, 10)},
                  {5s, event(RunEvent::Kind::TableEnded, TableId::Group, 10, 10)}},
                 5s,
                 u"グループ (1/10)　10 / 10 行　全体 10%　経過 0:05",
                 10,
                 10},
        LineCase{"ARestoreCopying",
                 {{0s, event(RunEvent::Kind::RestoreChecking)},
                  {2s, event(RunEvent::Kind::RestoreCopying, std::nullopt, 450, 1000)}},
                 3s,
                 u"バックアップから戻しています　45%　経過 0:03",
                 1000,
                 450},
        LineCase{"TheCommit",
                 {{0s, counts(0, 5)},
                  {1s, event(RunEvent::Kind::TableEnded, TableId::Location, 5, 5)},
                  {1s, event(RunEvent::Kind::Committing)}},
                 2s,
                 u"書き込みを確定しています　経過 0:02",
                 1,
                 0}),
    test::CaseName());

}  // namespace
}  // namespace dtg
