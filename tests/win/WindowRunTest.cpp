// A run the user can see, stop and trust, in the Win32 window: Start runs on a worker while the
// window keeps answering, a second Start during a run asks to stop instead of starting another,
// 中止 (or closing the window) asks and stops with everything rolled back, the status line shows
// what the run is doing, and the duplicate question is the user's to answer.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "WinDoubles.h"

namespace dtg::win::test {
namespace {

using dtg::test::CaseName;
using dtg::test::fileBytes;
using dtg::test::InstallFolder;
using dtg::test::makeInstallFolder;
using dtg::test::queryValue;
using test::PrintTo;

// One row in every table but the location log, then many location rows: the last table is long
// enough to be stopped in, and still going more than half a second after Start (a second press
// sooner is the same press).
constexpr int kManyLocations = 300000;
// The status line once every location row is carried.
const std::u16string kAllLocationsCarried = u"300,000 / 300,000 行";
const std::u16string kStopQuestion = u"データの統合を中止しますか？";
// A stopped run's backup holds nothing new and is removed.
const std::u16string kStopped =
    u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
    u"何も変更されなかったため、\r\nバックアップは残していません。";
const std::u16string kCompleted = u"データの統合が完了しました。";

// The messages without what varies from run to run: the lines after the first of a completed
// run (rows written, backup, run log).
std::vector<std::u16string> outcomes(const std::vector<std::u16string>& messages) {
    std::vector<std::u16string> kept;
    for (std::u16string message : messages) {
        if (const std::size_t at = message.find(u"\r\n作業 "); at != std::u16string::npos) {
            message.resize(at);
        }
        kept.push_back(message);
    }
    return kept;
}

// A shown window on an installation folder with a long location log.
struct RunFixture : WindowFixture {
    InstallFolder install;
    std::string ksvBefore;
    std::optional<std::chrono::steady_clock::time_point> pressedAt;

    RunFixture()
        : install(makeInstallFolder(
              temp.path() / "install",
              dtg::test::oneRowEachTable() + dtg::test::locationRows(kManyLocations, 128))),
          ksvBefore(fileBytes(install.ksv)) {
        // Picked with the folder button: later activations leave it.
        dialog->answers.push_back(install.root.u16string());
        click(control(*window, kBtnKsvInstallFile));
    }

    HWND start() const { return control(*window, kBtnSearchStart); }
    // Clicks Start, and starts the clock of inLocationTable.
    void pressStart() {
        pressedAt = std::chrono::steady_clock::now();
        click(start());
    }
    // In the location table, and past the time in which a second press of Start is the same
    // press as the first.
    bool inLocationTable() const {
        return pressedAt &&
               std::chrono::steady_clock::now() - *pressedAt > std::chrono::milliseconds(700) &&
               statusText().rfind(u"位置情報", 0) == 0;
    }
    std::u16string statusText() const { return textOf(control(*window, kLblStatus)); }
    int ksvLocations() const {
        return std::stoi(queryValue(install.ksv, "SELECT COUNT(*) FROM TBL_LOG_LOCATION"));
    }
    int backups() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(install.ksv.parent_path())) {
            count += entry.path().filename().u16string().rfind(u"KSV_DTG_", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

// Counts the positions the progress bar is given.
LRESULT CALLBACK countPositions(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR counter) {
    if (message == PBM_SETPOS) {
        ++*reinterpret_cast<int*>(counter);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// The whole run's share on a status line ("全体 71%"), if it shows one.
std::optional<int> overallShare(const std::u16string& status) {
    const std::u16string label = u"全体 ";
    const std::size_t at = status.find(label);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    int percent = 0;
    std::size_t i = at + label.size();
    for (; i < status.size() && status[i] >= u'0' && status[i] <= u'9'; ++i) {
        percent = percent * 10 + (status[i] - u'0');
    }
    if (i == at + label.size() || i == status.size() || status[i] != u'%') {
        return std::nullopt;
    }
    return percent;
}

std::atomic<int> timerTicks{0};
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) {
    ++timerTicks;
}

TEST(WindowRun, RunsOnAWorkerWhileTheWindowKeepsAnswering) {
    RunFixture f;
    const HWND bar = control(*f.window, kProgressBar1);
    int positions = 0;
    ASSERT_TRUE(
        ::SetWindowSubclass(bar, countPositions, 1, reinterpret_cast<DWORD_PTR>(&positions)));

    const auto began = std::chrono::steady_clock::now();
    f.pressStart();
    // The click returns at once: the run goes on on its own thread.
    EXPECT_TRUE(f.window->isRunning());
    EXPECT_EQ(textOf(f.start()), u"中止");
    EXPECT_TRUE(::IsWindowEnabled(f.start()));
    EXPECT_FALSE(::IsWindowEnabled(control(*f.window, kBtnKsvInstallFile)));

    // A timer of the window's thread keeps firing while the run goes on.
    timerTicks = 0;
    bool sawRows = false;
    int positionsWhileRunning = 0;
    std::vector<int> shares;  // the whole run's share, each value the status line showed
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 5, countTick);
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (f.window->isRunning()) {
            positionsWhileRunning = positions;
            const std::u16string status = f.statusText();
            sawRows = sawRows || status.find(u" 行") != std::u16string::npos;
            if (const std::optional<int> share = overallShare(status);
                share && (shares.empty() || shares.back() != *share)) {
                shares.push_back(*share);
            }
        }
    }));
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - began)
                               .count();
    ::KillTimer(nullptr, timer);
    ::RemoveWindowSubclass(bar, countPositions, 1);

