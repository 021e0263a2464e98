// The console program's way back: --list-backups lists the backups newest first with what each
// run wrote, and --restore puts one back (exit 0), refuses what cannot be put back (exit 2), and
// prints what it did as text and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsoleRunner.h"

namespace dtg {
namespace {

using test::ConsoleOutcome;
using test::linesOf;
using test::runConsoleIn;
using test::TempDir;

namespace fs = std::filesystem;

// Two works, three location rows for those works, one group. After one run KSV_DTG.DB has 3
// location rows, and after the duplicate-allowed second run it has 6.
const std::string kRows =
    "INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, 'G');"
    "INSERT INTO TBL_WORK_INFO VALUES (1, 'c', 'w', 'd'), (2, 'c', 'w2', 'd');"
    "INSERT INTO TBL_LOG_LOCATION (VIN_NUM, WORK_SEQ) VALUES ('V', 2), ('V', 2), ('V', 1);";

// A site integrated twice (the second time knowingly with the same works): two backups, each
// named in the run log, and a file of the backup name's form that no run made.
struct TwiceIntegrated {
    // Only the member initializer uses dir, so dir must be declared before folder.
    TwiceIntegrated() : folder(test::makeInstallFolder(dir.path() / "site", kRows)) {
        first = runConsoleIn(dir, {folder.root.string()});
        // Without --allow-duplicates this run would be declined, since every work is already there
        // from the first run.
        second = runConsoleIn(dir, {"--allow-duplicates", folder.root.string()});
        // Named like a backup with the time stamp 200101000000, which the listing shows as
        // 2020/01/01 00:00:00. No run-log line names it.
        fs::copy_file(folder.dtg, databaseFolder() / "KSV_DTG_200101000000.DB");
        // Empty and named like a backup without a time. It is left out of the listing, and
        // --restore refuses it.
        test::writeFile(databaseFolder() / "KSV_DTG_bogus.DB", "");
    }
    fs::path databaseFolder() const { return folder.root / "quilm_sqlite_db"; }
    std::vector<std::string> made() const { return test::backupNames(folder.root); }
    std::string locations() const {
        // Counted in KSV_DTG.DB, so restores can be checked by this one number.
        return test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_LOG_LOCATION");
    }

    TempDir dir;
    test::InstallFolder folder;
    ConsoleOutcome first;
    ConsoleOutcome second;
};

// The summary's lines as they were before it folded them at 80 columns.
std::string unfolded(std::string text) {
    // The same unfolding as the options tests: each newline plus four spaces is removed.
    for (std::size_t at; (at = text.find("\n    ")) != std::string::npos;) {
        text.erase(at, 5);
    }
    return text;
}

// The backup a run made, from its log line.
std::string backupOfRun(const fs::path& root, std::size_t run) {
    // at() throws if the log has fewer lines than run + 1. Only the file name is kept, because
    // --restore and the listing use bare names.
    return fs::path(test::runLogLines(root).at(run)["backup"].get<std::string>())
        .filename()
        .string();
}

TEST(ConsoleRestoreTest, ListsTheBackupsNewestFirstWithWhatEachRunWrote) {
    TwiceIntegrated site;
    ASSERT_EQ(site.first.status, 0);
    ASSERT_EQ(site.second.status, 0);
    const std::string older = backupOfRun(site.folder.root, 0);
    const std::string newer = backupOfRun(site.folder.root, 1);

    const ConsoleOutcome listed =
        runConsoleIn(site.dir, {"--list-backups", site.folder.root.string()});
    EXPECT_EQ(listed.status, 0);
    const std::vector<std::string> lines = linesOf(unfolded(listed.out));
    // Three backups, two lines each. The bogus file adds none.
    ASSERT_EQ(lines.size(), 6u) << listed.out;
    // The name, two spaces, then a time beginning with the year "20".
    EXPECT_TRUE(lines[0].starts_with(newer + "  20")) << lines[0];
    // The group was new the first time only.
    EXPECT_EQ(lines[1], "  作業 2件、位置情報 3行、合計 5行");
    EXPECT_TRUE(lines[2].starts_with(older + "  20")) << lines[2];
    // The older run also wrote the group, so its total is 1 + 2 + 3 = 6, against 5 for the newer
    // run.
    EXPECT_EQ(lines[3], "  作業 2件、位置情報 3行、合計 6行");
    EXPECT_TRUE(lines[4].starts_with("KSV_DTG_200101000000.DB  2020/01/01 00:00:00  ")) << lines[4];
    // Sizes are shown in KB.
    EXPECT_TRUE(lines[4].ends_with(" KB")) << lines[4];
    EXPECT_EQ(lines[5], "  記録なし");
    EXPECT_EQ(listed.err, "");

    const ConsoleOutcome json =
        runConsoleIn(site.dir, {"--list-backups", "--json", site.folder.root.string()});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json object = nlohmann::json::parse(json.out);
    // JSON lists the same three backups in the same order as the text.
    ASSERT_EQ(object["backups"].size(), 3u);
    EXPECT_EQ(object["backups"][0]["name"], newer);
    EXPECT_EQ(object["backups"][0]["bytes"], fs::file_size(site.databaseFolder() / newer));
    EXPECT_EQ(object["backups"][2]["time"], "2020/01/01 00:00:00");
    EXPECT_EQ(object["backups"][2]["written"], "記録なし");
}

// With no backups, the listing says so on standard output and exits 0. A folder that does not
// exist is refused with exit 2.
TEST(ConsoleRestoreTest, ListsNothingInAFolderWithoutBackupsAndRefusesAWrongFolder) {
    TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path() / "site", kRows);
    const ConsoleOutcome none = runConsoleIn(dir, {"--list-backups", folder.root.string()});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(unfolded(none.out),
              "バックアップはありません：" + (folder.root / "quilm_sqlite_db").string() + "\n");
    const ConsoleOutcome wrong =
        runConsoleIn(dir, {"--list-backups", (dir.path() / "nowhere").string()});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.starts_with("指定されたフォルダが間違っています。")) << wrong.err;
}

