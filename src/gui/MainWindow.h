// MainWindow: the tool's one window, frmMain. It draws the form's controls, owns the core form
// (MainForm) and serves it as its FormView: messages go to the message box, the progress to
// ProgressBar1, what the run is doing to the status line lblStatus, the folder text to
// edtKsvInstallPath, the folder choice to dlgSelectFolder.
//
// Handlers: every activation of the window runs FormActivate, the folder button runs
// btnKsvInstallFileClick; both run on the window's thread. The Start button runs
// btnSearchStartClick on a worker thread, so that the window keeps drawing and answering while
// the run goes on; every FormView call the run makes is handed to the window's thread (messages
// and questions wait there for the user's answer). During a run the Start button reads 中止 and
// asks whether to stop; the folder button is disabled, activations are ignored, and closing the
// window asks the same question and closes once the stopped run has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "gui/Dialogs.h"
#include "run/FormView.h"
#include "shell/MainForm.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace dtg {

class MainWindow : public QWidget, public FormView {
    Q_OBJECT

  public:
    // The client area as designed, in pixels, and the status line added under it.
    static constexpr int kClientWidth = 666;
    static constexpr int kDesignedClientHeight = 137;
    static constexpr int kStatusLineHeight = 18;
    static constexpr int kClientHeight = kDesignedClientHeight + kStatusLineHeight;

    // Null services mean the Qt message box and the Qt folder dialog.
    explicit MainWindow(FormEnvironment environment,
                        std::unique_ptr<MessageBoxService> messages = nullptr,
                        std::unique_ptr<FolderDialogService> folders = nullptr,
                        QWidget* parent = nullptr);
    // A run still going is asked to stop and waited for.
    ~MainWindow() override;

    MainForm& form() { return core; }
    // True from the Start click until the run's worker has ended and the window is idle again.
    bool isRunning() const { return running; }

    // FormView: callable from any thread; each call is carried out on the window's thread.
    void showMessage(const std::u16string& text) override;
    void setProgressMax(int32_t maximum) override;
    void setProgressPosition(int32_t position) override;
    void setStatusText(const std::u16string& text) override;
    bool askYesNo(const std::u16string& text) override;
    std::u16string folderText() const override;
    void setFolderText(const std::u16string& text) override;
    std::optional<std::u16string> selectFolder() override;

  signals:
    // Emitted on the window's thread once a run has ended and the window is idle again.
    void runFinished();

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void createControls();
    void layoutControls();
    void onActivated();
    void onFolderButton();
    void onStartButton();
    void startRun();
    void onRunEnded();
    // Asks whether to stop the run; on はい asks the core to stop. True for はい.
    bool confirmStop();
    // Runs one handler of the form on the window's thread, showing an escaping exception.
    void runHandler(void (*handler)(MainForm&));
    bool onWindowThread() const;

    std::unique_ptr<MessageBoxService> messages;
    std::unique_ptr<FolderDialogService> folders;

    QLabel* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtKsvInstallPath = nullptr;
    QPushButton* btnKsvInstallFile = nullptr;
    QPushButton* btnSearchStart = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus = nullptr;

    bool busy = false;            // a handler runs on the window's thread
    bool running = false;         // a Start runs on the worker
    bool askingStop = false;      // the stop question is open
    bool closeAfterRun = false;   // the user closed the window and agreed to stop
    std::atomic<bool> tearingDown{false};  // the window is going: the run's calls show nothing
    QThread* worker = nullptr;
    QString workerError;          // the text of an exception that left the run
    QPointer<QWidget> focusBeforeRun;

    // Last member: built after the controls' owner exists, destroyed (closing any connection)
    // before the window goes.
    MainForm core;
};

}  // namespace dtg
