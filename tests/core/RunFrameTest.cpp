// The run frame: folder and file checks with their messages, opening, closing and completion.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "shell/RunController.h"
#include "shell/UniqueFile.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;

namespace fs = std::filesystem;

// The separator of this platform's paths, which the program puts between a folder and its parts.
const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

TEST(RunFrameTest, RefusalsShowTheirMessageAndOpenNothing) {
    // Each case builds its own folder state in the case's temporary directory through prepare,
    // which returns the text placed in the folder box. The expected messages are templates whose
    // placeholders expand is filled in against that directory.
    struct Case {
        const char* name;
        std::function<std::u16string(const fs::path&)> prepare;  // returns the folder text
        std::vector<std::string> messages;
        RunOutcome outcome;
    };
    // Every case here ends Refused. The cases cover blank folder text, a folder without
    // quilm_sqlite_db, the database folder picked itself, each database file missing, and a
    // directory standing where the DTG file should be.
    const Case cases[] = {
        {"empty folder text",
         [](const fs::path&) { return std::u16string(); },
         {"指定されたフォルダが間違っています。\r\n設定ファイルにはフォルダの指定がありません。\r\n"
          "インストールされたフォルダを再選択してください。"},
         RunOutcome::Refused},
        {"spaces only",
         [](const fs::path&) { return std::u16string(u"   \t "); },
         {"指定されたフォルダが間違っています。\r\n設定ファイルにはフォルダの指定がありません。\r\n"
          "インストールされたフォルダを再選択してください。"},
         RunOutcome::Refused},
        {"no quilm_sqlite_db folder",
         [](const fs::path& root) { return utf16(root.string()); },
         {"QUILM_DTG.DBは存在しません。\r\n{dtg}\r\n{pick}"},
         RunOutcome::Refused},
        {"the database folder itself picked",
         [](const fs::path& root) {
             // The install folder is complete, so the refusal can only come from the path being
             // one level too deep. The program appends quilm_sqlite_db to the picked text again,
             // which is why the expected path holds that folder twice.
             test::makeInstallFolder(root);
             // The text already ends in a separator and the program adds its own after it, so the
             // expected path shows {/}{/} at that point.
             return utf16((root / "quilm_sqlite_db").string() + kSeparator);
         },
         {"QUILM_DTG.DBは存在しません。\r\n"
          "{root}{/}quilm_sqlite_db{/}{/}quilm_sqlite_db{/}QUILM_DTG.DB\r\n"
          "quilm_sqlite_db ではなく、その一つ上のフォルダを選択してください。"},
         RunOutcome::Refused},
        {"DTG file missing",
         [](const fs::path& root) {
             // Only the KSV file exists, so the DTG check fails and its message names the DTG
             // path.
             fs::create_directories(root / "quilm_sqlite_db");
             test::createDatabase(root / "quilm_sqlite_db" / "KSV_DTG.DB");
             return utf16(root.string());
         },
         {"QUILM_DTG.DBは存在しません。\r\n{dtg}\r\n{pick}"},
         RunOutcome::Refused},
        {"KSV file missing",
         [](const fs::path& root) {
             // This is the mirror of the previous case: only the DTG file exists, so the message
             // names the KSV path instead.
             fs::create_directories(root / "quilm_sqlite_db");
             test::createDatabase(root / "quilm_sqlite_db" / "QUILM_DTG.DB");
             return utf16(root.string());
         },
         {"KSV_DTG.DBは存在しません。\r\n{ksv}\r\n{pick}"},
         RunOutcome::Refused},
        {"DTG path is a directory",
         [](const fs::path& root) {
             // A directory carrying the DTG file's name gets the same message as no file at all.
             fs::create_directories(root / "quilm_sqlite_db" / "QUILM_DTG.DB");
             test::createDatabase(root / "quilm_sqlite_db" / "KSV_DTG.DB");
             return utf16(root.string());
         },
         {"QUILM_DTG.DBは存在しません。\r\n{dtg}\r\n{pick}"},
         RunOutcome::Refused},
    };
    // The messages name the path that was looked at.
    const auto expand = [](std::string text, const fs::path& root) {
        // The placeholders are replaced in this order. None of the values contains another
        // placeholder's name, so the order does not change the result.
        const std::pair<std::string, std::string> names[] = {
            {"{dtg}", (root / "quilm_sqlite_db" / "QUILM_DTG.DB").string()},
            {"{ksv}", (root / "quilm_sqlite_db" / "KSV_DTG.DB").string()},
            {"{root}", root.string()},
            {"{/}", kSeparator},
            {"{pick}", "quilm_sqlite_db を含むフォルダを選択してください。"},
        };
        for (const auto& [name, value] : names) {
            // The next search starts after the inserted value, so a value that contains the
            // placeholder's own name is not expanded again and the loop cannot run forever. For
            // example, "{/}" at index 10 replaced by "/" resumes the search at index 11.
            for (std::size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + value.size())) {
                text.replace(at, name.size(), value);
            }
        }
        return text;
    };
    // Each case gets a fresh directory, view and controller, so no state or file from one case
    // reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingView view;
        RunController form(view, FormEnvironment{});
        // prepare runs here, writing into this case's directory, and its text is preset as if the
        // user had typed it before pressing start.
        view.presetFolder(c.prepare(dir.path()));
        // The messages and lastReport are read straight after this call, so the test relies on
        // startClicked finishing its checks before it returns.
        form.startClicked();
        std::vector<std::string> expected;
        // Temporary paths differ on every run, so the expected texts are expanded against this
        // case's directory.
        for (const std::string& message : c.messages) {
            expected.push_back(expand(message, dir.path()));
        }
        // The whole vector is compared, so a case fails if any message besides the expected ones
        // is shown.
        EXPECT_EQ(view.messagesUtf8(), expected);
        EXPECT_EQ(form.lastReport().outcome, c.outcome);
    }
}

