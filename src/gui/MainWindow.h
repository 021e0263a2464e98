// MainWindow: the tool's one window, frmMain. It draws the form's controls, owns the core form
// (MainForm) and serves it as its FormView: messages go to the message box, the progress to
// ProgressBar1, the folder text to edtKsvInstallPath, the folder choice to dlgSelectFolder.
//
// Handlers: every activation of the window runs FormActivate, the folder button runs
// btnKsvInstallFileClick, the Start button runs btnSearchStartClick. While a handler runs, no
// other starts: activations are ignored, both buttons are disabled and the window does not
// close. The activation that follows the folder dialog's return (the first one within the grace
// time) is ignored as well, so that the folder just picked stays in the edit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QWidget>

#include "gui/Dialogs.h"
#include "run/FormView.h"
#include "shell/MainForm.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dtg {

class MainWindow : public QWidget, public FormView {
    Q_OBJECT

  public:
    // The client area as designed, in pixels.
    static constexpr int kClientWidth = 666;
    static constexpr int kClientHeight = 137;
    // How long after the folder dialog returns its activation is expected.
    static constexpr std::chrono::milliseconds kDialogReturnGrace{2000};

    // Null services mean the Qt message box and the Qt folder dialog.
    explicit MainWindow(FormEnvironment environment,
                        std::unique_ptr<MessageBoxService> messages = nullptr,
                        std::unique_ptr<FolderDialogService> folders = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    MainForm& form() { return core; }
    void setDialogReturnGrace(std::chrono::milliseconds grace) { dialogGrace = grace; }

    // FormView
    void showMessage(const std::u16string& text) override;
    void setProgressMax(int32_t maximum) override;
    void setProgressPosition(int32_t position) override;
    void setStatusText(const std::u16string& text) override;
    bool askYesNo(const std::u16string& text) override;
    std::u16string folderText() const override;
    void setFolderText(const std::u16string& text) override;
    std::optional<std::u16string> selectFolder() override;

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
    // Runs one handler of the form: marks the window busy (buttons disabled when `lockButtons`),
    // shows an escaping exception, then restores the window.
    void runHandler(bool lockButtons, void (*handler)(MainForm&));
    void keepResponsive();

    std::unique_ptr<MessageBoxService> messages;
    std::unique_ptr<FolderDialogService> folders;

    QLabel* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtKsvInstallPath = nullptr;
    QPushButton* btnKsvInstallFile = nullptr;
    QPushButton* btnSearchStart = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    bool busy = false;
    bool skipActivation = false;
    QElapsedTimer dialogReturned;
    std::chrono::milliseconds dialogGrace = kDialogReturnGrace;
    QElapsedTimer lastRepaint;

    // Last member: built after the controls' owner exists, destroyed (closing any connection)
    // before the window goes.
    MainForm core;
};

}  // namespace dtg
