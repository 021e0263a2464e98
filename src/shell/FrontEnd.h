// What a front end (the Qt window, the Win32 window, the console program, a test) does for a
// run: it renders what the run controller hands it and answers its questions. It keeps no state
// of a run of its own; RunController owns that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/RunEvents.h"
#include "run/RunReport.h"
#include "shell/BackupList.h"

namespace dtg {

// The status line and the bar as they should look now.
struct ProgressLine {
    std::u16string text;      // the status line; empty clears it
    int32_t barMaximum = 1;   // ProgressBar1 runs from 0 to this (at least 1)
    int32_t barPosition = 0;  // 0 .. barMaximum

    bool operator==(const ProgressLine&) const = default;
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // A modal message box titled "quilm アラーム" with an OK button only; returns when the user
    // has closed it. Called on the run's thread.
    virtual void showMessage(const std::u16string& text) = 0;
    // The stop question ("データの統合を中止しますか？"): modal, with the same title and the
    // buttons はい and いいえ, いいえ the default; true for はい. Asked on the thread that pressed
    // Start or closed the window.
    virtual bool askStop(const std::u16string& text) = 0;
    // The duplicate question (the KSV database already has some of the works): modal, with the
    // same title and the buttons 「新しい作業だけ統合」 (the default), 「すべて統合」 and
    // 「キャンセル」 (also Escape and closing the box). Asked on the run's thread.
    virtual DuplicateAnswer askDuplicates(const std::u16string& text) = 0;
    // The question before a backup is put back: the same box as the stop question, on the front
    // end's own thread; true for はい. Default: asked as the stop question is.
    virtual bool askRestore(const std::u16string& text) { return askStop(text); }
    // The status line and the bar. Called from the run's threads and the controller's clock, one
    // call at a time; must not wait for the user.
    virtual void showProgress(const ProgressLine& line) = 0;
    // Every event of a run, in order, as the run publishes it (for a front end that renders
    // stages of its own, such as the console's lines). Must not wait. Default: nothing.
    virtual void runEvent(const RunEvent& event) { static_cast<void>(event); }
    // A run began (Start reads 中止, the folder button is disabled) or ended, after its last
    // message (Start reads スタート again). Called on the thread that pressed Start, or on the
    // run's thread; a window carries it out on its own thread before it returns.
    virtual void runningChanged(bool running) = 0;
    // The user closed the window during a run and agreed to stop it; the run has now ended:
    // close (RunController::closeRequested now answers true). Called like runningChanged.
    virtual void closeWindow() {}

    // The installation folder edit (edtKsvInstallPath) and the folder dialog (dlgSelectFolder):
    // called on the front end's own thread only.
    virtual std::u16string folderText() const = 0;
    virtual void setFolderText(const std::u16string& text) = 0;
    // The chosen folder's full path, or nothing when the user cancelled.
    virtual std::optional<std::u16string> selectFolder() = 0;
    // The list of backups to go back to (titled "バックアップから戻す", `rows` newest first): the
    // index of the row the user chose, or nothing when the user cancelled. Modal; called on the
    // front end's own thread. Default: nothing (a front end without the list).
    virtual std::optional<std::size_t> chooseBackup(const std::vector<BackupRow>& rows) {
        static_cast<void>(rows);
        return std::nullopt;
    }
};

}  // namespace dtg
