// Doubles of the window's modal services, and a window built on them with a settings file and
// a default folder inside a test's own temporary folder.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "gui/MainWindow.h"

// Failures print a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace dtg::test {

// Records every box in order; `onShow` runs while a box would be open.
class RecordingMessageBoxes : public MessageBoxService {
  public:
    struct Box {
        bool error;
        QString title;
        QString text;
    };
    void showMessage(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({false, title, text});
        if (onShow) {
            onShow();
        }
    }
    void showError(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({true, title, text});
    }
    // Records the question among the boxes; answers from `answers`, いいえ when empty.
    bool askYesNo(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({false, title, text});
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.erase(answers.begin());
        return yes;
    }
    // Records the duplicate question among the boxes; answers from `duplicateAnswers`,
    // キャンセル when empty.
    DuplicateAnswer askDuplicates(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({false, title, text});
        if (duplicateAnswers.empty()) {
            return DuplicateAnswer::Cancel;
        }
        const DuplicateAnswer answer = duplicateAnswers.front();
        duplicateAnswers.erase(duplicateAnswers.begin());
        return answer;
    }
    std::vector<bool> answers;
    std::vector<DuplicateAnswer> duplicateAnswers;
    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const Box& box : boxes) {
            if (!box.error) {
                texts.push_back(box.text);
            }
        }
        return texts;
    }
    std::vector<Box> boxes;
    std::function<void()> onShow;
};

// Answers from a queue (nothing queued: cancel); `onOpen` runs while the dialog would be open.
class QueuedFolderDialog : public FolderDialogService {
  public:
    std::optional<QString> chooseFolder(QWidget*, const QString& startFolder) override {
        startFolders.push_back(startFolder);
        if (onOpen) {
            onOpen();
        }
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<QString>> answers;
    std::vector<QString> startFolders;
    std::function<void()> onOpen;
};

// Answers from a queue (nothing queued: cancel) and keeps the rows it was shown.
class QueuedBackupDialog : public BackupDialogService {
  public:
    std::optional<std::size_t> chooseBackup(QWidget*, const std::vector<BackupRow>& rows) override {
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

// A window whose settings file is <temp>/dtg-integrate.INI (absent until written) and whose
// default folder is <temp>/default (absent until created). With `realFolderDialog` the window
// keeps its Qt folder dialog and `dialog` stays null.
struct WindowFixture {
    TempDir temp;
    std::filesystem::path settingsFile = temp.path() / "dtg-integrate.INI";
    std::filesystem::path defaultFolder = temp.path() / "default";
    RecordingMessageBoxes* boxes = nullptr;
    QueuedFolderDialog* dialog = nullptr;
    QueuedBackupDialog* backups = nullptr;
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(bool realFolderDialog = false) {
        FormEnvironment environment;
        environment.settingsPath = settingsFile.string();
        environment.defaultInstallFolder = utf16(defaultFolder.string());
        auto boxesOwned = std::make_unique<RecordingMessageBoxes>();
        auto dialogOwned = std::make_unique<QueuedFolderDialog>();
        auto backupsOwned = std::make_unique<QueuedBackupDialog>();
        boxes = boxesOwned.get();
        dialog = realFolderDialog ? nullptr : dialogOwned.get();
        backups = backupsOwned.get();
        window = std::make_unique<MainWindow>(std::move(environment), std::move(boxesOwned),
                                              realFolderDialog ? nullptr : std::move(dialogOwned),
                                              std::move(backupsOwned));
    }

    void writeSettings(const std::string& text) const {
        std::ofstream(settingsFile, std::ios::binary) << text;
    }
};

}  // namespace dtg::test
