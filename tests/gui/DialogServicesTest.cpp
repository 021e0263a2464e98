// The real Qt message box and folder dialog behind the window's services, the guard that keeps
// exceptions out of the event loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "GuiDoubles.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "gui/Dialogs.h"

namespace dtg::test {
namespace {

// Runs `act` on the first modal dialog of type T once it is open (it must finish the dialog);
// gives up, closing whatever is modal, after five seconds.
template <typename T>
void whenModalOpens(const std::function<void(T*)>& act) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal)) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(dialog);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal dialog of the expected type opened";
            if (modal != nullptr) {
                modal->close();
            }
        }
    });
    timer->start(10);
}

TEST(QtMessageBox, ShowsTitleTextAndOnlyAnOkButton) {
    struct Case {
        const char* name;
        bool error;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"message", false, QMessageBox::NoIcon},
        {"error", true, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::Question;
        int buttons = 0;
        bool okIsOnly = false;
        whenModalOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            okIsOnly = box->standardButtons() == QMessageBox::Ok;
            box->button(QMessageBox::Ok)->click();
        });
        QtMessageBoxService service;
        const QString shownTitle = QStringLiteral("quilm アラーム");
        const QString shownText = QStringLiteral("一行目\r\n二行目 <b>そのまま</b>");
        if (c.error) {
            service.showError(nullptr, shownTitle, shownText);
        } else {
            service.showMessage(nullptr, shownTitle, shownText);
        }
        EXPECT_EQ(title, shownTitle);
        EXPECT_EQ(text, QStringLiteral("一行目\n二行目 <b>そのまま</b>"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, 1);
        EXPECT_TRUE(okIsOnly);
    }
}

// The duplicate question: its three answers in this order, the first the default (Enter), and
// Escape the same as キャンセル.
TEST(QtMessageBox, TheDuplicateQuestionOffersThreeAnswersTheFirstTheDefault) {
    enum class Press { First, Second, Third, Enter, Escape };
    struct Case {
        const char* name;
        Press press;
        DuplicateAnswer answer;
    };
    const Case cases[] = {
        {"新しい作業だけ統合", Press::First, DuplicateAnswer::OnlyNew},
        {"すべて統合", Press::Second, DuplicateAnswer::All},
        {"キャンセル", Press::Third, DuplicateAnswer::Cancel},
        {"Enter: the default", Press::Enter, DuplicateAnswer::OnlyNew},
        {"Escape", Press::Escape, DuplicateAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QString text;
        QStringList buttons;
        bool firstIsDefault = false;
        whenModalOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            // As shown: from left to right.
            QList<QAbstractButton*> shown = box->buttons();
            std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton* button : shown) {
                buttons.push_back(button->text());
            }
            firstIsDefault = !shown.empty() && box->defaultButton() == shown.front();
            if (c.press == Press::Enter || c.press == Press::Escape) {
                QKeyEvent key(QEvent::KeyPress,
                              c.press == Press::Enter ? Qt::Key_Return : Qt::Key_Escape,
                              Qt::NoModifier);
                QApplication::sendEvent(box, &key);
            } else {
                shown.at(static_cast<qsizetype>(c.press))->click();
            }
        });
        const DuplicateAnswer answer = QtMessageBoxService().askDuplicates(
            nullptr, QStringLiteral("quilm アラーム"), QStringLiteral("一行目\r\n二行目"));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(title, QStringLiteral("quilm アラーム"));
        EXPECT_EQ(text, QStringLiteral("一行目\n二行目"));
        EXPECT_EQ(buttons,
                  (QStringList{QStringLiteral("新しい作業だけ統合"), QStringLiteral("すべて統合"),
                               QStringLiteral("キャンセル")}));
        EXPECT_TRUE(firstIsDefault);
    }
}

