// Test helpers: a fresh temporary folder per test, fixture databases built from the schema file
// with a few rows of SQL, reading rows back, and a front end that records every call in order.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <mutex>

#include "run/RunEvents.h"
#include "run/RunReport.h"
#include "shell/FrontEnd.h"

namespace dtg::test {

// A new empty folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::string str() const { return dir.string(); }

  private:
    std::filesystem::path dir;
};

// The bytes of `file` ("" when it cannot be read).
std::string fileBytes(const std::filesystem::path& file);
// The names of the entries of `folder`, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder);

// Writes `content` to `file` as it stands (binary), replacing what was there.
void writeFile(const std::filesystem::path& file, const std::string& content);

// The text of the schema file (the ten tables).
std::string schemaSql();

// Runs SQL on a database file, creating it if needed. Throws SqliteException on failure.
void execSql(const std::filesystem::path& file, const std::string& sql);

// Creates a database file with the ten tables, then runs `extraSql` (rows, changes).
void createDatabase(const std::filesystem::path& file, const std::string& extraSql = "");

// An installation folder under `root`: root/quilm_sqlite_db/QUILM_DTG.DB and KSV_DTG.DB, each
// built from the schema plus its SQL. Returns root.
struct InstallFolder {
    std::filesystem::path root;
    std::filesystem::path dtg;
    std::filesystem::path ksv;
};
InstallFolder makeInstallFolder(const std::filesystem::path& root, const std::string& dtgSql = "",
                                const std::string& ksvSql = "");

// Every row of a SELECT, each column as text; SQL NULL reads as "<null>".
using Rows = std::vector<std::vector<std::string>>;
Rows queryRows(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row, or "<none>" when the result is empty.
std::string queryValue(const std::filesystem::path& file, const std::string& sql);

std::string utf8(const std::u16string& text);
std::u16string utf16(const std::string& text);

// A message without the lines that close a completed run ("作業 N件、位置情報
// M行を書き込みました。" and what follows: the total, the backup and the run log), which vary from
// run to run.
std::string outcomeLines(const std::string& message);
std::vector<std::string> outcomeLines(const std::vector<std::string>& messages);

// The questions a run asks, as a recording names them.
enum class Question { Stop, Duplicates, Restore };

// A front end that records every call, in order, and answers the questions and the folder
// dialog from queues. Safe from the run's threads; read `calls` once the run has ended.
class RecordingView : public FrontEnd {
  public:
    enum class Kind {
        Message,
        ProgressMax,       // the bar's maximum changed
        ProgressPosition,  // the bar's position changed
        FolderText,
        Status,  // the status line's text changed
        Question,
        Event,    // a run event: `event`
        Running,  // runningChanged: `value` 1 or 0
        Backups,  // the list of backups: the rows' file names, one per line
    };
    struct Call {
        Kind kind;
        std::u16string text;                       // Message, FolderText, Status, Question
        int32_t value = 0;                         // ProgressMax, ProgressPosition, Running
        RunEvent event{};                          // Event
        std::optional<test::Question> question{};  // Question
    };

    void showMessage(const std::u16string& text) override;
    // Record the question; answer from their queues: いいえ, and キャンセル, when nothing is
    // queued.
    bool askStop(const std::u16string& text) override;
    DuplicateAnswer askDuplicates(const std::u16string& text) override;
    bool askRestore(const std::u16string& text) override;
    void showProgress(const ProgressLine& line) override;
    void runEvent(const RunEvent& event) override;
    void runningChanged(bool running) override;
    void closeWindow() override { ++closeWindowCalls; }
    // The next answer to the stop question.
    void queueAnswer(bool yes) { answers.push_back(yes); }
    // The next answer to the duplicate question.
    void queueAnswer(DuplicateAnswer answer) { duplicateAnswers.push_back(answer); }
    std::vector<std::u16string> questions() const;
    std::u16string folderText() const override { return folder; }
    void setFolderText(const std::u16string& text) override;
    std::optional<std::u16string> selectFolder() override;
    // Records the list; answers from the queue, cancel when nothing is queued.
    std::optional<std::size_t> chooseBackup(const std::vector<BackupRow>& rows) override;
    void queueBackupChoice(std::optional<std::size_t> index) { backupChoices.push_back(index); }
    // The rows of the last list shown.
    std::vector<BackupRow> listedBackups;

    // Sets the folder text without recording a call (the state before the test acts).
    void presetFolder(const std::u16string& text) { folder = text; }
    // The next selectFolder answers this; nothing queued means cancel.
    void queueFolderAnswer(std::optional<std::u16string> answer) {
        folderAnswers.push_back(std::move(answer));
    }

    std::vector<Call> calls;
    // Called after each call is recorded (on the thread that made the call): lets a test act at
    // a chosen moment of a run. The question's answer is taken after it returns.
    std::function<void(const Call&)> onCall;
    int closeWindowCalls = 0;
    std::vector<std::u16string> messages() const;
    std::vector<std::string> messagesUtf8() const;
    std::vector<int32_t> progressPositions() const;
    std::vector<int32_t> progressMaxima() const;
    std::vector<std::u16string> statusTexts() const;
    // The events of one kind, in order.
    std::vector<RunEvent> events(RunEvent::Kind kind) const;

  private:
    void record(Call call);
    // A yes/no question recorded as `question`, answered from `answers` (いいえ when none is left).
    bool askYesNo(Question question, const std::u16string& text);

    mutable std::mutex mutex;
    std::u16string folder;
    ProgressLine shown;
    std::deque<std::optional<std::u16string>> folderAnswers;
    std::deque<bool> answers;
    std::deque<DuplicateAnswer> duplicateAnswers;
    std::deque<std::optional<std::size_t>> backupChoices;
};

// Hands a run's events to a recording view, for tests that drive a part of a run alone.
class EventsTo : public RunEvents {
  public:
    explicit EventsTo(RecordingView& view_) : view(view_) {}
    void onRunEvent(const RunEvent& event) noexcept override { view.runEvent(event); }

  private:
    RecordingView& view;
};

// Runs Start once on the installation folder `root`, exactly as the Start button does, with a
// fresh form: no settings file (so no guard), the folder text set to `root`, messages and progress
// recorded by `view`, and the backup stamp taken from `clock` (the system clock when null).
// Returns what the run reported.
RunReport runStart(const std::filesystem::path& root, RecordingView& view,
                   std::function<std::tm()> clock = {});

}  // namespace dtg::test
