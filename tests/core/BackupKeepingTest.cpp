// Years of runs in one folder: a run refused before its backup when the disk has too little room,
// the backup of a run that was rolled back removed once it is seen to hold nothing new, and the
// settings' BACKUPKEEP keeping the newest backups of completed runs and nothing else removed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunMessages.h"
#include "shell/BackupKeeping.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;

namespace fs = std::filesystem;

std::tm stampTime() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 13;
    time.tm_hour = 10;
    time.tm_min = 0;
    time.tm_sec = 0;
    return time;
}
// The name of the backup a run with stampTime() makes.
constexpr char kNewBackup[] = "KSV_DTG_261213100000.DB";

// The lines of the site's run log, each parsed.
std::vector<nlohmann::json> runLogLines(const fs::path& root) {
    std::ifstream log(root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// The files of the site's database folder that start like a backup's name.
std::vector<std::string> backupLike(const fs::path& root) {
    std::vector<std::string> names;
    for (const std::string& name : test::fileNames(root / "quilm_sqlite_db")) {
        if (name.starts_with("KSV_DTG_")) {
            names.push_back(name);
        }
    }
    return names;
}

// One Start on the site under `root`, with the settings text `settings`, the clock at
// stampTime() and `freeBytes` as the folder's free space (nothing: the system's figure).
RunReport start(const fs::path& root, RecordingView& view, const std::string& settings,
                std::optional<std::optional<int64_t>> freeBytes = std::nullopt) {
    FormEnvironment environment;
    environment.settingsPath = (root / "dtg-integrate.INI").string();
    test::writeFile(environment.settingsPath, settings);
    environment.localTime = stampTime;
    if (freeBytes) {
        environment.freeSpace = [free = *freeBytes](const std::u16string&) { return free; };
    }
    RunController run(view, std::move(environment));
    view.presetFolder(test::utf16(root.string()));
    run.startClicked();
    return run.lastReport();
}

// ---- room on the disk

struct SpaceCase {
    std::string name;
    // Free bytes relative to what the run needs (nothing: the system cannot tell).
    std::optional<int64_t> freeOverNeeded;
    bool refused;
};

void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.name;
}

class SpaceCheckTest : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceCheckTest, ARunWithoutRoomIsRefusedBeforeAnythingIsCopied) {
    const SpaceCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable(), "");
    const fs::path databases = folder.root / "quilm_sqlite_db";
    // Two old backups that the message counts.
    test::writeFile(databases / "KSV_DTG_250101000000.DB", std::string(3000000, 'a'));
    test::writeFile(databases / "KSV_DTG_250201000000.DB", std::string(2000000, 'b'));
    const auto ksvBytes = static_cast<int64_t>(fs::file_size(folder.ksv));
    const auto dtgBytes = static_cast<int64_t>(fs::file_size(folder.dtg));
    const int64_t needed = spaceNeeded(ksvBytes, dtgBytes);
    EXPECT_GE(needed, 2 * ksvBytes + dtgBytes) << "the backup, the growth and the journal";
    const std::string before = test::fileBytes(folder.ksv);

    RecordingView view;
    const std::optional<int64_t> free =
        c.freeOverNeeded ? std::optional(needed + *c.freeOverNeeded) : std::nullopt;
    const RunReport report = start(folder.root, view, "", free);

    ASSERT_TRUE(report.space.has_value());
    EXPECT_EQ(report.space->needed, needed);
    EXPECT_EQ(report.space->backups, 2);
    EXPECT_EQ(report.space->backupBytes, 5000000);
    if (!c.refused) {
        EXPECT_EQ(report.outcome, RunOutcome::Completed);
        EXPECT_TRUE(fs::exists(databases / kNewBackup));
        return;
    }
    EXPECT_EQ(report.outcome, RunOutcome::Refused);
    EXPECT_EQ(report.exitStatus(), 2);
    EXPECT_EQ(view.messagesUtf8(),
              std::vector<std::string>{
                  "ディスクの空き容量が足りないため、\r\nデータの統合を始められません。\r\n"
                  "必要な空き容量：" +
                  test::utf8(megabytes(needed)) + "\r\n現在の空き容量：" +
                  test::utf8(megabytes(needed - 1)) +
                  "\r\nフォルダ内のバックアップ：2個、合計 5 MB\r\n"
                  "古いバックアップを別の場所に移すと、\r\n空き容量を増やせます。"});
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before);
    EXPECT_EQ(backupLike(folder.root),
              (std::vector<std::string>{"KSV_DTG_250101000000.DB", "KSV_DTG_250201000000.DB"}))
        << "nothing copied";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpaceCheckTest,
                         ::testing::Values(SpaceCase{"OneByteShort", -1, true},
                                           SpaceCase{"JustEnough", 0, false},
                                           SpaceCase{"FreeSpaceUnknown", std::nullopt, false}),
                         test::CaseName());