TEST(QtFolderDialog, AnswersTheChosenFolderOrNothingOnCancel) {
    TempDir temp;
    const std::filesystem::path start = temp.path() / "start";
    const std::filesystem::path chosen = temp.path() / "chosen folder";
    std::filesystem::create_directory(start);
    std::filesystem::create_directory(chosen);
    const QString startText = QString::fromStdString(start.string());
    const QString chosenText = QString::fromStdString(chosen.string());

    struct Case {
        const char* name;
        bool accept;
    };
    for (const Case& c : {Case{"chosen", true}, Case{"cancelled", false}}) {
        SCOPED_TRACE(c.name);
        QString name;
        QString openedAt;
        bool directoryMode = false;
        whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            name = dialog->objectName();
            openedAt = dialog->directory().absolutePath();
            directoryMode = dialog->fileMode() == QFileDialog::Directory &&
                            dialog->testOption(QFileDialog::ShowDirsOnly);
            if (c.accept) {
                dialog->selectFile(chosenText);
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the choice
            } else {
                dialog->reject();
            }
        });
        const std::optional<QString> answer =
            QtFolderDialogService().chooseFolder(nullptr, startText);
        EXPECT_EQ(name, QStringLiteral("dlgSelectFolder"));
        EXPECT_EQ(openedAt, startText);
        EXPECT_TRUE(directoryMode);
        if (c.accept) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, QDir::toNativeSeparators(chosenText));
        } else {
            EXPECT_FALSE(answer.has_value());
        }
    }
}

// Counts the activations a window receives.
class ActivationCounter : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::WindowActivate ? 1 : 0;
        return false;
    }
};

TEST(QtFolderDialog, PickSurvivesTheActivationThatFollowsTheDialog) {
    WindowFixture f(true);
    std::filesystem::create_directory(f.defaultFolder);
    const std::filesystem::path chosen = f.temp.path() / "chosen";
    std::filesystem::create_directory(chosen);
    const QString chosenText = QString::fromStdString(chosen.string());

    MainWindow& window = *f.window;
    window.show();
    window.activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (!window.isActiveWindow() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(window.isActiveWindow());
    // Showing activated the window, and the activation filled in the default folder.
    ASSERT_EQ(window.folderText(), utf16(f.defaultFolder.string()));
    ActivationCounter counter;
    window.installEventFilter(&counter);

    whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(chosenText);
        static_cast<QDialog*>(dialog)->accept();
    });
    window.findChild<QPushButton*>(QStringLiteral("btnKsvInstallFile"))->click();
    // A desktop gives the focus back to the window as the dialog goes; this platform does not,
    // so the test asks for it the way the window system would.
    window.activateWindow();
    clock.restart();
    while ((counter.count == 0 || clock.elapsed() < 100) && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    EXPECT_GE(counter.count, 1) << "the window was not activated again after the dialog";
    EXPECT_EQ(QString::fromStdU16String(window.folderText()), QDir::toNativeSeparators(chosenText));
    window.removeEventFilter(&counter);
    window.hide();
}

TEST(RunGuarded, ShowsAnEscapedExceptionAsAnError) {
    struct Case {
        const char* name;
        std::function<void()> handler;
        bool error;
        QString text;
    };
    const SqliteException database(1, "no such table: TBL_X", false);
    const Case cases[] = {
        {"returns normally", [] {}, false, {}},
        {"standard exception", [] { throw std::runtime_error("disk I/O error"); }, true,
         QStringLiteral("disk I/O error")},
        {"database exception", [&] { throw database; }, true,
         QString::fromUtf8(database.errorMessage())},
        {"anything else: empty text", [] { throw 42; }, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageBoxes boxes;
        EXPECT_NO_THROW(runGuarded(boxes, nullptr, c.handler));
        if (!c.error) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].error);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("quilm アラーム"));
        EXPECT_EQ(boxes.boxes[0].text, c.text);
    }
    EXPECT_TRUE(QString::fromUtf8(database.errorMessage()).contains("no such table"));
}

}  // namespace
}  // namespace dtg::test