    EXPECT_GT(timerTicks.load(), 2);
    EXPECT_TRUE(sawRows);
    EXPECT_GT(positionsWhileRunning, 0);
    // The status line shows the whole run's share, which only grows, within 0..100.
    ASSERT_FALSE(shares.empty()) << "no 全体 N% on the status line";
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GE(shares.front(), 0);
    EXPECT_LE(shares.back(), 100);
    EXPECT_GT(shares.back(), shares.front());
    // The bar is redrawn at most about 30 times a second, however fast the rows go.
    EXPECT_LE(positions, elapsedMs / 33 + 4) << positions << " positions in " << elapsedMs << " ms";
    EXPECT_EQ(outcomes(f.boxes->messages()), std::vector<std::u16string>{kCompleted});
    EXPECT_EQ(f.ksvLocations(), kManyLocations);
    EXPECT_EQ(textOf(f.start()), u"スタート");
    EXPECT_TRUE(::IsWindowEnabled(control(*f.window, kBtnKsvInstallFile)));
    // The core clears the status line and the bar as the run ends; the caption never changed.
    EXPECT_EQ(textOf(control(*f.window, kLblStatus)), u"");
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(textOf(f.hwnd()), u"利用者ソフト　データ統合プログラム ver 1.0.1");
    // The focus is back where it was when Start was clicked.
    EXPECT_EQ(::GetFocus(), f.start());
}

struct StopCase {
    std::string name;
    bool yes;
};

class WindowStop : public ::testing::TestWithParam<StopCase> {};

// A second Start during a run never starts another: it asks whether to stop the one going on.
TEST_P(WindowStop, SecondStartAsksAndTheAnswerDecides) {
    const bool yes = GetParam().yes;
    RunFixture f;
    f.boxes->answers = {yes};
    bool clicked = false;
    f.pressStart();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (!clicked && f.inLocationTable()) {
            clicked = true;
            click(f.start());
        }
    }));
    ASSERT_TRUE(clicked) << "the run ended before it could be interrupted";
    // A completed run keeps its backup; a stopped one's held nothing new and is removed.
    EXPECT_EQ(f.backups(), yes ? 0 : 1);
    EXPECT_EQ(textOf(f.start()), u"スタート");
    EXPECT_TRUE(::IsWindowVisible(f.hwnd()));
    if (yes) {
        EXPECT_EQ(outcomes(f.boxes->messages()),
                  (std::vector<std::u16string>{kStopQuestion, kStopped}));
        EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore) << "the run is rolled back";
        EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Stopped);
    } else {
        EXPECT_EQ(outcomes(f.boxes->messages()),
                  (std::vector<std::u16string>{kStopQuestion, kCompleted}));
        EXPECT_EQ(f.ksvLocations(), kManyLocations);
        EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Completed);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowStop,
                         ::testing::Values(StopCase{"yes_stops_and_rolls_back", true},
                                           StopCase{"no_lets_the_run_go_on", false}),
                         CaseName());

class WindowStopAnsweredLate : public ::testing::TestWithParam<StopCase> {};

