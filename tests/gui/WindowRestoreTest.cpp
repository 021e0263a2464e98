// Going back to a backup from the window: its menu "バックアップから戻す…" opens the list of
// backups, the user is asked, the restore runs on the worker with the status line, and a message
// ends it. The real list shows the rows and answers the one chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "Fixtures.h"
#include "GuiDoubles.h"
#include "TestSupport.h"
#include "db/Database.h"

namespace dtg::test {
namespace {

namespace fs = std::filesystem;

// Runs `act` on the widget `find` answers once there is one (it must close it); gives up after
// five seconds, closing whatever popup or modal widget is open.
void whenOpen(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& act) {
    // The timer belongs to qApp and fires every 10 ms from the event loop, so it runs inside a
    // menu or modal exec started after this returns. The clock lives on the heap because the
    // lambda outlives the call; it is deleted on either ending.
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, act] {
        if (QWidget* found = find()) {
            timer->stop();
            // deleteLater, not delete, because this runs in the timer's own slot.
            timer->deleteLater();
            delete clock;
            // The timer is already stopped, so act may start its own event loop without this
            // firing again.
            act(found);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            // Closing the open popup or modal widget lets a blocked exec return, so the test fails
            // instead of hanging.
            ADD_FAILURE() << "nothing opened";
            for (QWidget* open :
                 {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
                if (open != nullptr) {
                    open->close();
                }
            }
        }
    });
    timer->start(10);
}

void pressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Opens the window's menu with the mouse's right button and answers it with `act`.
void openMenu(MainWindow& window, const std::function<void(QMenu*)>& act) {
    // The watcher is set before the event is sent, because the context menu may run a blocking
    // loop before sendEvent returns.
    whenOpen([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
             [act](QWidget* menu) { act(static_cast<QMenu*>(menu)); });
    // The point lies inside Panel5, which spans y 26 to 120.
    const QPoint at(300, 60);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QCoreApplication::sendEvent(&window, &event);
}

// each runs after every slice of events, so a test can react to the status line while the run goes
// on.
bool waitForRun(MainWindow& window, const std::function<void()>& each) {
    QElapsedTimer clock;
    clock.start();
    while (window.isRunning() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        each();
    }
    return !window.isRunning();
}

// A shown window on a site whose KSV database has had one work written since its backup.
struct RestoreFixture : WindowFixture {
    // The site starts with the work "old"; a copy of its KSV database is kept as a backup, and the
    // work "new" is added to the live database afterwards, so only the live one holds it.
    RestoreFixture() : install(makeInstallFolder(temp.path() / "install", "", workRow(1, "old"))) {
        fs::copy_file(install.ksv, install.root / "quilm_sqlite_db" / "KSV_DTG_261213140509.DB");
        execSql(install.ksv, workRow(2, "new"));
        // The window is shown, so the context menu and modal dialogs can open over it.
        window->show();
        QCoreApplication::processEvents();
        window->setFolderText(utf16(install.root.string()));
    }
    std::string works() const {
        // group_concat joins the names with commas, so "old" alone means the work "new" is gone.
        return queryValue(install.ksv, "SELECT group_concat(WORK_NAME) FROM TBL_WORK_INFO");
    }
    InstallFolder install;
};

TEST(WindowRestore, FromTheMenuThroughTheListAndTheQuestionToTheMessage) {
    RestoreFixture f;
    // The list answers its first row and the question is answered yes.
    f.backups->answers = {0};
    f.boxes->answers = {true};
    // Another program holds the database a moment: the status line counts the wait down.
    Database other;
    other.open(f.install.ksv.string());
    // BEGIN IMMEDIATE takes the write lock and keeps it until COMMIT, so the restore has to wait
    // for it.
    other.execute("BEGIN IMMEDIATE;");

    QString menuText;
    openMenu(*f.window, [&](QMenu* menu) {
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* restore = menu->actions().front();
        menuText = restore->text();
        EXPECT_TRUE(restore->isEnabled());
        // Making the action current and pressing Return triggers it as a keyboard choice would.
        menu->setActiveAction(restore);
        pressKey(menu, Qt::Key_Return);
    });
    EXPECT_EQ(menuText, QStringLiteral("バックアップから戻す…"));
    // The restore runs on the worker: it is still going once the menu has closed.
    EXPECT_TRUE(f.window->isRunning());
    EXPECT_EQ(f.window->findChild<QPushButton*>(QStringLiteral("btnSearchStart"))->text(),
              QStringLiteral("中止"));

    QString waiting;
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        const QString line = f.window->findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
        // On the first status line that starts with 待機中 the text is kept and the lock released, so
        // the wait ends; the empty check makes the COMMIT run once.
        if (waiting.isEmpty() && line.startsWith(QStringLiteral("待機中"))) {
            waiting = line;
            other.execute("COMMIT;");
        }
    }));
    EXPECT_TRUE(
        waiting.startsWith(QStringLiteral("待機中（KSV_DTG.DBを他のプログラムが使用中）残り ")))
        << waiting.toStdString();

    ASSERT_EQ(f.backups->shown.size(), 1u);
    ASSERT_EQ(f.backups->shown[0].size(), 1u);
    EXPECT_EQ(f.backups->shown[0][0].time, u"2026/12/13 14:05:09");
    const std::vector<QString> boxes = f.boxes->messages();
    // Two plain boxes: the question, which askYesNo also records, then the completion message.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(
        boxes[0].startsWith(QStringLiteral("KSV_DTG.DBを次のバックアップの内容に戻します。")));
    EXPECT_TRUE(
        boxes[1].startsWith(QStringLiteral("バックアップから戻しました。\r\n"
                                           "戻したバックアップ：KSV_DTG_261213140509.DB")))
        << boxes[1].toStdString();
    EXPECT_EQ(f.works(), "old");
    // The status line is cleared when the run ends.
    EXPECT_EQ(f.window->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QString());
    EXPECT_EQ(f.window->findChild<QPushButton*>(QStringLiteral("btnSearchStart"))->text(),
              QStringLiteral("スタート"));
    f.window->hide();
}

