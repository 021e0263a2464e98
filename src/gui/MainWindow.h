// MainWindow: the tool's one window, frmMain. It draws the form's controls and renders what the
// run controller (RunController, which owns every run's state and runs it on a worker thread)
// hands it: messages go to the message box, the progress to ProgressBar1, the status line to
// lblStatus, the folder text to edtKsvInstallPath, the folder choice to dlgSelectFolder.
//
// The window's activation, the folder button, Start, the window's menu (going back to a backup)
// and closing the window are passed to the controller. Every FrontEnd call from the run's thread is
// carried out on the window's thread: messages, questions and the running state wait there, the bar
// and the status line are posted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "gui/Dialogs.h"
#include "shell/FrontEnd.h"
#include "shell/RunController.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace dtg {

class MainWindow : public QWidget, public FrontEnd {
    Q_OBJECT

  public:
    // The client area as designed, in pixels, and the status line added under it.
    static constexpr int kClientWidth = 666;
    static constexpr int kDesignedClientHeight = 137;
    static constexpr int kStatusLineHeight = 18;
    static constexpr int kClientHeight = kDesignedClientHeight + kStatusLineHeight;

    // Null services mean the Qt message box, the Qt folder dialog and the Qt list of backups.
    explicit MainWindow(FormEnvironment environment,
                        std::unique_ptr<MessageBoxService> messages = nullptr,
                        std::unique_ptr<FolderDialogService> folders = nullptr,
                        std::unique_ptr<BackupDialogService> backups = nullptr,
                        QWidget* parent = nullptr);
    // A run still going is asked to stop and waited for.
    ~MainWindow() override;

    RunController& controller() { return core; }
    // True from the Start click until the run has ended and the window is idle again.
    bool isRunning() const { return core.running(); }

    // FrontEnd: callable from any thread; each call is carried out on the window's thread.
    void showMessage(const std::u16string& text) override;
    bool askStop(const std::u16string& text) override;
    DuplicateAnswer askDuplicates(const std::u16string& text) override;
    void showProgress(const ProgressLine& line) override;
    void runningChanged(bool running) override;
    void closeWindow() override;
    std::u16string folderText() const override;
    void setFolderText(const std::u16string& text) override;
    std::optional<std::u16string> selectFolder() override;
    std::optional<std::size_t> chooseBackup(const std::vector<BackupRow>& rows) override;

  protected:
    bool event(QEvent* e) override;
    // The window's menu (named "mnuWindow"): "バックアップから戻す…" ("actRestore"), disabled
    // during a run.
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void createControls();
    void layoutControls();
    void onActivated();
    void onFolderButton();
    void onStartButton();
    void onRestoreMenu();
    bool onWindowThread() const;

    std::unique_ptr<MessageBoxService> messages;
    std::unique_ptr<FolderDialogService> folders;
    std::unique_ptr<BackupDialogService> backups;

    QLabel* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtKsvInstallPath = nullptr;
    QPushButton* btnKsvInstallFile = nullptr;
    QPushButton* btnSearchStart = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus = nullptr;

    QPointer<QWidget> focusBeforeRun;

    // Last member: built after the controls' owner exists, destroyed (closing any connection)
    // before the window goes.
    RunController core;
};

}  // namespace dtg
