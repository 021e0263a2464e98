// The console program's command line and what it prints: usage errors, --help and --version,
// the duplicate works refused or allowed, --dry-run, the progress lines on a pipe, and the JSON
// summary of a run that was refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsoleRunner.h"
#include "run/RunReport.h"
#include "run/RunStatus.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

// One work in each database, the same one: integrating it again would make a duplicate.
const std::string kSameWork = test::workRow(1, "w");
// Holds one group, works 1 and 2, a correction row for each work and one location row for work 2.
// These are the counts the dry-run and progress tests expect: 1 group, 2 works, 2 corrections, 1
// location, 6 rows in all.
const std::string kRows = test::groupRow(1, 1000, 1, "G") + test::workRow(1, "w") +
                          test::workRow(2, "w2") + test::workSeqRow("TBL_LOG_CORRECTION", 1, "c") +
                          test::workSeqRow("TBL_LOG_CORRECTION", 2, "c") +
                          test::workSeqRow("TBL_LOG_LOCATION", 2, "c");
// Nobody answers at a console: what was found, then what the command line made of it.
const char kDuplicateQuestion[] =
    "QUILM_DTG.DBの作業 2件のうち 1件は、すでにKSV_DTG.DBにあります。\n";

// ---- usage errors: exit 64, the usage line, nothing run

struct UsageCase {
    std::string name;
    // "@DIR" stands for the temporary folder itself, which holds the installation folder but is
    // not one.
    std::vector<std::string> args;  // "@FOLDER" stands for a good installation folder
    std::string reason;             // part of the error line
};

// Each UsageCase becomes one instance, and test::CaseName names it.
class ConsoleUsageTest : public ::testing::TestWithParam<UsageCase> {};

// A usage error must print nothing on standard output, must put both the case's reason and the
// usage line on the error stream, and must leave the databases untouched.
TEST_P(ConsoleUsageTest, ExitsSixtyFourWithTheUsageLineAndRunsNothing) {
    TempDir dir;
    const test::InstallFolder site = test::makeInstallFolder(dir.path() / "site", kRows);
    // Taken before the run so that the last check can show the run changed no file in the
    // databases folder.
    const auto before = test::folderSnapshot(site.root / "quilm_sqlite_db");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        // Placeholders are replaced in order, and any other argument passes through unchanged, so
        // "--bogus" and "/nowhere/missing.INI" reach the program as written.
        args.push_back(arg == "@FOLDER" ? site.root.string()
                       : arg == "@DIR"  ? dir.path().string()
                                        : arg);
    }
    std::ostringstream out;
    std::ostringstream err;
    // The program path lies under a folder that does not exist, so nothing can be found next to
    // the program.
    const int status = runConsole(args, "/nowhere/dtg-integrate-cli", out, err);
    EXPECT_EQ(status, kExitUsage);
    EXPECT_EQ(out.str(), "");
    // Only a substring is required, so the rest of the error line may change without breaking
    // these cases.
    EXPECT_NE(err.str().find(GetParam().reason), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Usage: dtg-integrate-cli [OPTIONS] [FOLDER]\n"), std::string::npos)
        << err.str();
    EXPECT_EQ(test::folderSnapshot(site.root / "quilm_sqlite_db"), before);
}

// Each case breaks a different rule: an option nobody knows; a second folder; a settings path that
// is missing or is a folder; two options that contradict each other; and --only-new with
// --allow-duplicates, which exclude each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleUsageTest,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--bogus", "@FOLDER"}, "--bogus"},
        UsageCase{"TwoFolders", {"@FOLDER", "@FOLDER"}, "not expected"},
        UsageCase{"SettingsFileMissing",
                  {"--settings", "/nowhere/missing.INI", "@FOLDER"},
                  "--settings /nowhere/missing.INI: No such file or directory"},
        UsageCase{"SettingsNamingAFolder", {"--settings", "@DIR", "@FOLDER"}, "is a folder"},
        UsageCase{"ProgressOnAndOff", {"--progress", "--no-progress", "@FOLDER"}, "progress"},
        UsageCase{"OnlyNewAndAllowDuplicates",
                  {"--only-new", "--allow-duplicates", "@FOLDER"},
                  "excludes"}),
    test::CaseName{});

