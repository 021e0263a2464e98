// The window's modal services: the message box of every message and the folder chooser
// (dlgSelectFolder). The window reaches them through these interfaces only, so that tests can
// put doubles in their place that record what was shown and answer from a queue.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "run/RunReport.h"

#include "shell/BackupList.h"

class QDialog;
class QWidget;

namespace dtg {

class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    // A modal message box over `parent` titled `title`, with `text`, an OK button only and no
    // icon. Returns when the user has closed it.
    virtual void showMessage(QWidget* parent, const QString& title, const QString& text) = 0;
    // A modal box for an exception that escaped a handler or reached the entry point: the same
    // title and OK button, with an error icon.
    virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
    // A modal question with the buttons はい and いいえ, いいえ the default and the answer to
    // Escape; true for はい.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // A modal question with the buttons 「新しい作業だけ統合」 (the default), 「すべて統合」 and
    // 「キャンセル」, in that order; Escape and closing the box answer キャンセル.
    virtual DuplicateAnswer askDuplicates(QWidget* parent, const QString& title,
                                          const QString& text) = 0;
};

class FolderDialogService {
  public:
    virtual ~FolderDialogService() = default;
    // The modal folder chooser over `parent`, opened at `startFolder` (ignored when empty or
    // missing). Answers the chosen folder's full path in native separators, or nothing when the
    // user cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& startFolder) = 0;
};

class BackupDialogService {
  public:
    virtual ~BackupDialogService() = default;
    // The modal list of backups over `parent` ("バックアップから戻す"): `rows` newest first, with
    // the time, the size and what the run wrote. Answers the index of the chosen row, or nothing
    // when the user cancelled.
    virtual std::optional<std::size_t> chooseBackup(QWidget* parent,
                                                    const std::vector<BackupRow>& rows) = 0;
};

// QMessageBox. A CR LF pair in the text shows as one line break.
class QtMessageBoxService : public MessageBoxService {
  public:
    void showMessage(QWidget* parent, const QString& title, const QString& text) override;
    void showError(QWidget* parent, const QString& title, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    DuplicateAnswer askDuplicates(QWidget* parent, const QString& title,
                                  const QString& text) override;
};

// A QFileDialog in directory mode, named "dlgSelectFolder", created for each use.
class QtFolderDialogService : public FolderDialogService {
  public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& startFolder) override;
};

// The list of backups as a QDialog named "dlgRestore": the explanation, a list "lstBackups" of
// the rows (the first one chosen), and the buttons "btnRestore" (戻す) and "btnCancel"
// (キャンセル); a double click on a row chooses it. Made for each use.
class QtBackupDialog : public BackupDialogService {
  public:
    std::optional<std::size_t> chooseBackup(QWidget* parent,
                                            const std::vector<BackupRow>& rows) override;
};

// The dialog QtBackupDialog shows, not yet shown (also for the documentation's picture).
std::unique_ptr<QDialog> makeBackupDialog(QWidget* parent, const std::vector<BackupRow>& rows);

// The text of the exception being handled: what() of a standard exception, the message of a
// database exception, empty for anything else. Call only inside a catch block.
QString dialogTextOfCurrentException();

// Runs `handler`; an exception that leaves it is shown through `messages` as an error (titled
// "quilm アラーム") instead of travelling into the event loop.
void runGuarded(MessageBoxService& messages, QWidget* parent, const std::function<void()>& handler);

}  // namespace dtg
