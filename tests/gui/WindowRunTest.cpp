// A run the user can see, stop and trust: Start runs on a worker while the window keeps drawing,
// 中止 (or closing the window) asks and stops with everything rolled back, the status line shows
// what the run is doing, the duplicate question is the user's to answer, and Qt's own dialog
// texts are Japanese.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "Fixtures.h"
#include "GuiDoubles.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "gui/Translations.h"

namespace dtg::test {
namespace {

// One row in every table but the location log, then `locations` location rows: the last table
// is long enough to be stopped in.
std::string siteWithLocations(int locations) {
    return oneRowEachTable() + locationRows(locations, 128);
}

constexpr int kManyLocations = 100000;
const QString kStopQuestion = QStringLiteral("データの統合を中止しますか？");
// A stopped run's backup holds nothing new and is removed.
const QString kStopped = QStringLiteral(
    "データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
    "何も変更されなかったため、\r\nバックアップは残していません。");
const QString kCompleted = QStringLiteral("データの統合が完了しました。");

// The messages without what varies from run to run: the lines after the first of a completed
// run (rows written, backup, run log).
std::vector<QString> outcomes(const std::vector<QString>& messages) {
    std::vector<QString> kept;
    for (QString message : messages) {
        if (const qsizetype at = message.indexOf(QStringLiteral("\r\n作業 ")); at >= 0) {
            message.truncate(at);
        }
        kept.push_back(message);
    }
    return kept;
}

QPushButton* button(MainWindow& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

QLabel* statusLine(MainWindow& window) {
    return window.findChild<QLabel*>(QStringLiteral("lblStatus"));
}

// Lets the window's thread work until the run has ended (false after a minute); `each` runs on
// the window's thread between two rounds of events.
bool waitForRun(MainWindow& window, const std::function<void()>& each = {}) {
    QElapsedTimer clock;
    clock.start();
    while (window.isRunning() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each) {
            each();
        }
    }
    return !window.isRunning();
}

// Counts the paint events a widget and its children receive.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

// A window on an installation folder with a long location log, shown.
struct RunFixture : WindowFixture {
    InstallFolder install;
    std::string ksvBefore;

    explicit RunFixture(int locations = kManyLocations, const std::string& ksvSql = "")
        : install(makeInstallFolder(temp.path() / "install", siteWithLocations(locations), ksvSql)),
          ksvBefore(fileBytes(install.ksv)) {
        // The first show activates the window, which fills in the folder from the settings.
        window->show();
        QCoreApplication::processEvents();
        window->setFolderText(utf16(install.root.string()));
    }

    // Presses Start, and starts the clock of inLocationTable.
    void start() {
        sinceStart.start();
        button(*window, "btnSearchStart")->click();
    }
    // In the location table, and past the time in which a second press is the same press.
    bool inLocationTable() const {
        return sinceStart.isValid() && sinceStart.elapsed() > 700 &&
               statusLine(*window)->text().startsWith(QStringLiteral("位置情報"));
    }
    QElapsedTimer sinceStart;
    int ksvLocations() const {
        return std::stoi(queryValue(install.ksv, "SELECT COUNT(*) FROM TBL_LOG_LOCATION"));
    }
};

TEST(WindowRun, RunsOnAWorkerWhileTheWindowKeepsDrawing) {
    RunFixture f;
    PaintCounter counter;
    auto* bar = f.window->findChild<QWidget*>(QStringLiteral("ProgressBar1"));
    bar->installEventFilter(&counter);
    statusLine(*f.window)->installEventFilter(&counter);

    button(*f.window, "btnSearchStart")->click();
    // The click returns at once: the run goes on on its own thread.
    EXPECT_TRUE(f.window->isRunning());
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("中止"));
    EXPECT_TRUE(button(*f.window, "btnSearchStart")->isEnabled());
    EXPECT_FALSE(button(*f.window, "btnKsvInstallFile")->isEnabled());

