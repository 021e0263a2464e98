#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "TestSchema.h"
#include "db/Database.h"
#include "model/Text.h"

namespace dtg::test {

TempDir::TempDir() {
    // A name no other folder has: create_directory says whether it made the folder.
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("dtg-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            dir = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string schemaSql() {
    return kSchemaSql;
}

void execSql(const std::filesystem::path& file, const std::string& sql) {
    Database db;
    db.open(file.string());
    if (!sql.empty()) {
        db.execute(sql.c_str());
    }
    db.close();
}

// One transaction for the whole file: tests build many fixtures, and one commit each is far
// quicker than one per statement.
void createDatabase(const std::filesystem::path& file, const std::string& extraSql) {
    execSql(file, "BEGIN;\n" + schemaSql() + extraSql + "\nCOMMIT;");
}

InstallFolder makeInstallFolder(const std::filesystem::path& root, const std::string& dtgSql,
                                const std::string& ksvSql) {
    InstallFolder folder{root, root / "quilm_sqlite_db" / "QUILM_DTG.DB",
                         root / "quilm_sqlite_db" / "KSV_DTG.DB"};
    std::filesystem::create_directories(root / "quilm_sqlite_db");
    createDatabase(folder.dtg, dtgSql);
    createDatabase(folder.ksv, ksvSql);
    return folder;
}

Rows queryRows(const std::filesystem::path& file, const std::string& sql) {
    Database db;
    db.open(file.string());
    Rows rows;
    Statement query = db.prepare(sql);
    while (query.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < query.columnCount(); ++i) {
            const char* text = query.columnText(i);
            row.emplace_back(text != nullptr ? text : "<null>");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string queryValue(const std::filesystem::path& file, const std::string& sql) {
    const Rows rows = queryRows(file, sql);
    return rows.empty() || rows.front().empty() ? "<none>" : rows.front().front();
}

std::string utf8(const std::u16string& text) {
    return toUtf8(text);
}

std::u16string utf16(const std::string& text) {
    return fromUtf8(text);
}

std::string outcomeLines(const std::string& message) {
    const std::size_t rows = message.find("\r\n作業 ");
    return rows == std::string::npos ? message : message.substr(0, rows);
}

std::vector<std::string> outcomeLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages) {
        lines.push_back(outcomeLines(message));
    }
    return lines;
}

void RecordingView::record(Call call) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    if (onCall) {
        onCall(call);
    }
}

void RecordingView::showMessage(const std::u16string& text) {
    record({Kind::Message, text, 0});
}

void RecordingView::showProgress(const ProgressLine& line) {
    ProgressLine before;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        before = shown;
        shown = line;
    }
    if (line.barMaximum != before.barMaximum) {
        record({Kind::ProgressMax, {}, line.barMaximum});
    }
    if (line.barPosition != before.barPosition) {
        record({Kind::ProgressPosition, {}, line.barPosition});
    }
    if (line.text != before.text) {
        record({Kind::Status, line.text, 0});
    }
}

void RecordingView::runEvent(const RunEvent& event) {
    Call call{Kind::Event, {}, 0};
    call.event = event;
    record(std::move(call));
}

void RecordingView::runningChanged(bool running) {
    record({Kind::Running, {}, running ? 1 : 0});
}

bool RecordingView::askStop(const std::u16string& text) {
    return askYesNo(Question::Stop, text);
}

bool RecordingView::askRestore(const std::u16string& text) {
    return askYesNo(Question::Restore, text);
}

bool RecordingView::askYesNo(Question question, const std::u16string& text) {
    Call call{Kind::Question, text, 0};
    call.question = question;
    record(std::move(call));
    const std::lock_guard<std::mutex> lock(mutex);
    if (answers.empty()) {
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

DuplicateAnswer RecordingView::askDuplicates(const std::u16string& text) {
    Call call{Kind::Question, text, 0};
    call.question = Question::Duplicates;
    record(std::move(call));
    const std::lock_guard<std::mutex> lock(mutex);
    if (duplicateAnswers.empty()) {
        return DuplicateAnswer::Cancel;
    }
    const DuplicateAnswer answer = duplicateAnswers.front();
    duplicateAnswers.pop_front();
    return answer;
}

std::vector<RunEvent> RecordingView::events(RunEvent::Kind kind) const {
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<RunEvent> found;
    for (const Call& call : calls) {
        if (call.kind == Kind::Event && call.event.kind == kind) {
            found.push_back(call.event);
        }
    }
    return found;
}

std::vector<std::u16string> RecordingView::questions() const {
    std::vector<std::u16string> texts;
    for (const Call& call : calls) {
        if (call.kind == Kind::Question) {
            texts.push_back(call.text);
        }
    }
    return texts;
}

std::vector<std::u16string> RecordingView::statusTexts() const {
    std::vector<std::u16string> texts;
    for (const Call& call : calls) {
        if (call.kind == Kind::Status) {
            texts.push_back(call.text);
        }
    }
    return texts;
}

void RecordingView::setFolderText(const std::u16string& text) {
    folder = text;
    record({Kind::FolderText, text, 0});
}

std::optional<std::u16string> RecordingView::selectFolder() {
    if (folderAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

std::optional<std::size_t> RecordingView::chooseBackup(const std::vector<BackupRow>& rows) {
    std::u16string names;
    for (const BackupRow& row : rows) {
        names += (names.empty() ? u"" : u"\n") + row.name;
    }
    listedBackups = rows;
    record({Kind::Backups, names, 0});
    if (backupChoices.empty()) {
        return std::nullopt;
    }
    const std::optional<std::size_t> index = backupChoices.front();
    backupChoices.pop_front();
    return index;
}

std::vector<std::u16string> RecordingView::messages() const {
    std::vector<std::u16string> out;
    for (const Call& c : calls) {
        if (c.kind == Kind::Message) {
            out.push_back(c.text);
        }
    }
    return out;
}

std::vector<std::string> RecordingView::messagesUtf8() const {
    std::vector<std::string> out;
    for (const auto& m : messages()) {
        out.push_back(toUtf8(m));
    }
    return out;
}

std::vector<int32_t> RecordingView::progressPositions() const {
    std::vector<int32_t> out;
    for (const Call& c : calls) {
        if (c.kind == Kind::ProgressPosition) {
            out.push_back(c.value);
        }
    }
    return out;
}

std::vector<int32_t> RecordingView::progressMaxima() const {
    std::vector<int32_t> out;
    for (const Call& c : calls) {
        if (c.kind == Kind::ProgressMax) {
            out.push_back(c.value);
        }
    }
    return out;
}

}  // namespace dtg::test
