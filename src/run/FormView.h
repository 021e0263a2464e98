// The window services that the core uses: modal message boxes and one question, the progress
// indicator, the status line and the folder text. The Qt window, the console program and the
// tests each implement it; the core never knows which front end it serves.
//
// A run may call these from a thread other than the one that made the view (the window runs
// Start on a worker thread); an implementation that owns widgets must hand each call to its own
// thread and, for showMessage and askYesNo, wait for the user's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dtg {

class FormView {
  public:
    virtual ~FormView() = default;

    // A modal message box titled "quilm アラーム" with an OK button only and no icon; returns
    // when the user has closed it.
    virtual void showMessage(const std::u16string& text) = 0;
    // A modal question with the same title and the buttons はい and いいえ, いいえ the default;
    // true when the user answered はい.
    virtual bool askYesNo(const std::u16string& text) = 0;
    // The progress indicator (ProgressBar1); its minimum is 0.
    virtual void setProgressMax(int32_t maximum) = 0;
    virtual void setProgressPosition(int32_t position) = 0;
    // The status line under the bar: what the run is doing ("バックアップ作成中", "グループ
    // (1/10)　1,234 / 5,000 行　経過 0:03", "待機中（KSV_DTG.DBを他のプログラムが使用中）");
    // the empty text clears it. Sent at most about ten times a second.
    virtual void setStatusText(const std::u16string& text) = 0;
    // The text of the installation folder edit (edtKsvInstallPath).
    virtual std::u16string folderText() const = 0;
    virtual void setFolderText(const std::u16string& text) = 0;
    // The folder selection dialog (dlgSelectFolder): the chosen folder's full path, or nothing
    // when the user cancelled.
    virtual std::optional<std::u16string> selectFolder() = 0;
};

}  // namespace dtg
