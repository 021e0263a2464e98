// The window's modal services: the message box of every message and the folder chooser
// (dlgSelectFolder). The window reaches them through these interfaces only, so that tests can
// put doubles in their place that record what was shown and answer from a queue.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/BackupList.h"
#include "win/Handles.h"

#include "run/RunReport.h"

namespace dtg::win {

class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    // A modal message box owned by `owner`, titled `title`, with `text`, an OK button only and
    // no icon. Returns when the user has closed it.
    virtual void showMessage(HWND owner, const std::u16string& title,
                             const std::u16string& text) = 0;
    // A modal box for an exception that escaped a handler or reached the entry point: the same
    // title and OK button, with an error icon.
    virtual void showError(HWND owner, const std::u16string& title, const std::u16string& text) = 0;
    // A modal question with the buttons はい and いいえ, いいえ the default; true for はい.
    virtual bool askYesNo(HWND owner, const std::u16string& title, const std::u16string& text) = 0;
    // A modal question with the buttons 「新しい作業だけ統合」 (kOnlyNewButton, the default),
    // 「すべて統合」 (kAllButton) and 「キャンセル」 (IDCANCEL), in that order; Escape and closing
    // the box answer キャンセル.
    virtual DuplicateAnswer askDuplicates(HWND owner, const std::u16string& title,
                                          const std::u16string& text) = 0;
};

// The buttons of the duplicate question, by identifier (the third is IDCANCEL).
inline constexpr int kOnlyNewButton = 1001;
inline constexpr int kAllButton = 1002;

class FolderDialogService {
  public:
    virtual ~FolderDialogService() = default;
    // The modal folder chooser owned by `owner`, opened at `startFolder` (ignored when empty or
    // not an existing folder). Answers the chosen folder's full path, or nothing when the user
    // cancelled.
    virtual std::optional<std::u16string> chooseFolder(HWND owner,
                                                       const std::u16string& startFolder) = 0;
};

class BackupDialogService {
  public:
    virtual ~BackupDialogService() = default;
    // The modal list of backups owned by `owner` ("バックアップから戻す"): `rows` newest first,
    // with the time, the size and what the run wrote. Answers the index of the chosen row, or
    // nothing when the user cancelled.
    virtual std::optional<std::size_t> chooseBackup(HWND owner,
                                                    const std::vector<BackupRow>& rows) = 0;
};

// The list of backups as a dialog (class "#32770") titled "バックアップから戻す": the
// explanation, a list view (identifier kBackupList) of the rows, the first one chosen, and the
// buttons 戻す (IDOK) and キャンセル (IDCANCEL); a double click on a row chooses it. Sized for
// the DPI of its owner's monitor and centred on the owner. Made for each use.
class Win32BackupDialog : public BackupDialogService {
  public:
    static constexpr int kBackupList = 301;

    std::optional<std::size_t> chooseBackup(HWND owner,
                                            const std::vector<BackupRow>& rows) override;
};

struct BackupDialogState;

// The same dialog, not modal, for the documentation's picture: shown with `rows` while the
// object lives; handle() is null when it could not be made.
class ShownBackupDialog {
  public:
    ShownBackupDialog(HWND owner, const std::vector<BackupRow>& rows);
    ~ShownBackupDialog();
    ShownBackupDialog(const ShownBackupDialog&) = delete;
    ShownBackupDialog& operator=(const ShownBackupDialog&) = delete;
    HWND handle() const { return window.get(); }

  private:
    std::unique_ptr<BackupDialogState> state;
    UniqueWindow window;  // goes before its state
};

// MessageBoxW; the duplicate question, whose buttons are not the system's, is a task dialog
// (common controls 6, as the program's manifest asks for). The texts' CR LF pairs are the box's
// line breaks.
class Win32MessageBoxes : public MessageBoxService {
  public:
    void showMessage(HWND owner, const std::u16string& title, const std::u16string& text) override;
    void showError(HWND owner, const std::u16string& title, const std::u16string& text) override;
    bool askYesNo(HWND owner, const std::u16string& title, const std::u16string& text) override;
    // A task dialog that cannot be shown answers キャンセル: nothing is integrated.
    DuplicateAnswer askDuplicates(HWND owner, const std::u16string& title,
                                  const std::u16string& text) override;
};

// IFileOpenDialog with FOS_PICKFOLDERS, made for each use. COM is initialised on the calling
// thread for the call when it is not yet. A dialog that cannot be made answers nothing, as a
// cancel does.
class Win32FolderDialog : public FolderDialogService {
  public:
    std::optional<std::u16string> chooseFolder(HWND owner,
                                               const std::u16string& startFolder) override;
};

// The text of the exception being handled, as the error box shows it. Call only inside a catch
// block. Never throws.
std::u16string dialogTextOfCurrentException() noexcept;

// Runs `handler`; an exception that leaves it is shown through `messages` as an error titled
// "quilm アラーム" instead of travelling into the message loop.
void runGuarded(MessageBoxService& messages, HWND owner, const std::function<void()>& handler);

// Texts between the core (UTF-16 in char16_t) and the Win32 calls (wchar_t, also UTF-16 here).
inline const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline std::u16string fromWide(const wchar_t* text) {
    return text == nullptr ? std::u16string()
                           : std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace dtg::win