TEST(RunFrameTest, TwoDatabasesCompleteAndAreClosedAgain) {
    TempDir dir;
    // Both databases are written here, so the only thing under test is how the padded folder text
    // is read.
    test::makeInstallFolder(dir.path());
    RecordingView view;
    RunController form(view, FormEnvironment{});
    // Surrounding spaces and a trailing tab are trimmed away.
    view.presetFolder(u"  " + utf16(dir.str()) + u"\t");
    form.startClicked();
    EXPECT_EQ(test::outcomeLines(view.messagesUtf8()),
              std::vector<std::string>{"データの統合が完了しました。"});
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::Completed);
}

TEST(RunFrameTest, ATrailingSeparatorDoublesItAndStillFindsTheFiles) {
    TempDir dir;
    test::makeInstallFolder(dir.path());
    RecordingView view;
    RunController form(view, FormEnvironment{});
    // "/" is a separator on every platform std::filesystem supports. The program joins its own
    // separator after it, and the doubled separator still resolves to the same files.
    view.presetFolder(utf16(dir.str()) + u"/");
    form.startClicked();
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::Completed);
}

#ifdef _WIN32
TEST(RunFrameTest, DtgDatabaseThatCannotOpenShowsOnlyItsOwnMessage) {
    // Another program holds the DTG file open and lets nobody else read it: SQLite cannot open
    // it, while the KSV file is backed up and opened.
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path());
    // A share mode of 0 refuses every other open of the file while this handle is held, so
    // SQLite's open of the DTG file fails.
    const HANDLE held = ::CreateFileW(folder.dtg.wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is kept in heldFile for the rest of the test, so the lock lasts through
    // startClicked.
    const UniqueFile heldFile(held);

    RecordingView view;
    RunController form(view, FormEnvironment{});
    view.presetFolder(utf16(dir.str()));
    form.startClicked();
    // The expected vector holds a single message, so the KSV file, which opens normally, adds
    // nothing to what is shown.
    EXPECT_EQ(view.messagesUtf8(),
              std::vector<std::string>{"QUILM_DTG.DBを開けませんでした。\r\n"
                                       "エラー：unable to open database file\r\n"
                                       "QUILM_DTG.DBを読む権限がありません。\r\n"
                                       "管理者に読み取りの権限を依頼してください。"});
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::OpenFailed);
}
#else
TEST(RunFrameTest, DtgDatabaseThatCannotOpenShowsOnlyItsOwnMessage) {
    // SQLite opens no file whose path needs more than 504 bytes. The DTG path is two bytes
    // longer than the KSV path, so a folder that puts the KSV path at exactly 504 bytes lets
    // the KSV file be backed up and opened while the DTG file cannot be opened.
    TempDir dir;
    const std::string ksvSuffix = "/quilm_sqlite_db/KSV_DTG.DB";
    fs::path root = dir.path();
    // Each step adds a 40-character folder plus its separator, 41 in all. The loop stops once
    // another step could push the KSV path to 504 or beyond.
    while (root.string().size() + 41 + ksvSuffix.size() < 504) {
        root /= std::string(40, 'd');
    }
    // The rest is filled with one folder of 'e's, whose length leaves room for its separator. For
    // example, a root of 471 characters gives 504 - 27 - 471 - 1 = 5 'e's, so the root grows to
    // 477 and 477 + 27 = 504.
    root /= std::string(504 - ksvSuffix.size() - root.string().size() - 1, 'e');
    // This stops the test if the arithmetic did not land on exactly 504, for instance because the
    // temporary directory was already too long.
    ASSERT_EQ(root.string().size() + ksvSuffix.size(), 504u);
    fs::create_directories(root / "quilm_sqlite_db");
    // The KSV file must be a real database so that its backup and open succeed.
    test::createDatabase(root / "quilm_sqlite_db" / "KSV_DTG.DB");
    // The DTG file only has to exist so that the existence check passes. Its content is never read
    // because the open fails on the path length.
    std::ofstream(root / "quilm_sqlite_db" / "QUILM_DTG.DB") << "x";

    RecordingView view;
    RunController form(view, FormEnvironment{});
    view.presetFolder(utf16(root.string()));
    form.startClicked();
    EXPECT_EQ(view.messagesUtf8(),
              std::vector<std::string>{"QUILM_DTG.DBを開けませんでした。\r\n"
                                       "エラー：unable to open database file\r\n"
                                       "QUILM_DTG.DBを読む権限がありません。\r\n"
                                       "管理者に読み取りの権限を依頼してください。"});
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::OpenFailed);
}
#endif

}  // namespace
}  // namespace dtg