// The user presses 中止 and leaves the question open while the run carries its last rows. The
// run waits for the answer before it commits and shows nothing over the open question; はい
// still rolls everything back, いいえ lets it commit. Once it has ended no question is left open
// and Start reads スタート.
TEST_P(WindowStopAnsweredLate, TheRunWaitsForTheAnswerBeforeItCommits) {
    const bool yes = GetParam().yes;
    RunFixture f;
    f.boxes->answers = {yes};
    bool carried = false;
    bool committedWhileAsking = false;
    bool runningAtAnswer = false;
    std::u16string startTextAtAnswer;
    std::size_t boxesAtAnswer = 0;
    f.boxes->onAsk = [&] {
        const auto watch = [&] {
            committedWhileAsking =
                committedWhileAsking || f.statusText().rfind(u"書き込み", 0) == 0;
        };
        carried = pumpUntil(
            [&] {
                watch();
                return f.statusText().find(kAllLocationsCarried) != std::u16string::npos;
            },
            30000);
        // A while longer: the run has reached its commit and must stay there.
        static_cast<void>(pumpUntil([] { return false; }, 500, watch));
        runningAtAnswer = f.window->isRunning();
        startTextAtAnswer = textOf(f.start());
        boxesAtAnswer = f.boxes->boxes.size();
    };
    bool shownOverQuestion = false;
    f.boxes->onShow = [&] { shownOverQuestion = shownOverQuestion || f.boxes->asking; };
    bool clicked = false;
    f.pressStart();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (!clicked && f.inLocationTable()) {
            clicked = true;
            click(f.start());
        }
    }));
    ASSERT_TRUE(clicked) << "the run ended before it could be interrupted";
    EXPECT_TRUE(carried) << "the rows were not carried while the question was open";
    EXPECT_FALSE(committedWhileAsking);
    EXPECT_TRUE(runningAtAnswer);
    EXPECT_EQ(startTextAtAnswer, u"中止");
    EXPECT_EQ(boxesAtAnswer, 1u) << "nothing is shown over the open question";
    EXPECT_FALSE(shownOverQuestion);
    EXPECT_FALSE(f.boxes->asking);
    EXPECT_EQ(textOf(f.start()), u"スタート");
    EXPECT_TRUE(::IsWindowEnabled(control(*f.window, kBtnKsvInstallFile)));
    if (yes) {
        EXPECT_EQ(outcomes(f.boxes->messages()),
                  (std::vector<std::u16string>{kStopQuestion, kStopped}));
        EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore) << "the run is rolled back";
        EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Stopped);
    } else {
        EXPECT_EQ(outcomes(f.boxes->messages()),
                  (std::vector<std::u16string>{kStopQuestion, kCompleted}));
        EXPECT_EQ(f.ksvLocations(), kManyLocations);
        EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Completed);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowStopAnsweredLate,
                         ::testing::Values(StopCase{"yes_rolls_back", true},
                                           StopCase{"no_commits", false}),
                         CaseName());

TEST(WindowClose, DuringARunAsksThenClosesOnceTheStoppedRunHasEnded) {
    RunFixture f;
    f.boxes->answers = {false, true};
    int closes = 0;
    bool visibleWhenStopped = false;
    int closedCalls = 0;
    f.window->onClosed = [&] { ++closedCalls; };
    f.boxes->onShow = [&] { visibleWhenStopped = ::IsWindowVisible(f.hwnd()) != FALSE; };
    f.pressStart();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (closes < 2 && f.inLocationTable()) {
            // First いいえ: the window stays and the run goes on; then はい.
            ::SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
            ++closes;
            EXPECT_TRUE(::IsWindowVisible(f.hwnd()));
        }
    }));
    processEvents();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(outcomes(f.boxes->messages()),
              (std::vector<std::u16string>{kStopQuestion, kStopQuestion, kStopped}));
    EXPECT_TRUE(visibleWhenStopped) << "the stopped message is shown before the window goes";
    EXPECT_FALSE(::IsWindowVisible(f.hwnd()));
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore);
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Stopped);
}

TEST(WindowClose, WhileIdleClosesAtOnce) {
    WindowFixture f;
    int closedCalls = 0;
    f.window->onClosed = [&] { ++closedCalls; };
    ::SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(f.hwnd()));
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowClose, DestroyingTheWindowDuringARunStopsItFirst) {
    RunFixture f;
    f.pressStart();
    const bool interrupted = pumpUntil([&] {
        if (f.inLocationTable()) {
            f.window.reset();  // waits for the run, which stops and rolls back
            return true;
        }
        return !f.window->isRunning();
    });
    ASSERT_TRUE(interrupted);
    ASSERT_FALSE(f.window) << "the run ended before it could be interrupted";
    EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore);
}

struct StatusCase {
    std::string name;
    std::u16string text;
    bool fromWorker;
};

class WindowStatusLine : public ::testing::TestWithParam<StatusCase> {};