TEST(ConsoleRestoreTest, PutsTheFirstRunsBackupBackAndSaysWhereTheFormerContentWent) {
    TwiceIntegrated site;
    const std::string older = backupOfRun(site.folder.root, 0);
    // Two runs of 3 rows each.
    ASSERT_EQ(site.locations(), "6");

    const ConsoleOutcome restored =
        runConsoleIn(site.dir, {"--restore", older, site.folder.root.string()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(site.locations(), "0") << "as before the first run";
    const nlohmann::json line = test::runLogLines(site.folder.root).back();
    EXPECT_EQ(line["outcome"], "restored");
    // The restore makes its own backup of what it replaced, and its run-log line names that
    // backup.
    const std::string undo = line["backup"].get<std::string>();
    // The restore's backup holds the 6 rows that were replaced.
    EXPECT_EQ(test::queryValue(undo, "SELECT count(*) FROM TBL_LOG_LOCATION"), "6");
    // The whole output is exactly two lines: the source and the new backup.
    EXPECT_EQ(unfolded(restored.out), "restored from: " + (site.databaseFolder() / older).string() +
                                          "\nbackup: " + undo + "\n");
    EXPECT_TRUE(restored.err.starts_with("バックアップから戻しました。\r\n戻したバックアップ：" +
                                         older + "\r\n"))
        << restored.err;

    // Undone, by the backup the restore made, as JSON.
    const ConsoleOutcome undone =
        runConsoleIn(site.dir, {"--restore", undo, "--json", site.folder.root.string()});
    EXPECT_EQ(undone.status, 0);
    EXPECT_EQ(site.locations(), "6");
    const nlohmann::json object = nlohmann::json::parse(undone.out);
    EXPECT_EQ(object["outcome"], "restored");
    EXPECT_EQ(object["exitStatus"], 0);
    EXPECT_EQ(object["restoredFrom"], undo);
    // One message for one restore, as in the refused runs.
    EXPECT_EQ(object["messages"].size(), 1u);
}

TEST(ConsoleRestoreTest, RefusesWhatCannotBePutBackAndTakesNoOtherOption) {
    TwiceIntegrated site;
    const std::string before = test::fileBytes(site.folder.ksv);
    const ConsoleOutcome damaged =
        runConsoleIn(site.dir, {"--restore", "KSV_DTG_bogus.DB", site.folder.root.string()});
    EXPECT_EQ(damaged.status, 2);
    // A refused restore prints nothing on standard output; only the error stream explains.
    EXPECT_EQ(damaged.out, "");
    EXPECT_TRUE(
        damaged.err.starts_with("バックアップから戻せませんでした。\r\n"
                                "このファイルはKSV_DTG.DBのバックアップではありません。"))
        << damaged.err;
    EXPECT_TRUE(damaged.err.ends_with("別のバックアップを選んでください。\n")) << damaged.err;
    EXPECT_EQ(test::fileBytes(site.folder.ksv), before);

    // --restore cannot be combined with --dry-run, --allow-duplicates or --list-backups, and
    // --list-backups cannot be combined with --dry-run. Each mix is a usage error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--restore", "x.DB", "--dry-run"},
          std::vector<std::string>{"--restore", "x.DB", "--allow-duplicates"},
          std::vector<std::string>{"--restore", "x.DB", "--list-backups"},
          std::vector<std::string>{"--list-backups", "--dry-run"}}) {
        std::vector<std::string> withFolder = args;
        withFolder.push_back(site.folder.root.string());
        EXPECT_EQ(runConsoleIn(site.dir, withFolder).status, kExitUsage) << args[0] << args[2];
    }
    // Neither the refused restore nor any usage error touched KSV_DTG.DB.
    EXPECT_EQ(test::fileBytes(site.folder.ksv), before);
}

}  // namespace
}  // namespace dtg
