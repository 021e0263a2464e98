// What the Win32 window does: the folder text at activation, the folder dialog, the Start run
// with its messages, the progress bar, and that no handler starts while another runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <string>

#include "Fixtures.h"
#include "WinDoubles.h"

namespace dtg::win::test {
namespace {

using dtg::test::CaseName;
using dtg::test::InstallFolder;
using dtg::test::makeInstallFolder;
using test::PrintTo;

// The edit is a child of Panel5, found through control's fallback.
std::u16string editText(const WindowFixture& f) {
    return textOf(control(*f.window, kEdtKsvInstallPath));
}

struct ActivationCase {
    std::string name;
    bool createDefault;
    // When set, the configured folder is created so the settings name an existing folder.
    bool createConfigured;
    // Settings text; "{dir}" stands for the configured folder.
    std::u16string settings;
    // Expected edit text: "default", "configured" or "" (empty).
    std::string expect;
};

class WindowActivation : public ::testing::TestWithParam<ActivationCase> {};

// Each case writes (or omits) the settings, then checks what one activation puts into the edit.
TEST_P(WindowActivation, FillsTheFolderTextFromSettingsOrDefault) {
    const ActivationCase& c = GetParam();
    WindowFixture f;
    // The configured folder's name holds Japanese and a space, so the path must survive the UTF-16
    // settings file.
    const std::filesystem::path configured = f.temp.path() / u"配置 folder";
    if (c.createDefault) {
        std::filesystem::create_directory(f.defaultFolder);
    }
    if (c.createConfigured) {
        std::filesystem::create_directory(configured);
    }
    // An empty settings text writes no file at all, so the window meets an absent settings file.
    if (!c.settings.empty()) {
        std::u16string text = c.settings;
        // Only the first "{dir}" is replaced; 5 is its length.
        if (const auto at = text.find(u"{dir}"); at != std::u16string::npos) {
            text.replace(at, 5, configured.u16string());
        }
        f.writeSettings(text);
    }
    // The stale text proves activation replaces the edit, even when the expected result is empty.
    f.window->setFolderText(u"stale text");
    activate(*f.window);
    const std::u16string expected = c.expect == "default"      ? f.defaultFolder.u16string()
                                    : c.expect == "configured" ? configured.u16string()
                                                               : std::u16string();
    EXPECT_EQ(editText(f), expected);
    // None of the cases, not even a missing configured folder, may open a box.
    EXPECT_TRUE(f.boxes->boxes.empty());
}

// Section and key names are matched in any case and the value's spaces are trimmed; a configured
// folder that is missing, or quoted spaces, give an empty edit even though the default folder
// exists.
INSTANTIATE_TEST_SUITE_P(
    Settings, WindowActivation,
    ::testing::Values(ActivationCase{"no_settings_default_exists", true, false, u"", "default"},
                      ActivationCase{"no_settings_no_default", false, false, u"", ""},
                      ActivationCase{"configured_with_spaces_around", true, true,
                                     u"[VORANDE]\r\nEXENAME=\r\nINSTALLPATH=  {dir}  \r\n",
                                     "configured"},
                      ActivationCase{"configured_missing", true, false,
                                     u"[vorande]\r\ninstallpath={dir}\r\n", ""},
                      ActivationCase{"configured_spaces_only", true, false,
                                     u"[VORANDE]\r\nINSTALLPATH=\"   \"\r\n", ""}),
    CaseName());

TEST(WindowActivation, TheShownWindowIsActivatedAndFillsTheFolderText) {
    // Not shown at construction, so the activation comes only from show().
    WindowFixture f({.shown = false});
    std::filesystem::create_directory(f.defaultFolder);
    f.window->setFolderText(u"stale text");
    f.show();
    EXPECT_EQ(editText(f), f.defaultFolder.u16string());
}

TEST(WindowFolderButton, PickSetsTheTextAndCancelEmptiesIt) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    const std::u16string picked = (f.temp.path() / "picked").u16string();
    f.window->setFolderText(u"before");
    const HWND folderButton = control(*f.window, kBtnKsvInstallFile);

    // One queued path is the pick; the queued nullopt below is a cancel.
    f.dialog->answers.push_back(picked);
    click(folderButton);
    EXPECT_EQ(editText(f), picked);

    f.dialog->answers.push_back(std::nullopt);
    click(folderButton);
    EXPECT_EQ(editText(f), u"");

    // The dialog opens at the folder the edit showed.
    EXPECT_EQ(f.dialog->startFolders, (std::vector<std::u16string>{u"before", picked}));
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowFolderButton, ThePickedFolderStaysThroughLaterActivations) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    activate(*f.window);
    EXPECT_EQ(editText(f), f.defaultFolder.u16string());