    // A timer of the window's thread keeps firing while the run goes on.
    int ticks = 0;
    int paintsWhileRunning = 0;
    bool sawRows = false;
    bool sawShare = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (f.window->isRunning()) {
            paintsWhileRunning = counter.paints;
            const QString line = statusLine(*f.window)->text();
            sawRows = sawRows || line.contains(QStringLiteral(" 行"));
            sawShare = sawShare || line.contains(QStringLiteral("　全体 "));
        }
    }));
    timer.stop();
    bar->removeEventFilter(&counter);
    statusLine(*f.window)->removeEventFilter(&counter);

    EXPECT_GT(ticks, 2);
    EXPECT_GT(paintsWhileRunning, 0);
    EXPECT_TRUE(sawRows);
    EXPECT_TRUE(sawShare) << "the whole run's share";
    ASSERT_EQ(outcomes(f.boxes->messages()), std::vector<QString>{kCompleted});
    // The completion message names the backup and the run log.
    const QString backup = QString::fromStdU16String(
        std::filesystem::path(f.window->controller().lastReport().backupPath)
            .filename()
            .u16string());
    EXPECT_TRUE(f.boxes->messages()[0].contains(backup)) << f.boxes->messages()[0].toStdString();
    EXPECT_TRUE(f.boxes->messages()[0].contains(QStringLiteral("dtg-integrate.log")));
    EXPECT_EQ(f.ksvLocations(), kManyLocations);
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("スタート"));
    EXPECT_TRUE(button(*f.window, "btnKsvInstallFile")->isEnabled());
    // The core clears the status line as the run ends; the caption never changed.
    EXPECT_EQ(statusLine(*f.window)->text(), QString());
    EXPECT_EQ(f.window->windowTitle(),
              QStringLiteral("利用者ソフト　データ統合プログラム ver 1.0.1"));
    f.window->hide();
}

TEST(WindowStatusLine, CountsDownWhileAnotherProgramHoldsTheDatabase) {
    RunFixture f(10);
    Database other;
    other.open(f.install.ksv.string());
    other.execute("BEGIN IMMEDIATE;");
    QString waiting;
    button(*f.window, "btnSearchStart")->click();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        const QString line = statusLine(*f.window)->text();
        if (waiting.isEmpty() && line.startsWith(QStringLiteral("待機中"))) {
            waiting = line;
            other.execute("COMMIT;");
        }
    }));
    // The caption stays; the status line counts the minute down.
    EXPECT_TRUE(
        waiting.startsWith(QStringLiteral("待機中（KSV_DTG.DBを他のプログラムが使用中）残り ")))
        << waiting.toStdString();
    EXPECT_TRUE(waiting.endsWith(QStringLiteral(" 秒"))) << waiting.toStdString();
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Completed);
    EXPECT_EQ(f.window->windowTitle(),
              QStringLiteral("利用者ソフト　データ統合プログラム ver 1.0.1"));
}

TEST(WindowStop, YesStopsTheRunAndLeavesTheKsvDatabaseAsItWas) {
    RunFixture f;
    f.boxes->answers = {true};
    bool clicked = false;
    f.start();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (!clicked && f.inLocationTable()) {
            clicked = true;
            button(*f.window, "btnSearchStart")->click();
        }
    }));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(outcomes(f.boxes->messages()), (std::vector<QString>{kStopQuestion, kStopped}));
    EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore) << "the run is rolled back";
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Stopped);
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("スタート"));
    EXPECT_TRUE(button(*f.window, "btnKsvInstallFile")->isEnabled());
    EXPECT_TRUE(f.window->isVisible());
    f.window->hide();
}

TEST(WindowStop, NoLetsTheRunGoOnToItsEnd) {
    RunFixture f;
    f.boxes->answers = {false};
    bool clicked = false;
    f.start();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (!clicked && f.inLocationTable()) {
            clicked = true;
            button(*f.window, "btnSearchStart")->click();
            EXPECT_TRUE(f.window->isRunning());
        }
    }));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(outcomes(f.boxes->messages()), (std::vector<QString>{kStopQuestion, kCompleted}));
    EXPECT_EQ(f.ksvLocations(), kManyLocations);
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Completed);
    // No question outlives the run, and Start is Start again.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("スタート"));
    f.window->hide();
}

