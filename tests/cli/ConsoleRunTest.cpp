// The console program's runs: its exit status for each way a run ends, the messages on the error
// stream, and the summary as text and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsoleRunner.h"
#include "db/testing/FullDisk.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the console program with an empty settings file, so that no guard applies.
Outcome runIn(const TempDir& dir, std::vector<std::string> args) {
    // An empty settings file is written for every run, so the settings on the machine running the
    // tests play no part.
    const fs::path settings = dir.path() / "empty.INI";
    test::writeFile(settings, "");
    // Put first, so a test's own options and folder follow it.
    args.insert(args.begin(), {"--settings", settings.string()});
    std::ostringstream out;
    std::ostringstream err;
    const int status = runConsole(args, "/nonexistent/dtg-integrate-cli", out, err);
    return {status, out.str(), err.str()};
}

// The words of a line, split at spaces.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    // >> skips any run of spaces, so padded columns split into bare words, and "not written"
    // becomes two fields.
    for (std::string word; words >> word;) {
        fields.push_back(word);
    }
    return fields;
}

// Two correction rows for works 1 and 2 and one location row for work 2. With a unique index on
// FILE_NAME in KSV_DTG.DB, one correction row is written and one is not.
const std::string kRows =
    "INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, 'G');"
    "INSERT INTO TBL_WORK_INFO VALUES (1, 'c', 'w', 'd'), (2, 'c', 'w2', 'd');"
    "INSERT INTO TBL_LOG_CORRECTION VALUES ('c', 'b', 'a', 1, 'same'), ('c', 'b', 'a', 2, 'same');"
    "INSERT INTO TBL_LOG_LOCATION (VIN_NUM, WORK_SEQ) VALUES ('V', 2);";

TEST(ConsoleRunTest, ExitStatusAndMessagesForEachEnding) {
    struct Case {
        const char* name;
        // Builds the case's folder under the given path, or not, and returns the text passed as
        // the folder.
        std::function<std::string(const fs::path&)> prepare;  // returns the FOLDER argument
        int status;
        std::string errorStart;  // what stderr starts with
    };
    const Case cases[] = {
        {"completed",
         [](const fs::path& root) {
             test::makeInstallFolder(root, kRows);
             return root.string();
         },
         0, "データの統合が完了しました。\r\n作業 2件、位置情報 1行を書き込みました。\r\n"},
        {"completed with failed inserts",
         [](const fs::path& root) {
             // The index on KSV_DTG.DB lets only one of the two correction rows in, which gives
             // exit 1.
             test::makeInstallFolder(root, kRows,
                                     "CREATE UNIQUE INDEX ONE ON TBL_LOG_CORRECTION (FILE_NAME);");
             return root.string();
         },
         1,
         "データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n"
         "TBL_LOG_CORRECTION：1件を書き込めませんでした"},
        {"folder text of spaces", [](const fs::path&) { return std::string("   "); }, 2,
         "指定されたフォルダが間違っています。"},
        {"no databases", [](const fs::path& root) { return root.string(); }, 2,
         "QUILM_DTG.DBは存在しません。\r\n"},
        {"interrupted",
         [](const fs::path& root) {
             // The dropped table makes the run stop there with exit 4, and the message says
             // KSV_DTG.DB was not changed.
             test::makeInstallFolder(root, kRows + "DROP TABLE TBL_EVENT_DATA;");
             return root.string();
         },
         4,
         "データの統合が中断されました。\r\nKSV_DTG.DBは変更されていません。\r\n"
         "統合中のテーブル：TBL_EVENT_DATA\r\n"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's name, since all cases share one test.
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no case sees another's files.
        TempDir dir;
        const std::string folder = c.prepare(dir.path() / "site");
        const Outcome outcome = runIn(dir, {folder});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err.rfind(c.errorStart, 0), 0u) << outcome.err;
    }
}

