// What the window does: the folder text at activation, the folder dialog, the Start run with its
// messages, the progress bar, and that no handler starts while another runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "GuiDoubles.h"
#include "TestSupport.h"

namespace dtg::test {
namespace {

// Sends the activation synchronously, so the window's activation handling has finished when this
// returns; the tests use it in place of a real window manager bringing the window to the front.
void activate(MainWindow& window) {
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &event);
}

// Dereferences the lookup directly, so the edit named edtKsvInstallPath must exist under the
// window.
QString editText(MainWindow& window) {
    return window.findChild<QLineEdit*>(QStringLiteral("edtKsvInstallPath"))->text();
}

// Returns null when no push button has that object name; callers dereference the result, so the
// names used must match the window's.
QPushButton* button(MainWindow& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Lets the window's thread work until the run has ended; false after a minute.
bool waitForRun(MainWindow& window) {
    // Polls rather than blocks: each pass hands the event loop up to 10 ms, so the worker's queued
    // signals and the run's message boxes are handled on this thread while the run goes on.
    QElapsedTimer clock;
    clock.start();
    while (window.isRunning() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Re-reads isRunning instead of the clock, so a run that ends just as the 60000 ms limit
    // passes still counts as finished.
    return !window.isRunning();
}

// Builds the expected edit text from a path the same way for every test, through its narrow
// string.
QString qtext(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(WindowActivation, FillsTheFolderTextFromSettingsOrDefault) {
    struct Case {
        const char* name;
        bool createDefault;
        bool createConfigured;
        // Settings text; "{dir}" stands for the configured folder.
        std::string settings;
        // Expected edit text: "default", "configured" or "" (empty).
        std::string expect;
    };
    // Worked cases: spaces around a configured existing folder are dropped, so the edit shows
    // exactly that folder; section and key in lower case still name the folder, but it does not
    // exist, so the edit is emptied rather than falling back to the existing default; a quoted run
    // of spaces counts as no folder and gives an empty edit.
    const Case cases[] = {
        {"no settings file, default exists", true, false, "", "default"},
        {"no settings file, no default", false, false, "", ""},
        {"configured folder with spaces around", true, true,
         "[VORANDE]\nEXENAME=\nINSTALLPATH=  {dir}  \n", "configured"},
        {"configured folder missing", true, false, "[vorande]\ninstallpath={dir}\n", ""},
        {"configured spaces only", true, false, "[VORANDE]\nINSTALLPATH=\"   \"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        // The configured folder's name holds non-ASCII characters and a space, so the path has to
        // survive the settings file and the conversion to the edit unchanged.
        const std::filesystem::path configured = f.temp.path() / "配置 folder";
        if (c.createDefault) {
            std::filesystem::create_directory(f.defaultFolder);
        }
        if (c.createConfigured) {
            std::filesystem::create_directory(configured);
        }
        if (!c.settings.empty()) {
            std::string text = c.settings;
            // Only the first "{dir}" is replaced, 5 being its length; every case holds at most
            // one.
            const auto at = text.find("{dir}");
            if (at != std::string::npos) {
                text.replace(at, 5, configured.string());
            }
            f.writeSettings(text);
        }
        // Stale text goes in first, so an expected empty edit shows that activation cleared it and
        // did not just leave it alone.
        f.window->setFolderText(u"stale text");
        activate(*f.window);
        const QString expected = c.expect == "default"      ? qtext(f.defaultFolder)
                                 : c.expect == "configured" ? qtext(configured)
                                                            : QString();
        EXPECT_EQ(editText(*f.window), expected);
        // No case, not even a missing folder, may raise a message box.
        EXPECT_TRUE(f.boxes->boxes.empty());
    }
}

TEST(WindowFolderButton, PickSetsTheTextAndCancelEmptiesIt) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    const QString picked = qtext(f.temp.path() / "picked");
    f.window->setFolderText(u"before");

    // The double pops this answer on the click; a queued path stands for the user picking it.
    f.dialog->answers.push_back(picked);
    button(*f.window, "btnKsvInstallFile")->click();
    EXPECT_EQ(editText(*f.window), picked);

    // Cancel is queued explicitly, although an empty queue would also give std::nullopt.
    f.dialog->answers.push_back(std::nullopt);
    button(*f.window, "btnKsvInstallFile")->click();
    EXPECT_EQ(editText(*f.window), QString());

    // The dialog opens at the folder the edit showed.
    ASSERT_EQ(f.dialog->startFolders.size(), 2u);
    // The dialog is opened at whatever the edit showed at the click: first the set text, then the
    // folder picked by the first click.
    EXPECT_EQ(f.dialog->startFolders[0], QStringLiteral("before"));
    EXPECT_EQ(f.dialog->startFolders[1], picked);
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowFolderButton, ThePickedFolderStaysThroughLaterActivations) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    activate(*f.window);
    EXPECT_EQ(editText(*f.window), qtext(f.defaultFolder));

    const QString picked = qtext(f.temp.path() / "picked");
    f.dialog->answers.push_back(picked);
    // The dialog takes the activation while it is open; it may not touch the edit.
    QString textWhileOpen;
    // onOpen runs inside chooseFolder, that is, while the button's handler is still running, so
    // this activation arrives in the middle of the folder choice.
    f.dialog->onOpen = [&] {
        f.window->setFolderText(u"set while open");
        activate(*f.window);
        textWhileOpen = editText(*f.window);
    };
    button(*f.window, "btnKsvInstallFile")->click();
    // The activation during the dialog left the text as set, so activation does not refill the
    // edit while the folder dialog is open.
    EXPECT_EQ(textWhileOpen, QStringLiteral("set while open"));
    EXPECT_EQ(editText(*f.window), picked);

    // The activation as the dialog goes, and any later one, much later too: the pick stays.
    for (int i = 0; i < 3; ++i) {
        activate(*f.window);
        EXPECT_EQ(editText(*f.window), picked);
    }
    // A 20 ms pause before one more activation, so the kept pick does not depend on the activation
    // coming right after the dialog closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    activate(*f.window);
    EXPECT_EQ(editText(*f.window), picked);
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowFolderButton, CancellingEmptiesTheTextAndActivationFillsItInAgain) {
    WindowFixture f;
    std::filesystem::create_directory(f.defaultFolder);
    f.dialog->answers.push_back(qtext(f.temp.path() / "picked"));
    button(*f.window, "btnKsvInstallFile")->click();
    f.dialog->answers.push_back(std::nullopt);
    button(*f.window, "btnKsvInstallFile")->click();
    EXPECT_EQ(editText(*f.window), QString());
    // Nothing picked any more: the next activation reads the settings (here: the default).
    activate(*f.window);
    EXPECT_EQ(editText(*f.window), qtext(f.defaultFolder));
}

TEST(WindowStart, RunsTheIntegrationAndEndsWithTheCompletionMessage) {
    WindowFixture f;
    const InstallFolder install = makeInstallFolder(f.temp.path() / "install");
    // Two spaces before and a tab after the folder: the run must find the folder through the
    // padding, while the edit keeps the text exactly as set.
    f.window->setFolderText(u"  " + utf16(install.root.string()) + u"\t");

    // While the run's message is open the run is still going: Start reads 中止 and stays
    // enabled, the folder button is off, a click on it, an activation and a close request
    // change nothing. The run has committed, so no stop question is asked.
    struct Seen {
        QString startText;
        bool startEnabled = false;
        bool folderEnabled = true;
        bool closed = true;
        bool running = false;
        QString folderText;
    };
    std::vector<Seen> seen;
    // Only showMessage calls onShow, so this probe runs once the run's completion message is up
    // and the worker has not yet ended.
    f.boxes->onShow = [&] {
        Seen s;
        s.startText = button(*f.window, "btnSearchStart")->text();
        s.startEnabled = button(*f.window, "btnSearchStart")->isEnabled();
        s.folderEnabled = button(*f.window, "btnKsvInstallFile")->isEnabled();
        s.running = f.window->isRunning();
        button(*f.window, "btnKsvInstallFile")->click();
        activate(*f.window);
        // The answers are set just before the close so that a stop question, if one were asked,
        // would be answered いいえ.
        f.boxes->answers = {false};  // the close asks whether to stop: いいえ
        // QWidget::close returns false when the window ignores the close event; the run keeps
        // going.
        s.closed = f.window->close();
        s.folderText = editText(*f.window);
        seen.push_back(s);
    };

    // The click starts the run on the worker and returns while it goes on, so the button already
    // reads 中止 here.
    button(*f.window, "btnSearchStart")->click();
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("中止"));
    ASSERT_TRUE(waitForRun(*f.window));

    const std::vector<QString> messages = f.boxes->messages();
    // askYesNo also records a non-error box, so exactly one message also shows that the close
    // during the run asked no question.
    ASSERT_EQ(messages.size(), 1u);
    // Only the start is fixed; the counts that follow depend on the run.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("データの統合が完了しました。\r\n作業 ")))
        << messages[0].toStdString();
    for (const auto& box : f.boxes->boxes) {
        EXPECT_FALSE(box.error) << box.text.toStdString();
        EXPECT_EQ(box.title, QStringLiteral("quilm アラーム"));
    }
    ASSERT_EQ(seen.size(), 1u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.startText, QStringLiteral("中止"));
        EXPECT_TRUE(s.startEnabled);
        EXPECT_FALSE(s.folderEnabled);
        EXPECT_TRUE(s.running);
        EXPECT_FALSE(s.closed);
        EXPECT_EQ(s.folderText.toStdString(), "  " + install.root.string() + "\t");
    }
    // No folder dialog was opened, so the folder button's click during the run did nothing.
    EXPECT_TRUE(f.dialog->startFolders.empty());
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("スタート"));
    EXPECT_TRUE(button(*f.window, "btnSearchStart")->isEnabled());
    EXPECT_TRUE(button(*f.window, "btnKsvInstallFile")->isEnabled());
    // The backup was made beside the KSV database.
    int backups = 0;
    // rfind with position 0 is a prefix test: it counts entries whose names start with KSV_DTG_ in
    // the folder of install.ksv.
    for (const auto& entry : std::filesystem::directory_iterator(install.ksv.parent_path())) {
        backups += entry.path().filename().string().rfind("KSV_DTG_", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(backups, 1);
}

TEST(WindowStart, RefusesWithTheMessageOfWhatIsMissing) {
    struct Case {
        const char* name;
        bool makeFolder;
        const char16_t* expected;
    };
    // The second case has a real but empty folder, so the check gets past the folder and stops at
    // the first database it looks for.
    const Case cases[] = {
        {"empty folder text", false, u"指定されたフォルダが間違っています。\r\n"},
        {"folder without databases", true, u"QUILM_DTG.DBは存在しません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        if (c.makeFolder) {
            std::filesystem::create_directory(f.temp.path() / "empty");
            f.window->setFolderText(utf16((f.temp.path() / "empty").string()));
        } else {
            f.window->setFolderText(u"");
        }
        button(*f.window, "btnSearchStart")->click();
        // The refusal is handled like a run too, so the test waits for it to end before reading
        // the boxes.
        ASSERT_TRUE(waitForRun(*f.window));
        // Exactly one box: the refusal is a plain message, not an error box, and nothing else is
        // shown.
        ASSERT_EQ(f.boxes->boxes.size(), 1u);
        EXPECT_FALSE(f.boxes->boxes[0].error);
        // The message, then the path that was looked at.
        EXPECT_TRUE(f.boxes->boxes[0].text.startsWith(QString::fromStdU16String(c.expected)))
            << f.boxes->boxes[0].text.toStdString();
        // After a refusal Start is enabled again for another try.
        EXPECT_TRUE(button(*f.window, "btnSearchStart")->isEnabled());
    }
}

TEST(WindowProgress, BarShowsTheMaximumAndPositionItIsGiven) {
    struct Step {
        const char* name;
        int32_t maximum;
        int32_t position;
        int expectMaximum;
        int expectValue;
    };
    // The steps go to one bar in order. Positions are clamped: 80 with maximum 50 shows 50, and -3
    // shows 0. Maximum 0 is shown as maximum 1 with value 0, since a QProgressBar with range 0..0
    // draws a busy animation; the next step's maximum of 1000 replaces it.
    const Step steps[] = {
        {"within range", 50, 20, 50, 20},
        {"at the end", 50, 50, 50, 50},
        {"past the end is held at the end", 50, 80, 50, 50},
        {"below zero is held at zero", 50, -3, 50, 0},
        {"empty table: nothing to show, no busy animation", 0, 0, 1, 0},
        {"new maximum", 1000, 999, 1000, 999},
    };
    WindowFixture f;
    auto* bar = f.window->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    // The window is driven here through its FrontEnd reference, the interface it receives progress
    // through.
    FrontEnd& view = *f.window;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        view.showProgress(ProgressLine{u"", s.maximum, s.position});
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), s.expectMaximum);
        EXPECT_EQ(bar->value(), s.expectValue);
    }
}

TEST(WindowMessages, GoToTheMessageBoxWithTheFixedTitleAndExactText) {
    WindowFixture f;
    const std::u16string text = u"一行目\r\n二行目";
    // The text arrives as UTF-16 and reaches the box unchanged, its \r\n included.
    f.window->showMessage(text);
    ASSERT_EQ(f.boxes->boxes.size(), 1u);
    EXPECT_FALSE(f.boxes->boxes[0].error);
    EXPECT_EQ(f.boxes->boxes[0].title, QStringLiteral("quilm アラーム"));
    EXPECT_EQ(f.boxes->boxes[0].text.toStdU16String(), text);
}

}  // namespace
}  // namespace dtg::test