// ---- --help and --version

TEST(ConsoleHelpTest, HelpSaysWhatIsWrittenAndListsEveryExitStatus) {
    std::ostringstream out;
    std::ostringstream err;
    // ASSERT, because the text checks below mean nothing if --help did not succeed.
    ASSERT_EQ(runConsole({"--help"}, "/nowhere/dtg-integrate-cli", out, err), 0);
    const std::string help = out.str();
    EXPECT_NE(help.find("writes into KSV_DTG.DB"), std::string::npos) << help;
    EXPECT_NE(help.find("after making a backup"), std::string::npos) << help;
    // Each option only has to appear somewhere in the help text.
    for (const char* option : {"--dry-run", "--allow-duplicates", "--only-new", "--json",
                               "--progress", "--no-progress", "--settings", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // Each status starts after a newline and two spaces, and the text is padded to a fixed column.
    // This checks that the status list is laid out one status per line, not just that the words
    // appear.
    for (const char* status :
         {"\n  0    completed", "\n  1    completed, but some data was not carried whole",
          "\n  2    refused", "\n  3    the DTG database", "\n  4    interrupted",
          "\n  5    works already in KSV_DTG.DB", "\n  64   usage error",
          "\n  130  stopped by Ctrl-C", "\n  143  stopped by SIGTERM"}) {
        EXPECT_NE(help.find(status), std::string::npos) << status;
    }
}

TEST(ConsoleHelpTest, VersionPrintsTheProgramsVersion) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runConsole({"--version"}, "/nowhere/dtg-integrate-cli", out, err), 0);
    // The whole of standard output is compared, so the output must be exactly one line ending in a
    // newline.
    EXPECT_EQ(out.str(), std::string("dtg-integrate-cli ") + programVersion() + "\n");
    EXPECT_EQ(err.str(), "");
}

// ---- works that KSV_DTG.DB already has

struct DuplicateCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    // Compared with the "outcome" field of the only run-log line.
    const char* outcome;  // in the run log
    // The count is kept as text, as test::queryValue returns it.
    const char* works;    // TBL_WORK_INFO rows in KSV_DTG.DB afterwards
};

class ConsoleDuplicateTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(ConsoleDuplicateTest, ToldOnTheErrorStreamAndDecidedByTheCommandLine) {
    TempDir dir;
    // KSV_DTG.DB already holds work 1, so one of the two works to integrate is a duplicate.
    const test::InstallFolder site = test::makeInstallFolder(dir.path() / "site", kRows, kSameWork);
    // Raw bytes, so a declined run can be shown to have left the file exactly as it was.
    const std::string ksvBefore = test::fileBytes(site.ksv);
    std::vector<std::string> args = GetParam().args;
    args.push_back(site.root.string());
    const test::ConsoleOutcome outcome = test::runConsoleIn(dir, args);

    EXPECT_EQ(outcome.status, GetParam().status) << outcome.err;
    // rfind with position 0 matches only at the start, so the error stream must begin with the
    // duplicate notice.
    EXPECT_EQ(outcome.err.rfind(kDuplicateQuestion, 0), 0u) << outcome.err;
    // A full-width question mark would mean a prompt, and a console run must never wait for an
    // answer.
    EXPECT_EQ(outcome.err.find("？"), std::string::npos) << "no question nobody can answer";
    // Declined keeps the 1 work already there. Allowed adds both works, giving 1 + 2 = 3. OnlyNew
    // adds only work 2, giving 1 + 1 = 2.
    EXPECT_EQ(test::queryValue(site.ksv, "SELECT COUNT(*) FROM TBL_WORK_INFO"), GetParam().works);
    // Only a declined run must leave the file byte for byte as it was and must make no backup.
    if (GetParam().status == kExitDuplicatesDeclined) {
        EXPECT_EQ(test::fileBytes(site.ksv), ksvBefore);
        EXPECT_TRUE(test::backupNames(site.root).empty());
        // Both ways to go on are named.
        EXPECT_NE(outcome.err.find("--only-new"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("--allow-duplicates"), std::string::npos) << outcome.err;
    }
    // The run log has the run's line, with the status the program exited with.
    const std::vector<nlohmann::json> log = test::runLogLines(site.root);
    // Every case, declined ones too, writes exactly one run-log line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["outcome"], GetParam().outcome);
    // The logged status must equal the status the program actually returned, not the one the case
    // expects.
    EXPECT_EQ(log[0]["exitStatus"], outcome.status);
}

// Exit 5 is the "works already in KSV_DTG.DB" status that --help lists.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleDuplicateTest,
    ::testing::Values(DuplicateCase{"Declined", {}, 5, "duplicates-declined", "1"},
                      DuplicateCase{"Allowed", {"--allow-duplicates"}, 0, "completed", "3"},
                      DuplicateCase{"OnlyNew", {"--only-new"}, 0, "completed", "2"}),
    test::CaseName{});