    const std::u16string picked = (f.temp.path() / "picked").u16string();
    f.dialog->answers.push_back(picked);
    // The dialog takes the activation while it is open; it may not touch the edit.
    std::u16string textWhileOpen;
    // Runs while the dialog would be open: text set and an activation sent then must leave the
    // edit alone.
    f.dialog->onOpen = [&] {
        f.window->setFolderText(u"set while open");
        activate(*f.window);
        textWhileOpen = editText(f);
    };
    click(control(*f.window, kBtnKsvInstallFile));
    EXPECT_EQ(textWhileOpen, u"set while open");
    EXPECT_EQ(editText(f), picked);

    // Each later activation keeps the pick instead of reading the settings again.
    for (int i = 0; i < 3; ++i) {
        activate(*f.window);
        EXPECT_EQ(editText(f), picked);
    }
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowFolderButton, CancellingEmptiesTheTextAndActivationFillsItInAgain) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    // A pick, then a cancel, so the cancel is what clears the remembered folder.
    f.dialog->answers.push_back((f.temp.path() / "picked").u16string());
    click(control(*f.window, kBtnKsvInstallFile));
    f.dialog->answers.push_back(std::nullopt);
    click(control(*f.window, kBtnKsvInstallFile));
    EXPECT_EQ(editText(f), u"");
    // Nothing picked any more: the next activation reads the settings (here: the default).
    activate(*f.window);
    EXPECT_EQ(editText(f), f.defaultFolder.u16string());
}

TEST(WindowStart, RunsTheIntegrationAndEndsWithTheCompletionMessage) {
    WindowFixture f;
    const InstallFolder install = makeInstallFolder(f.temp.path() / "install");
    // Spaces and a tab around the path must not stop the run, and the edit keeps them as typed.
    const std::u16string folderText = u"  " + install.root.u16string() + u"\t";
    f.window->setFolderText(folderText);
    const HWND start = control(*f.window, kBtnSearchStart);
    const HWND folderButton = control(*f.window, kBtnKsvInstallFile);

    // While the run's message is open the run is still going: Start reads 中止 and stays
    // enabled, the folder button is off; a click on it, an activation and a close request
    // change nothing. The run has committed, so the close asks no stop question.
    struct Seen {
        // Each default is the opposite of what is expected, so a field left unset by onShow fails.
        std::u16string startText;
        bool startEnabled = false;
        bool folderEnabled = true;
        bool running = false;
        bool visibleAfterClose = false;
        std::u16string folderText;
    };
    std::vector<Seen> seen;
    // Runs while the completion message would be open, the only point where the test can look at
    // the window mid-run.
    f.boxes->onShow = [&] {
        Seen s;
        s.startText = textOf(start);
        s.startEnabled = ::IsWindowEnabled(start) != FALSE;
        s.folderEnabled = ::IsWindowEnabled(folderButton) != FALSE;
        s.running = f.window->isRunning();
        // The folder button is disabled now, so this click must not open the dialog, as checked by
        // startFolders below.
        click(folderButton);
        activate(*f.window);
        // A queued いいえ, so the close cannot end the run even if it did ask.
        f.boxes->answers = {false};  // were the stop question asked: いいえ
        ::SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
        s.visibleAfterClose = ::IsWindowVisible(f.hwnd()) != FALSE;
        s.folderText = editText(f);
        seen.push_back(s);
    };

    click(start);
    // Start is relabelled before click returns, while the run goes on.
    EXPECT_EQ(textOf(start), u"中止");
    // Pumps until the run ends, for at most a minute.
    ASSERT_TRUE(waitForRun(*f.window));

    const std::vector<std::u16string> messages = f.boxes->messages();
    ASSERT_EQ(messages.size(), 1u) << utf8(messages.back());
    // rfind with position 0 is a starts-with test: 0 only when the text begins with the prefix.
    EXPECT_EQ(messages[0].rfind(u"データの統合が完了しました。\r\n作業 ", 0), 0u)
        << utf8(messages[0]);
    for (const auto& box : f.boxes->boxes) {
        EXPECT_FALSE(box.error) << utf8(box.text);
        EXPECT_EQ(box.title, u"quilm アラーム");
        EXPECT_EQ(box.owner, f.hwnd());
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].startText, u"中止");
    EXPECT_TRUE(seen[0].startEnabled);
    EXPECT_FALSE(seen[0].folderEnabled);
    EXPECT_TRUE(seen[0].running);
    EXPECT_TRUE(seen[0].visibleAfterClose);
    EXPECT_EQ(seen[0].folderText, folderText);
    EXPECT_TRUE(f.dialog->startFolders.empty());
    EXPECT_EQ(textOf(start), u"スタート");
    EXPECT_TRUE(::IsWindowEnabled(start));
    EXPECT_TRUE(::IsWindowEnabled(folderButton));
    EXPECT_EQ(dtg::test::queryValue(install.ksv, "SELECT COUNT(*) FROM TBL_GROUP_INFO"), "0");
    // The backup was made beside the KSV database.
    int backups = 0;
    // Counts entries beside the KSV database whose names start with KSV_DTG_; exactly one is
    // expected.
    for (const auto& entry : std::filesystem::directory_iterator(install.ksv.parent_path())) {
        backups += entry.path().filename().u16string().rfind(u"KSV_DTG_", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(backups, 1);
}

TEST(WindowStart, IntegratesTheFixtureRowsIntoTheKsvDatabase) {
    WindowFixture f;
    // The KSV side already holds work 5, so the integrated work must take the next sequence.
    const InstallFolder install = makeInstallFolder(
        f.temp.path() / u"インストール", dtg::test::oneRowEachTable(), dtg::test::workRow(5, "k"));
    f.window->setFolderText(install.root.u16string());
    click(control(*f.window, kBtnSearchStart));
    ASSERT_TRUE(waitForRun(*f.window));
    ASSERT_EQ(f.boxes->messages().size(), 1u);
    EXPECT_EQ(f.boxes->messages()[0].rfind(u"データの統合が完了しました。\r\n作業 1件、", 0), 0u)
        << utf8(f.boxes->messages()[0]);
    // The DTG work follows the KSV's work 5, and everything that names it follows it.
    EXPECT_EQ(dtg::test::queryRows(install.ksv, "SELECT SEQ FROM TBL_WORK_INFO ORDER BY SEQ"),
              (dtg::test::Rows{{"5"}, {"6"}}));
    // The location row names the renumbered work 6, not the number it had before.
    EXPECT_EQ(dtg::test::queryValue(install.ksv, "SELECT WORK_SEQ FROM TBL_ECO_LOCATION"), "6");
    // The controller's report records the run as completed, not only the message.
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Completed);
}