TEST_P(WindowStatusLine, ShowsTheTextItIsGivenFromAnyThread) {
    const StatusCase& c = GetParam();
    WindowFixture f;
    FrontEnd& view = *f.window;
    view.showProgress(ProgressLine{u"before"});
    if (c.fromWorker) {
        std::thread([&] { view.showProgress(ProgressLine{c.text}); }).join();
        // Posted to the window's thread, and drawn within the redraw interval of the bar.
        static_cast<void>(
            pumpUntil([&] { return textOf(control(*f.window, kLblStatus)) == c.text; }, 2000));
    } else {
        view.showProgress(ProgressLine{c.text});
    }
    EXPECT_EQ(textOf(control(*f.window, kLblStatus)), c.text);
    EXPECT_EQ(textOf(f.hwnd()), u"利用者ソフト　データ統合プログラム ver 1.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowStatusLine,
    ::testing::Values(
        StatusCase{"backup", u"バックアップ作成中　経過 0:01", false},
        StatusCase{"rows_from_worker", u"グループ (1/10)　1,234 / 5,000 行　経過 0:03", true},
        StatusCase{"waiting_from_worker", u"待機中（KSV_DTG.DBを他のプログラムが使用中）", true},
        StatusCase{"cleared", u"", false}, StatusCase{"cleared_from_worker", u"", true}),
    CaseName());

TEST(WindowStatusLine, CallsFromAWorkerReachTheWindowInOrder) {
    // Calls from a worker: the running state and the boxes wait for the window's thread, the bar
    // and the status line arrive with their last values.
    WindowFixture f;
    f.boxes->answers = {true};
    f.boxes->duplicateAnswers = {DuplicateAnswer::All};
    FrontEnd& view = *f.window;
    std::atomic<bool> done{false};
    bool answer = false;
    DuplicateAnswer duplicates = DuplicateAnswer::Cancel;
    std::thread worker([&] {
        view.runningChanged(true);
        view.showProgress(ProgressLine{u"one", 10, 0});
        view.showProgress(ProgressLine{u"two", 10, 4});
        answer = view.askStop(u"question");
        duplicates = view.askDuplicates(u"duplicates");
        view.showMessage(u"message");
        done = true;
    });
    const bool finished = pumpUntil([&] { return done.load(); }, 10000);
    worker.join();
    ASSERT_TRUE(finished);
    processEvents();
    ::Sleep(50);  // past the bar's redraw interval
    processEvents();
    EXPECT_TRUE(answer);
    EXPECT_EQ(duplicates, DuplicateAnswer::All);
    EXPECT_EQ(textOf(control(*f.window, kLblStatus)), u"two");
    const HWND bar = control(*f.window, kProgressBar1);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 10);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(textOf(control(*f.window, kBtnSearchStart)), u"中止");
    EXPECT_FALSE(::IsWindowEnabled(control(*f.window, kBtnKsvInstallFile)));
    EXPECT_EQ(f.boxes->messages(),
              (std::vector<std::u16string>{u"question", u"duplicates", u"message"}));
    for (const auto& box : f.boxes->boxes) {
        EXPECT_EQ(box.owner, f.hwnd());
    }
}

struct DuplicateCase {
    std::string name;
    DuplicateAnswer answer;
    std::string works;       // in the KSV database afterwards
    std::u16string outcome;  // the last message, as outcomes() keeps it; empty: none after it
};

class WindowDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(WindowDuplicates, TheAnswerDecidesWhatIsIntegrated) {
    const DuplicateCase& c = GetParam();
    WindowFixture f;
    const InstallFolder install = makeInstallFolder(
        f.temp.path() / "install", dtg::test::workRow(1, "w1") + dtg::test::workRow(2, "w2"),
        dtg::test::workRow(7, "w1"));
    const std::string before = fileBytes(install.ksv);
    f.window->setFolderText(install.root.u16string());
    f.boxes->duplicateAnswers = {c.answer};
    click(control(*f.window, kBtnSearchStart));
    ASSERT_TRUE(waitForRun(*f.window));
    const std::vector<std::u16string> messages = f.boxes->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              u"QUILM_DTG.DBの作業 2件のうち 1件は、すでにKSV_DTG.DBにあります。"
              u"\r\n統合すると重複します。続けますか？"
              u"\r\n「新しい作業だけ統合」では、すでにある作業を除いて統合します。");
    EXPECT_EQ(queryValue(install.ksv,
                         "SELECT group_concat(WORK_NAME) FROM "
                         "(SELECT WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ)"),
              c.works);
    if (c.outcome.empty()) {
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(fileBytes(install.ksv) == before);
    } else {
        EXPECT_EQ(outcomes(messages), (std::vector<std::u16string>{messages[0], c.outcome}));
    }
    EXPECT_EQ(textOf(control(*f.window, kBtnSearchStart)), u"スタート");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WindowDuplicates,
    ::testing::Values(DuplicateCase{"only_new", DuplicateAnswer::OnlyNew, "w1,w2", kCompleted},
                      DuplicateCase{"all", DuplicateAnswer::All, "w1,w1,w2", kCompleted},
                      DuplicateCase{"cancel_nothing_written", DuplicateAnswer::Cancel, "w1", u""}),
    CaseName());

}  // namespace
}  // namespace dtg::win::test