// ---- --dry-run: everything checked, nothing changed

struct DryRunCase {
    std::string name;
    // SQL run on KSV_DTG.DB before the test; an empty string leaves it as made.
    std::string ksvSql;
    std::vector<std::string> args;
    int status;
    const char* outcome;
};

class ConsoleDryRunTest : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(ConsoleDryRunTest, LeavesTheFolderAsItWasAndExitsAsARunWould) {
    TempDir dir;
    const test::InstallFolder site =
        test::makeInstallFolder(dir.path() / "site", kRows, GetParam().ksvSql);
    const fs::path databases = site.root / "quilm_sqlite_db";
    const auto before = test::folderSnapshot(databases);

    std::vector<std::string> args = GetParam().args;
    // Put first so that it applies to every case.
    args.insert(args.begin(), "--dry-run");
    args.push_back(site.root.string());
    const test::ConsoleOutcome text = test::runConsoleIn(dir, args);
    EXPECT_EQ(text.status, GetParam().status) << text.err;
    EXPECT_EQ(test::folderSnapshot(databases), before);

    // The same arguments run a second time with --json, so the text and JSON outputs of one dry
    // run can be compared.
    args.insert(args.begin(), "--json");
    const test::ConsoleOutcome json = test::runConsoleIn(dir, args);
    EXPECT_EQ(json.status, GetParam().status) << json.err;
    EXPECT_EQ(test::folderSnapshot(databases), before);
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    EXPECT_EQ(summary["outcome"], GetParam().outcome);
    EXPECT_EQ(summary["exitStatus"], GetParam().status);
    EXPECT_EQ(summary["dryRun"], true);
    // A dry run makes no backup, so the field is null rather than absent.
    EXPECT_EQ(summary["backup"], nullptr);
    // Nobody is asked in a dry run, even when there are works already there.
    EXPECT_EQ(summary["duplicates"]["answer"], nullptr);
    // KeysPastTheTop leaves KSV_DTG.DB empty, so it expects 0 works already there.
    EXPECT_EQ(summary["duplicates"]["already"], GetParam().ksvSql == kSameWork ? 1 : 0);