TEST(WindowRestore, TheMenuItemIsDisabledDuringARun) {
    RestoreFixture f;
    Database other;
    other.open(f.install.ksv.string());
    // The run waits on the lock, so it is still going when the menu opens.
    other.execute("BEGIN IMMEDIATE;");  // the run waits for it
    f.window->findChild<QPushButton*>(QStringLiteral("btnSearchStart"))->click();
    ASSERT_TRUE(f.window->isRunning());
    bool enabled = true;
    openMenu(*f.window, [&](QMenu* menu) {
        enabled = menu->actions().front()->isEnabled();
        // Escape closes the menu without triggering the item.
        pressKey(menu, Qt::Key_Escape);
    });
    EXPECT_FALSE(enabled);
    // Releasing the lock lets the run finish.
    other.execute("COMMIT;");
    ASSERT_TRUE(waitForRun(*f.window, [] {}));
    // The backup list was never shown, so the disabled item did nothing.
    EXPECT_TRUE(f.backups->shown.empty());
    f.window->hide();
}

TEST(QtBackupDialog, ShowsTheRowsAndAnswersTheChosenOneOrNothing) {
    const std::vector<BackupRow> rows = sampleBackupRows(u"/srv/site");
    QWidget parent;
    QtBackupDialog service;

    QStringList headers;
    QStringList firstRow;
    QString title;
    // Checks the real dialog while it is modal, chooses the third row and clicks btnRestore, so
    // chooseBackup returns index 2.
    whenOpen([] { return QApplication::activeModalWidget(); },
             [&](QWidget* open) {
                 title = open->windowTitle();
                 auto* list = open->findChild<QTreeWidget*>(QStringLiteral("lstBackups"));
                 ASSERT_NE(list, nullptr);
                 EXPECT_EQ(list->topLevelItemCount(), static_cast<int>(rows.size()));
                 for (int column = 0; column < 3; ++column) {
                     headers << list->headerItem()->text(column);
                     firstRow << list->topLevelItem(0)->text(column);
                 }
                 // The first row is current when the dialog opens.
                 EXPECT_EQ(list->currentItem(), list->topLevelItem(0)) << "the newest is chosen";
                 list->setCurrentItem(list->topLevelItem(2));
                 open->findChild<QPushButton*>(QStringLiteral("btnRestore"))->click();
             });
    EXPECT_EQ(service.chooseBackup(&parent, rows), std::optional<std::size_t>(2));
    EXPECT_EQ(title, QStringLiteral("バックアップから戻す"));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("作成日時"), QStringLiteral("サイズ"),
                                    QStringLiteral("その統合で書き込んだデータ")}));
    EXPECT_EQ(firstRow,
              (QStringList{QStringLiteral("2026/12/13 14:05:09"), QStringLiteral("1.6 GB"),
                           QStringLiteral("作業 24件、位置情報 1,000,000行、合計 1,297,385行")}));

    // The second opening is cancelled, and chooseBackup then answers nothing.
    whenOpen(
        [] { return QApplication::activeModalWidget(); },
        [](QWidget* open) { open->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    EXPECT_EQ(service.chooseBackup(&parent, rows), std::nullopt);
}

}  // namespace
}  // namespace dtg::test