TEST(ConsoleRunTest, TheSummaryShowsEveryTableAndTheBackup) {
    TempDir dir;
    const auto site = test::makeInstallFolder(dir.path() / "site", kRows);
    const Outcome outcome = runIn(dir, {site.root.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // Heading, ten tables, backup (a long path folded onto more lines).
    ASSERT_GE(rows.size(), 12u) << outcome.out;
    // Table, read, reused, written, not written.
    EXPECT_EQ(fieldsOf(rows[0]),
              (std::vector<std::string>{"table", "read", "reused", "written", "not", "written"}));
    // read 2, reused 0, written 2, not written 0.
    EXPECT_EQ(fieldsOf(rows[4]), (std::vector<std::string>{"TBL_WORK_INFO", "2", "0", "2", "0"}));
    // The heading and a table row having the same width is taken as the columns lining up.
    EXPECT_EQ(rows[0].size(), rows[4].size()) << "the columns line up";
    std::string backup = rows[11];
    for (std::size_t i = 12; i < rows.size(); ++i) {
        // Every fold line must start with four spaces, which are stripped before joining.
        ASSERT_EQ(rows[i].rfind("    ", 0), 0u) << rows[i];
        backup += rows[i].substr(4);
    }
    // The backup is named KSV_DTG_ followed by the rest of the name, inside the databases folder.
    EXPECT_EQ(backup.rfind("backup: " + (site.root / "quilm_sqlite_db" / "KSV_DTG_").string(), 0),
              0u)
        << backup;
}

TEST(ConsoleRunTest, JsonSummaryTellsWhatWasAndWasNotCarried) {
    TempDir dir;
    const auto site = test::makeInstallFolder(
        dir.path() / "site", kRows, "CREATE UNIQUE INDEX ONE ON TBL_LOG_CORRECTION (FILE_NAME);");
    const Outcome outcome = runIn(dir, {"--json", site.root.string()});
    // Exit 1 is the status for a run that completed but left rows unwritten.
    ASSERT_EQ(outcome.status, 1) << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(summary["outcome"], "completed-with-losses");
    EXPECT_EQ(summary["exitStatus"], 1);
    ASSERT_EQ(summary["tables"].size(), 10u);
    // Index 8, zero-based, in the fixed table order: TBL_LOG_CORRECTION.
    const nlohmann::json& corrections = summary["tables"][8];
    EXPECT_EQ(corrections["table"], "TBL_LOG_CORRECTION");
    EXPECT_EQ(corrections["read"], 2);
    EXPECT_EQ(corrections["written"], 1);
    EXPECT_EQ(corrections["notWritten"], 1);
    // Table 0 is the group table: its one group is new, so nothing is reused.
    EXPECT_EQ(summary["tables"][0]["reused"], 0);
    EXPECT_EQ(summary["tables"][0]["written"], 1);
    EXPECT_TRUE(summary["backup"].is_string());
}

TEST(ConsoleRunTest, JsonSummaryOfAnInterruptedRunNamesTheTableAndTheError) {
    TempDir dir;
    // No rows are added; only TBL_FUEL_AMOUNT is dropped, so the run stops at that table.
    const auto site = test::makeInstallFolder(dir.path() / "site", "DROP TABLE TBL_FUEL_AMOUNT;");
    const Outcome outcome = runIn(dir, {"--json", site.root.string()});
    ASSERT_EQ(outcome.status, 4) << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(summary["outcome"], "interrupted");
    EXPECT_EQ(summary["interruptedAt"], "TBL_FUEL_AMOUNT");
    // The layer's own text, and on the next line what caused it.
    EXPECT_EQ(summary["error"],
              "DB_LAYER_ERROR[1000]: Null statement handle\r\n"
              "SQLITE_ERROR[1]: no such table: TBL_FUEL_AMOUNT");
}

TEST(ConsoleRunTest, ARunStoppedByAFullDiskExitsFourAndSaysNothingStayedWritten) {
    TempDir dir;
    const auto site =
        test::makeInstallFolder(dir.path() / "site", kRows + test::locationRows(3000));
    Outcome outcome;
    {
        testing::FullDisk disk("KSV_DTG.DB", 256 * 1024);
        outcome = runIn(dir, {"--json", site.root.string()});
    }
    EXPECT_EQ(outcome.status, 4) << outcome.err;
    EXPECT_NE(outcome.err.find("ディスクの空き容量が足りません。"), std::string::npos)
        << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(summary["outcome"], "interrupted");
    // The run was rolled back, so no table reports any written row.
    EXPECT_EQ(summary["rolledBack"], true);
    for (const nlohmann::json& table : summary["tables"]) {
        EXPECT_EQ(table["written"], 0) << table["table"];
    }

    // The text summary says it too.
    {
        testing::FullDisk disk("KSV_DTG.DB", 256 * 1024);
        outcome = runIn(dir, {site.root.string()});
    }
    EXPECT_EQ(outcome.status, 4);
    EXPECT_NE(outcome.out.find("rolled back: KSV_DTG.DB is as it was before the run\n"),
              std::string::npos)
        << outcome.out;
}

}  // namespace
}  // namespace dtg
