// Opening the two databases, seen from a run: a folder with a Japanese name, and a DTG file that
// is no database at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::Rows;
using test::TempDir;

namespace fs = std::filesystem;

// Reads the file as raw bytes, so comparing the result with the written text shows any change the
// run made to the file, including line-ending changes.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ConnectionsTest, AnInstallationFolderWithAJapaneseNameIsIntegrated) {
    TempDir dir;
    // The Japanese folder sits above the installation folder, so every path the run builds passes
    // through a non-ASCII component; the u8 literal keeps it UTF-8 encoded.
    const fs::path root = dir.path() / u8"日本語フォルダ" / "QUILM_VORANDE Analysis";
    const auto folder = test::makeInstallFolder(root, test::workRow(1, "配送"));
    RecordingView view;
    const RunReport report = test::runStart(root, view);

    EXPECT_EQ(report.outcome, RunOutcome::Completed);
    EXPECT_EQ(test::outcomeLines(view.messagesUtf8()),
              std::vector<std::string>{"データの統合が完了しました。"});
    // The Japanese work name reaches the KSV database unchanged, which shows that both the
    // non-ASCII path and the text survive the run.
    EXPECT_EQ(test::queryRows(folder.ksv, "SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO"),
              (Rows{{"1", "配送"}}));
}

TEST(ConnectionsTest, ADtgFileThatIsNoDatabaseOpensAndTheRunStopsAtItsFirstRead) {
    TempDir dir;
    const auto folder = test::makeInstallFolder(dir.path(), "", test::workRow(1, "w"));
    const std::string garbage =
        "this is not an SQLite database, only some text that is long enough";
    // The DTG file is overwritten only after the folder is built, so everything else in the
    // installation is valid and only this file fails.
    test::writeFile(folder.dtg, garbage);
    RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    // No connection message: the only message is the one that ends the run.
    EXPECT_EQ(report.outcome, RunOutcome::Interrupted);
    ASSERT_EQ(view.messages().size(), 1u);
    // rfind with position 0 checks only that the message begins with the interruption text and its
    // CRLF, whatever detail follows.
    EXPECT_EQ(view.messagesUtf8()[0].rfind("データの統合が中断されました。\r\n", 0), 0u)
        << view.messagesUtf8()[0];
    const ReadStats& read = report.table(TableId::Group).dtg;
    EXPECT_TRUE(read.stoppedEarly);
    // The stop reason carries SQLite's own error text for a file that is not a database.
    EXPECT_NE(read.stopReason.find("file is not a database"), std::string::npos) << read.stopReason;
    // The run only reads the DTG file: its bytes are the same afterwards.
    EXPECT_EQ(contentOf(folder.dtg), garbage);
    EXPECT_EQ(test::queryRows(folder.ksv, "SELECT SEQ FROM TBL_WORK_INFO"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace dtg