// ---- BACKUPKEEP

struct KeepCase {
    std::string name;
    std::string settings;
    std::vector<std::string> kept;  // the backup-named files left, the new one included
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

class BackupKeepTest : public ::testing::TestWithParam<KeepCase> {};

// Four older backups (two in one second), the newest of them stamped after the new run's own
// (a clock set back), and files that only look like backups.
const std::vector<std::string> kOlder = {"KSV_DTG_241231235959.DB", "KSV_DTG_250601120000.DB",
                                         "KSV_DTG_250601120000_2.DB", "KSV_DTG_261213100001.DB"};
const std::vector<std::string> kLookAlikes = {
    "KSV_DTG.DB.bak", "KSV_DTG_2506011200.DB", "KSV_DTG_250601120000.DB.partial.txt",
    "KSV_DTG_250601120000_x.DB", "KSV_DTG_250601120000.DB.old"};

TEST_P(BackupKeepTest, KeepsTheNewestBackupsOfCompletedRunsAndNothingElseIsTouched) {
    const KeepCase& c = GetParam();
    TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::oneRowEachTable(), "");
    const fs::path databases = folder.root / "quilm_sqlite_db";
    for (const std::string& name : kOlder) {
        test::writeFile(databases / name, name);
    }
    for (const std::string& name : kLookAlikes) {
        test::writeFile(databases / name, name);
    }

    RecordingView view;
    const RunReport report = start(folder.root, view, c.settings);
    ASSERT_EQ(report.outcome, RunOutcome::Completed) << view.messagesUtf8()[0];

    for (const std::string& name : kLookAlikes) {
        EXPECT_TRUE(fs::exists(databases / name)) << name;
    }
    std::vector<std::string> left;
    for (const std::string& name : backupLike(folder.root)) {
        if (std::find(kLookAlikes.begin(), kLookAlikes.end(), name) == kLookAlikes.end()) {
            left.push_back(name);
        }
    }
    EXPECT_EQ(left, c.kept);
    // The run log lists what went.
    std::vector<std::string> removed;
    for (const std::string& name : kOlder) {
        if (!fs::exists(databases / name)) {
            removed.push_back(name);
        }
    }
    const std::vector<nlohmann::json> log = runLogLines(folder.root);
    ASSERT_EQ(log.size(), 1u);
    std::vector<std::string> logged = log[0]["backupsRemoved"].get<std::vector<std::string>>();
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, removed);
}

const std::vector<std::string> kAll = {"KSV_DTG_241231235959.DB", "KSV_DTG_250601120000.DB",
                                       "KSV_DTG_250601120000_2.DB", kNewBackup,
                                       "KSV_DTG_261213100001.DB"};

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupKeepTest,
    ::testing::Values(KeepCase{"Missing", "[VORANDE]\nEXENAME=VORANDE.EXE\n", kAll},
                      KeepCase{"Zero", "[VORANDE]\nBACKUPKEEP=0\n", kAll},
                      KeepCase{"NotANumber", "[VORANDE]\nBACKUPKEEP=three\n", kAll},
                      // The one just made always stays, even where a set-back clock sorts it lower.
                      KeepCase{"One", "[VORANDE]\nBACKUPKEEP=1\n", {kNewBackup}},
                      KeepCase{
                          "Three",
                          "[VORANDE]\nBACKUPKEEP=3\n",
                          {"KSV_DTG_250601120000_2.DB", kNewBackup, "KSV_DTG_261213100001.DB"}},
                      KeepCase{"MoreThanThereAre", "[VORANDE]\nBACKUPKEEP= 9 \n", kAll}),
    test::CaseName());

// A run that ends with nothing written in a way that is no rollback keeps no backup to remove,
// and a rolled-back run whose database changed after all keeps its backup.
TEST(RolledBackBackupTest, IsRemovedOnlyWhenItHoldsTheSameBytes) {
    TempDir dir;
    const fs::path a = dir.path() / "a.DB";
    const fs::path b = dir.path() / "b.DB";
    const std::string bytes(3 * (1 << 20) + 17, 'x');
    test::writeFile(a, bytes);
    test::writeFile(b, bytes);
    EXPECT_TRUE(sameContent(a.string(), b.string()));
    std::string changed = bytes;
    changed[2 * (1 << 20) + 5] = 'y';
    test::writeFile(b, changed);
    EXPECT_FALSE(sameContent(a.string(), b.string())) << "one byte in the third block";
    test::writeFile(b, bytes + "z");
    EXPECT_FALSE(sameContent(a.string(), b.string())) << "one byte longer";
    EXPECT_FALSE(sameContent(a.string(), (dir.path() / "missing.DB").string()));
}

}  // namespace
}  // namespace dtg