    if (GetParam().status == 0) {
        // The rows each table would write, reuse and leave out, as text and as JSON.
        const std::vector<std::string> lines = test::linesOf(text.out);
        // 13 lines: the heading, ten tables, the space line and the closing line. One more is
        // expected when KSV_DTG.DB was given rows, as in DuplicatesAllowed.
        ASSERT_EQ(lines.size(), 13u + (GetParam().ksvSql.empty() ? 0u : 1u)) << text.out;
        EXPECT_EQ(lines[0], "table                to write  reused  left out");
        EXPECT_EQ(lines[1], "TBL_GROUP_INFO              1       0         0");
        // Both works are still counted as to write when duplicates are allowed, because
        // --allow-duplicates writes the duplicate too.
        EXPECT_EQ(lines[4], "TBL_WORK_INFO               2       0         0");
        EXPECT_EQ(lines[9], "TBL_LOG_CORRECTION          2       0         0");
        EXPECT_EQ(lines[10], "TBL_LOG_LOCATION            1       0         0");
        // The room a run would need, and what the folder has.
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2],
                                     std::regex("space: [0-9,]+ MB needed, [0-9,]+ MB free")))
            << lines[lines.size() - 2];
        // A size greater than zero is all that can be checked, since the real size varies.
        EXPECT_GT(summary["space"]["needed"].get<int64_t>(), 0);
        EXPECT_EQ(lines.back(), "dry run: no backup made, nothing written");
        // JSON table indexes start at 0 with no heading, so [3] is TBL_WORK_INFO and [9] is
        // TBL_LOG_LOCATION, one below the text line numbers.
        EXPECT_EQ(summary["tables"][3]["toWrite"], 2);
        EXPECT_EQ(summary["tables"][9]["toWrite"], 1);
        EXPECT_NE(text.err.find("確認のみ：データを統合できます。何も変更していません。"),
                  std::string::npos)
            << text.err;
    } else {
        // A refused or declined dry run prints no table at all.
        EXPECT_EQ(text.out, "");
    }
}

// 2147483647 is the largest 32-bit signed value, so a work with that key in KSV_DTG.DB leaves the
// run refused with exit 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleDryRunTest,
    ::testing::Values(
        DryRunCase{"WouldProceed", "", {}, 0, "would-proceed"},
        DryRunCase{"DuplicatesAllowed", kSameWork, {"--allow-duplicates"}, 0, "would-proceed"},
        DryRunCase{"DuplicatesDeclined", kSameWork, {}, 5, "duplicates-declined"},
        DryRunCase{"KeysPastTheTop", test::workRow(2147483647, "top"), {}, 2, "refused"}),
    test::CaseName{});

// ---- progress on a pipe: one line per stage