TEST(WindowClose, DuringARunAsksThenClosesOnceTheStoppedRunHasEnded) {
    RunFixture f;
    f.boxes->answers = {false, true};
    std::vector<bool> closeAnswers;
    bool visibleWhenStopped = false;
    f.boxes->onShow = [&] { visibleWhenStopped = f.window->isVisible(); };
    f.start();
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        if (closeAnswers.size() < 2 && f.inLocationTable()) {
            // First いいえ: the window stays and the run goes on; then はい.
            closeAnswers.push_back(f.window->close());
            EXPECT_TRUE(f.window->isVisible());
        }
    }));
    // The window goes as the run has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(closeAnswers, (std::vector<bool>{false, false}));
    EXPECT_EQ(outcomes(f.boxes->messages()),
              (std::vector<QString>{kStopQuestion, kStopQuestion, kStopped}));
    EXPECT_TRUE(visibleWhenStopped) << "the stopped message is shown before the window goes";
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore);
    EXPECT_EQ(f.window->controller().lastReport().outcome, RunOutcome::Stopped);
}

TEST(WindowClose, WhileIdleClosesAtOnce) {
    WindowFixture f;
    f.window->show();
    EXPECT_TRUE(f.window->close());
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.boxes->boxes.empty());
}

TEST(WindowClose, DestroyingTheWindowDuringARunStopsItFirst) {
    RunFixture f;
    f.start();
    QElapsedTimer clock;
    clock.start();
    while (f.window && f.window->isRunning() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (f.inLocationTable()) {
            f.window.reset();  // waits for the run, which stops and rolls back
        }
    }
    ASSERT_FALSE(f.window) << "the run ended before it could be interrupted";
    EXPECT_TRUE(fileBytes(f.install.ksv) == f.ksvBefore);
}

TEST(WindowStatusLine, ShowsTheTextItIsGivenFromAnyThread) {
    struct Case {
        const char* name;
        std::u16string text;
        bool fromWorker;
    };
    const Case cases[] = {
        {"backup", u"バックアップ作成中　経過 0:01", false},
        {"rows", u"グループ (1/10)　1,234 / 5,000 行　経過 0:03", true},
        {"waiting", u"待機中（KSV_DTG.DBを他のプログラムが使用中）", true},
        {"cleared", u"", false},
        {"again from the window's thread", u"位置情報 (10/10)　0 / 9 行　経過 1:00", false},
        {"cleared from a worker", u"", true},
    };
    WindowFixture f;
    const QString caption = f.window->windowTitle();
    FrontEnd& view = *f.window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromWorker) {
            std::thread([&] { view.showProgress(ProgressLine{c.text}); }).join();
            QCoreApplication::processEvents();
        } else {
            view.showProgress(ProgressLine{c.text});
        }
        EXPECT_EQ(statusLine(*f.window)->text().toStdU16String(), c.text);
        EXPECT_EQ(f.window->windowTitle(), caption);
    }
}

TEST(WindowStatusLine, RunOnAWorkerReachesTheWindowInOrder) {
    // Calls from a worker: the boxes and the folder text wait for the window's thread, the bar
    // and the status line arrive in the order they were made.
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
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answer);
    EXPECT_EQ(duplicates, DuplicateAnswer::All);
    EXPECT_EQ(statusLine(*f.window)->text(), QStringLiteral("two"));
    EXPECT_EQ(f.window->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 4);
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("中止"));
    EXPECT_EQ(f.boxes->messages(),
              (std::vector<QString>{QStringLiteral("question"), QStringLiteral("duplicates"),
                                    QStringLiteral("message")}));
}