struct RefusalCase {
    std::string name;
    bool makeFolder;
    std::u16string expected;
};

class WindowStartRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WindowStartRefusal, ShowsTheMessageOfWhatIsMissing) {
    const RefusalCase& c = GetParam();
    WindowFixture f;
    // Either a folder that exists but holds no databases, or no folder text at all.
    if (c.makeFolder) {
        std::filesystem::create_directory(f.temp.path() / "empty");
        f.window->setFolderText((f.temp.path() / "empty").u16string());
    } else {
        f.window->setFolderText(u"");
    }
    click(control(*f.window, kBtnSearchStart));
    // A refused run still goes through waitForRun, which returns as soon as nothing is running.
    ASSERT_TRUE(waitForRun(*f.window));
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_FALSE(f.boxes->boxes[0].error);
    // The message, then the path that was looked at.
    EXPECT_EQ(f.boxes->boxes[0].text.rfind(c.expected, 0), 0u) << utf8(f.boxes->boxes[0].text);
    EXPECT_TRUE(::IsWindowEnabled(control(*f.window, kBtnSearchStart)));
}

INSTANTIATE_TEST_SUITE_P(Missing, WindowStartRefusal,
                         ::testing::Values(RefusalCase{"empty_folder_text", false,
                                                       u"指定されたフォルダが間違っています。\r\n"},
                                           RefusalCase{"folder_without_databases", true,
                                                       u"QUILM_DTG.DBは存在しません。\r\n"}),
                         CaseName());

TEST(WindowProgress, BarShowsTheMaximumAndPositionItIsGiven) {
    struct Step {
        const char* name;
        int32_t maximum;
        int32_t position;
        int expectMaximum;
        int expectValue;
    };
    // The steps share one bar in order, so each also shows that the previous step's range and
    // position were replaced.
    const Step steps[] = {
        {"within range", 50, 20, 50, 20},
        {"at the end", 50, 50, 50, 50},
        {"past the end is held at the end", 50, 80, 50, 50},
        {"below zero is held at zero", 50, -3, 50, 0},
        {"empty table: nothing to show", 0, 0, 1, 0},
        {"new maximum", 1000, 999, 1000, 999},
    };
    WindowFixture f;
    const HWND bar = control(*f.window, kProgressBar1);
    // showProgress is called through the FrontEnd reference, as the run drives the window.
    FrontEnd& view = *f.window;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        view.showProgress(ProgressLine{u"", s.maximum, s.position});
        // PBM_GETRANGE returns the low limit with TRUE and the high limit with FALSE; the low
        // limit stays 0.
        EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
        EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), s.expectMaximum);
        // The position is held within 0 and the maximum: 80 of 50 reads 50, -3 reads 0; a maximum
        // of 0 becomes 1 so the range is not empty.
        EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), s.expectValue);
    }
}

TEST(WindowMessages, GoToTheMessageBoxWithTheFixedTitleAndExactText) {
    WindowFixture f;
    const std::u16string text = u"一行目\r\n二行目";
    // Called directly on the window, with no run behind it.
    f.window->showMessage(text);
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_FALSE(f.boxes->boxes[0].error);
    EXPECT_EQ(f.boxes->boxes[0].title, u"quilm アラーム");
    EXPECT_EQ(f.boxes->boxes[0].text, text);
    EXPECT_EQ(f.boxes->boxes[0].owner, f.hwnd());
}

}  // namespace
}  // namespace dtg::win::test
