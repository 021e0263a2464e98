// --only-new at the console: the works KSV_DTG.DB already has are left out without a question,
// counted per table in the summary, the JSON and the run log; a run right after another finds
// nothing new, writes nothing and makes no backup; --dry-run counts what would be left out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "TestSupport.h"

namespace dtg {
namespace {

using test::TempDir;

// Two works, the first with a log correction, the second with a log correction and a location
// row; a group.
const std::string kRows = test::groupRow(1, 1000, 1, "G") + test::workRow(1, "w") +
                          test::workRow(2, "w2") + test::workSeqRow("TBL_LOG_CORRECTION", 1, "c") +
                          test::workSeqRow("TBL_LOG_CORRECTION", 2, "c") +
                          test::workSeqRow("TBL_LOG_LOCATION", 2, "c");

const char kNothingNew[] =
    "統合する新しいデータはありません。\r\n"
    "QUILM_DTG.DBのデータは、すでにKSV_DTG.DBにあります。\r\n"
    "KSV_DTG.DBは変更されていません。";

// The per-table JSON counts of one key, in phase order.
std::vector<int64_t> perTable(const nlohmann::json& summary, const char* key) {
    std::vector<int64_t> counts;
    for (const nlohmann::json& table : summary["tables"]) {
        counts.push_back(table[key].get<int64_t>());
    }
    return counts;
}

TEST(ConsoleOnlyNewTest, LeavesOutWhatIsThereAndCountsItPerTable) {
    TempDir dir;
    // KSV_DTG.DB has the first work already.
    const test::InstallFolder site =
        test::makeInstallFolder(dir.path() / "site", kRows, test::workRow(1, "w"));
    const test::ConsoleOutcome outcome =
        test::runConsoleIn(dir, {"--only-new", site.root.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(test::queryRows(site.ksv, "SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ"),
              (test::Rows{{"1", "w"}, {"2", "w2"}}));
    EXPECT_EQ(test::queryRows(site.ksv, "SELECT WORK_SEQ FROM TBL_LOG_CORRECTION"),
              (test::Rows{{"2"}}));
    EXPECT_EQ(test::queryRows(site.ksv, "SELECT WORK_SEQ FROM TBL_LOG_LOCATION"),
              (test::Rows{{"2"}}));
    // Told without a question: what was found, and what --only-new makes of it.
    EXPECT_EQ(outcome.err.rfind("QUILM_DTG.DBの作業 2件のうち 1件は、すでにKSV_DTG.DBにあります。\n"
                                "--only-new が指定されているため、新しい作業だけを統合します。\n",
                                0),
              0u)
        << outcome.err;
    EXPECT_NE(outcome.err.find("すでにKSV_DTG.DBにあった作業 1件は、統合しませんでした。"),
              std::string::npos)
        << outcome.err;
    const std::vector<std::string> lines = test::linesOf(outcome.out);
    ASSERT_GE(lines.size(), 11u) << outcome.out;
    EXPECT_EQ(lines[0], "table                read  reused  written  not written  already there");
    EXPECT_EQ(lines[4], "TBL_WORK_INFO           2       0        1            0              1");
    EXPECT_EQ(lines[9], "TBL_LOG_CORRECTION      2       0        1            0              1");
    EXPECT_EQ(lines[10], "TBL_LOG_LOCATION        1       0        1            0              0");

    const std::vector<nlohmann::json> log = test::runLogLines(site.root);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["outcome"], "completed");
    EXPECT_EQ(log[0]["onlyNew"], true);
    EXPECT_EQ(log[0]["duplicates"]["answer"], "only-new");
    EXPECT_EQ(perTable(log[0], "alreadyThere"),
              (std::vector<int64_t>{0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST(ConsoleOnlyNewTest, ASecondRunRightAfterTheFirstLeavesKsvByteEqualAndMakesNoBackup) {
    TempDir dir;
    const test::InstallFolder site = test::makeInstallFolder(dir.path() / "site", kRows);
    const test::ConsoleOutcome first = test::runConsoleIn(dir, {site.root.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string ksvAfterFirst = test::fileBytes(site.ksv);
    const std::vector<std::string> backups = test::backupNames(site.root);
    ASSERT_EQ(backups.size(), 1u);

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> args = {"--only-new", site.root.string()};
        if (json) {
            args.insert(args.begin(), "--json");
        }
        const test::ConsoleOutcome again = test::runConsoleIn(dir, args);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(test::fileBytes(site.ksv) == ksvAfterFirst);
        EXPECT_EQ(test::backupNames(site.root), backups);
        EXPECT_NE(again.err.find(std::string(kNothingNew) + "\n"), std::string::npos) << again.err;
        if (json) {
            const nlohmann::json summary = nlohmann::json::parse(again.out);
            EXPECT_EQ(summary["outcome"], "nothing-new");
            EXPECT_EQ(summary["exitStatus"], 0);
            EXPECT_EQ(summary["backup"], nullptr);
            EXPECT_EQ(summary["messages"].back(), kNothingNew);
            EXPECT_EQ(perTable(summary, "written"),
                      (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(perTable(summary, "alreadyThere"),
                      (std::vector<int64_t>{0, 0, 0, 2, 0, 0, 0, 0, 2, 1}));
            EXPECT_EQ(perTable(summary, "reused"),
                      (std::vector<int64_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(perTable(summary, "read"),
                      (std::vector<int64_t>{1, 0, 0, 2, 0, 0, 0, 0, 2, 1}));
        } else {
            const std::vector<std::string> lines = test::linesOf(again.out);
            ASSERT_GE(lines.size(), 11u) << again.out;
            EXPECT_EQ(lines[4],
                      "TBL_WORK_INFO           2       0        0            0              2");
        }
    }
    // Each run has its line in the log; the second and third found nothing new.
    const std::vector<nlohmann::json> log = test::runLogLines(site.root);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1]["outcome"], "nothing-new");
    EXPECT_EQ(log[1]["exitStatus"], 0);
    EXPECT_EQ(log[1]["backup"], nullptr);
}

TEST(ConsoleOnlyNewTest, ADryRunCountsWhatWouldBeLeftOut) {
    TempDir dir;
    const test::InstallFolder site =
        test::makeInstallFolder(dir.path() / "site", kRows, test::workRow(1, "w"));
    const auto before = test::folderSnapshot(site.root / "quilm_sqlite_db");
    const test::ConsoleOutcome text =
        test::runConsoleIn(dir, {"--dry-run", "--only-new", site.root.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = test::linesOf(text.out);
    ASSERT_GE(lines.size(), 11u) << text.out;
    EXPECT_EQ(lines[0], "table                to write  reused  left out  already there");
    EXPECT_EQ(lines[4], "TBL_WORK_INFO               1       0         0              1");
    EXPECT_EQ(lines[9], "TBL_LOG_CORRECTION          1       0         0              1");
    EXPECT_EQ(lines[10], "TBL_LOG_LOCATION            1       0         0              0");

    const test::ConsoleOutcome json =
        test::runConsoleIn(dir, {"--json", "--dry-run", "--only-new", site.root.string()});
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    EXPECT_EQ(perTable(summary, "toWrite"), (std::vector<int64_t>{1, 0, 0, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(perTable(summary, "alreadyThere"),
              (std::vector<int64_t>{0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(test::folderSnapshot(site.root / "quilm_sqlite_db"), before);
}

}  // namespace
}  // namespace dtg