struct DuplicateCase {
    const char* name;
    DuplicateAnswer answer;
    const char* works;  // in the KSV database afterwards
    QString outcome;    // the last message, as outcomes() keeps it; empty: none after the question
};

void PrintTo(const DuplicateCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(WindowDuplicates, TheAnswerDecidesWhatIsIntegrated) {
    const DuplicateCase& c = GetParam();
    WindowFixture f;
    const InstallFolder install = makeInstallFolder(
        f.temp.path() / "install", workRow(1, "w1") + workRow(2, "w2"), workRow(7, "w1"));
    const std::string before = fileBytes(install.ksv);
    f.window->setFolderText(utf16(install.root.string()));
    f.boxes->duplicateAnswers = {c.answer};
    button(*f.window, "btnSearchStart")->click();
    ASSERT_TRUE(waitForRun(*f.window));
    const std::vector<QString> messages = f.boxes->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              QStringLiteral("QUILM_DTG.DBの作業 2件のうち 1件は、すでにKSV_DTG.DBにあります。"
                             "\r\n統合すると重複します。続けますか？"
                             "\r\n「新しい作業だけ統合」では、すでにある作業を除いて統合します。"));
    EXPECT_EQ(queryValue(install.ksv,
                         "SELECT group_concat(WORK_NAME) FROM "
                         "(SELECT WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ)"),
              c.works);
    if (c.outcome.isEmpty()) {
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(fileBytes(install.ksv) == before);
    } else {
        EXPECT_EQ(outcomes(messages), (std::vector<QString>{messages[0], c.outcome}));
    }
    EXPECT_EQ(button(*f.window, "btnSearchStart")->text(), QStringLiteral("スタート"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WindowDuplicates,
    ::testing::Values(DuplicateCase{"OnlyNew", DuplicateAnswer::OnlyNew, "w1,w2", kCompleted},
                      DuplicateCase{"All", DuplicateAnswer::All, "w1,w1,w2", kCompleted},
                      DuplicateCase{"Cancel", DuplicateAnswer::Cancel, "w1", QString()}),
    [](const ::testing::TestParamInfo<DuplicateCase>& answer) {
        return std::string(answer.param.name);
    });

TEST(WindowFolderDialogTranslation, QtsOwnTextsAreJapanese) {
    struct Case {
        const char* name;
        QLocale locale;
    };
    const Case cases[] = {
        {"Japanese system", QLocale(QLocale::Japanese, QLocale::Japan)},
        {"C locale: no translation, Japanese", QLocale::c()},
        {"a language Qt has no translation for", QLocale(QLocale::Esperanto)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QTranslator> translator = loadQtTranslation(c.locale);
        ASSERT_TRUE(translator) << qtTranslationsFolder().toStdString();
        QCoreApplication::installTranslator(translator.get());
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  QStringLiteral("キャンセル"));
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"),
                  QStringLiteral("Look in:"));
        QCoreApplication::removeTranslator(translator.get());
    }
    // A system language that Qt has a translation for keeps it.
    std::unique_ptr<QTranslator> german = loadQtTranslation(QLocale(QLocale::German));
    ASSERT_TRUE(german);
    QCoreApplication::installTranslator(german.get());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QCoreApplication::removeTranslator(german.get());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(WindowFolderDialogTranslation, TheFolderDialogShowsJapaneseButtons) {
    std::unique_ptr<QTranslator> translator = loadQtTranslation(QLocale::c());
    ASSERT_TRUE(translator);
    QCoreApplication::installTranslator(translator.get());
    QStringList buttonTexts;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no folder dialog";
            return;
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                buttonTexts << b->text();
            }
        }
        dialog->reject();
    });
    QtFolderDialogService service;
    EXPECT_FALSE(service.chooseFolder(nullptr, QString()));
    QCoreApplication::removeTranslator(translator.get());
    EXPECT_TRUE(buttonTexts.contains(QStringLiteral("キャンセル")))
        << buttonTexts.join(u'|').toStdString();
}

}  // namespace
}  // namespace dtg::test