TEST(ConsoleProgressTest, OnAPipeEachStageGetsOneLineAndTheBackupNamesItsFileAndSize) {
    TempDir dir;
    const test::InstallFolder site = test::makeInstallFolder(dir.path() / "site", kRows);
    // Output goes to string streams, not a terminal; --progress asks for progress lines there
    // anyway.
    const test::ConsoleOutcome outcome =
        test::runConsoleIn(dir, {"--progress", site.root.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::vector<std::string> backups = test::backupNames(site.root);
    // Exactly one backup is expected, and its name is not known in advance, so the expected first
    // line is built from it.
    ASSERT_EQ(backups.size(), 1u);
    const fs::path backup = site.root / "quilm_sqlite_db" / backups[0];
    // Each stage prints its row count, even a table with 0 rows, in the fixed table order. The
    // message lines keep a trailing \r because the program ends them with \r\n; the last message
    // line has none.
    const std::vector<std::string> expected = {
        "backup: " + backup.string() + " (" +
            test::utf8(groupedNumber(static_cast<int64_t>(fs::file_size(backup)))) + " bytes)",
        "TBL_GROUP_INFO: 1 rows",
        "TBL_DRIVER_INFO: 0 rows",
        "TBL_CAR_INFO: 0 rows",
        "TBL_WORK_INFO: 2 rows",
        "TBL_DRIVE_INFO_FILE: 0 rows",
        "TBL_ECO_LOCATION: 0 rows",
        "TBL_EVENT_DATA: 0 rows",
        "TBL_FUEL_AMOUNT: 0 rows",
        "TBL_LOG_CORRECTION: 2 rows",
        "TBL_LOG_LOCATION: 1 rows",
        // The completion message: the rows written, the backup by name, and the run log.
        "データの統合が完了しました。\r",
        "作業 2件、位置情報 1行を書き込みました。\r",
        "すべてのテーブルで合計 6行です。\r",
        "バックアップ：" + backups[0] + "\r",
        "実行記録：" + (site.root / "quilm_sqlite_db" / "dtg-integrate.log").string(),
    };
    // The whole error stream is compared line by line, so any extra or reordered line fails.
    EXPECT_EQ(test::linesOf(outcome.err), expected) << outcome.err;
}

// ---- JSON of runs that were refused: the outcome, the status and the messages shown

struct RefusedCase {
    std::string name;
    // When false, the folder exists but holds no databases.
    bool databases;      // else the folder is empty
    std::string ksvSql;  // when there are databases
    int status;
    const char* outcome;
};

class ConsoleRefusedJsonTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ConsoleRefusedJsonTest, HoldsTheOutcomeTheStatusAndTheMessagesShown) {
    TempDir dir;
    const fs::path root = dir.path() / "site";
    // Created in every case, so the NoDatabases case finds the folder itself.
    fs::create_directories(root);
    if (GetParam().databases) {
        test::makeInstallFolder(root, kRows, GetParam().ksvSql);
    }
    const test::ConsoleOutcome outcome = test::runConsoleIn(dir, {"--json", root.string()});
    EXPECT_EQ(outcome.status, GetParam().status) << outcome.err;
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(summary["outcome"], GetParam().outcome);
    EXPECT_EQ(summary["exitStatus"], GetParam().status);
    // Every message, as shown on the error stream.
    ASSERT_EQ(summary["messages"].size(), 1u) << summary.dump();
    const std::string message = summary["messages"][0];
    // The message followed by a newline must open the error stream.
    EXPECT_EQ(outcome.err.rfind(message + "\n", 0), 0u) << outcome.err;
    // No refused run makes a backup, so the field is null in every case.
    EXPECT_EQ(summary["backup"], nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleRefusedJsonTest,
    ::testing::Values(RefusedCase{"NoDatabases", false, "", 2, "refused"},
                      RefusedCase{"KeysPastTheTop", true, test::workRow(2147483647, "top"), 2,
                                  "refused"},
                      RefusedCase{"DuplicatesDeclined", true, kSameWork, 5, "duplicates-declined"}),
    test::CaseName{});

TEST(ConsoleJsonTest, ARefusalHoldsTheMessageShown) {
    TempDir dir;
    // A folder argument made only of spaces; the exit status is not checked here, only the JSON
    // message.
    const test::ConsoleOutcome outcome = test::runConsoleIn(dir, {"--json", "   "});
    const nlohmann::json summary = nlohmann::json::parse(outcome.out);
    // The message's lines are joined by \r\n inside the single JSON string.
    EXPECT_EQ(summary["messages"][0],
              std::string("指定されたフォルダが間違っています。\r\n"
                          "設定ファイルにはフォルダの指定がありません。\r\n"
                          "インストールされたフォルダを再選択してください。"));
}

// ---- a run log that cannot be written

TEST(ConsoleRunLogTest, ARunLogThatCannotBeWrittenIsNamedInTheSummary) {
    TempDir dir;
    const test::InstallFolder site = test::makeInstallFolder(dir.path() / "site", kRows);
    // A folder where the log file should be: it cannot be opened for appending.
    fs::create_directory(site.root / "quilm_sqlite_db" / "dtg-integrate.log");

    // A run log that cannot be written does not change the exit status: the run still completes
    // with 0.
    const test::ConsoleOutcome text = test::runConsoleIn(dir, {site.root.string()});
    EXPECT_EQ(text.status, 0) << text.err;
    // The line may be folded to 80 columns: its pieces joined again.
    std::string joined = text.out;
    // Each fold is a newline followed by four spaces, 5 characters in all. Erasing every one
    // rebuilds the long line before the search.
    for (std::size_t at; (at = joined.find("\n    ")) != std::string::npos;) {
        joined.erase(at, 5);
    }
    EXPECT_NE(joined.find("実行ログを書き込めませんでした：" +
                          (site.root / "quilm_sqlite_db" / "dtg-integrate.log").string()),
              std::string::npos)
        << text.out;

    // The blocking folder is still there, so the JSON run also fails to write its log.
    const test::ConsoleOutcome json = test::runConsoleIn(dir, {"--json", site.root.string()});
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    // Only the field's type is checked, since its wording is not fixed here.
    EXPECT_TRUE(summary["logError"].is_string()) << summary.dump();
}

}  // namespace
}  // namespace dtg
