// Doubles of the Win32 window's modal services, a window built on them with a settings file and a
// default folder inside a test's own temporary folder, and the few moves a test makes on the real
// window: reading a control, clicking it, activating the window, letting its thread work.
#pragma once

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/Dialogs.h"
#include "win/Layout.h"
#include "win/MainWindow.h"

namespace dtg::win::test {

// A failing case of a table of cases is printed by its name.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

using dtg::test::TempDir;
using dtg::test::utf16;
using dtg::test::utf8;

// Records every box in order; `onShow` runs while a box would be open.
class RecordingMessageBoxes : public MessageBoxService {
  public:
    struct Box {
        bool error;
        HWND owner;
        std::u16string title;
        std::u16string text;
    };
    void showMessage(HWND owner, const std::u16string& title, const std::u16string& text) override {
        boxes.push_back({false, owner, title, text});
        if (onShow) {
            onShow();
        }
    }
    void showError(HWND owner, const std::u16string& title, const std::u16string& text) override {
        boxes.push_back({true, owner, title, text});
    }
    // Records the question among the boxes; `onAsk` runs while it would be open (`asking` is
    // then true); answers from `answers`, いいえ when empty.
    bool askYesNo(HWND owner, const std::u16string& title, const std::u16string& text) override {
        boxes.push_back({false, owner, title, text});
        if (onAsk) {
            asking = true;
            onAsk();
            asking = false;
        }
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    // Records the duplicate question among the boxes, like askYesNo; answers from
    // `duplicateAnswers`, キャンセル when empty.
    DuplicateAnswer askDuplicates(HWND owner, const std::u16string& title,
                                  const std::u16string& text) override {
        boxes.push_back({false, owner, title, text});
        if (onAsk) {
            asking = true;
            onAsk();
            asking = false;
        }
        if (duplicateAnswers.empty()) {
            return DuplicateAnswer::Cancel;
        }
        const DuplicateAnswer answer = duplicateAnswers.front();
        duplicateAnswers.pop_front();
        return answer;
    }
    // The texts of the boxes that were not errors, in order.
    std::vector<std::u16string> messages() const {
        std::vector<std::u16string> texts;
        for (const Box& box : boxes) {
            if (!box.error) {
                texts.push_back(box.text);
            }
        }
        return texts;
    }

    std::deque<bool> answers;
    std::deque<DuplicateAnswer> duplicateAnswers;
    std::vector<Box> boxes;
    std::function<void()> onShow;
    std::function<void()> onAsk;
    bool asking = false;
};

// Answers from a queue (nothing queued: cancel); `onOpen` runs while the dialog would be open.
class QueuedFolderDialog : public FolderDialogService {
  public:
    std::optional<std::u16string> chooseFolder(HWND, const std::u16string& startFolder) override {
        startFolders.push_back(startFolder);
        if (onOpen) {
            onOpen();
        }
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::u16string> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<std::u16string>> answers;
    std::vector<std::u16string> startFolders;
    std::function<void()> onOpen;
};

// Answers from a queue (nothing queued: cancel) and keeps the rows it was shown.
class QueuedBackupDialog : public BackupDialogService {
  public:
    std::optional<std::size_t> chooseBackup(HWND, const std::vector<BackupRow>& rows) override {
        shown.push_back(rows);
        if (answers.empty()) {
            return std::nullopt;
        }
        const std::optional<std::size_t> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<std::size_t>> answers;
    std::vector<std::vector<BackupRow>> shown;
};

// A window whose settings file is <temp>\dtg-integrate.INI (absent until written) and whose
// default folder is <temp>\default (absent until created). The window is shown (and so
// activated) unless `shown` is false, as the user meets it: a click on a hidden window would
// activate it first. With `realFolderDialog` the window keeps the system's folder dialog and
// `dialog` stays null.
struct WindowFixture {
    TempDir temp;
    std::filesystem::path settingsFile = temp.path() / "dtg-integrate.INI";
    std::filesystem::path defaultFolder = temp.path() / "default";
    RecordingMessageBoxes* boxes = nullptr;
    QueuedFolderDialog* dialog = nullptr;
    QueuedBackupDialog* backups = nullptr;
    std::unique_ptr<MainWindow> window;

    struct Options {
        bool shown = true;
        bool realFolderDialog = false;
    };
    WindowFixture() : WindowFixture(Options{}) {}
    explicit WindowFixture(Options options);
    // Writes the settings file in UTF-16 with a byte-order mark, as Windows reads it whatever
    // the text holds.
    void writeSettings(const std::u16string& text) const;
    HWND hwnd() const { return window->handle(); }
    // Shows the window (which activates it) and lets it draw.
    void show() const;
};

// A control of the window by its identifier (Panel5's controls are looked up in Panel5).
HWND control(const MainWindow& window, int id);
// The text of a window or control.
std::u16string textOf(HWND hwnd);
// The place of a control in its parent's client area.
Rect placeOf(HWND hwnd);
// The size of the window's client area.
Size clientSize(HWND hwnd);
// The outer size a window needs for a client area of `client`.
Size outerSizeFor(HWND hwnd, Size client);

// Clicks a button as the mouse does (a disabled one ignores it).
void click(HWND button);
// Activates the window as the system does when the user comes back to it.
void activate(const MainWindow& window);
// Handles what is waiting for the calling thread's windows.
void processEvents();
// Lets the window's thread work until `done` (false after `timeoutMs`); `each` runs between two
// rounds of messages.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000,
               const std::function<void()>& each = {});
// Lets the window's thread work until the run has ended (false after a minute).
bool waitForRun(const MainWindow& window, const std::function<void()>& each = {});

// The colour of one pixel of a shown control, as drawn on the screen.
COLORREF pixelOf(HWND control, int x, int y);
// Every pixel of a shown control's client area as drawn, row by row.
std::vector<COLORREF> pixelsOf(HWND control);
// True when some pixel of the control's client area satisfies `test`.
bool anyPixel(HWND control, const std::function<bool(COLORREF)>& test);

}  // namespace dtg::win::test
