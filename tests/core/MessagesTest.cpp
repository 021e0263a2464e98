// The messages a user reads: every refusal the user can mend ends with what to do, no message
// names a function of the program, no line is left with a stray fragment, and the end of a run
// says what was written, where the backup and the run log are, and that a backup stays.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/Messages.h"
#include "run/RunMessages.h"
#include "shell/BackupList.h"

namespace dtg {
namespace {

using test::utf8;

// The text is split only on CRLF, so a lone LF stays inside its line. Text without CRLF gives one
// line, and a trailing CRLF adds a final empty line. For example, u"a\r\nb" gives {"a", "b"}.
std::vector<std::u16string> linesOf(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    // Each search starts two code units past the last separator, just after its CR and LF.
    for (std::size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2) {
        lines.push_back(text.substr(start, at - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Display width of a line: a full-width character takes two columns.
std::size_t columnsOf(const std::u16string& line) {
    std::size_t columns = 0;
    for (const char16_t c : line) {
        // Columns are counted per UTF-16 code unit: below 0x100 a unit takes one column, otherwise
        // two. For example, u"ab解" counts 1 + 1 + 2 = 4. A character stored as a surrogate pair
        // therefore counts four.
        columns += c < 0x0100 ? 1 : 2;
    }
    return columns;
}

// advice must equal the message's last line exactly.
struct RefusalCase {
    std::string name;
    std::u16string message;
    std::u16string advice;  // the last line
};

// GoogleTest prints the case by its name instead of by its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// A restore that failed with SQLite's `code` (or, with `mismatch`, whose copy did not match).
std::u16string restoreFailure(int32_t code, const std::string& error, bool mismatch) {
    // Only the interruption code, the error text and a backup path are set; every other field
    // keeps its default.
    RunReport report;
    report.interruptionCode = code;
    report.interruptionError = error;
    report.backupPath = u"/srv/site/quilm_sqlite_db/KSV_DTG_270105100000.DB";
    return restoreFailedMessage(report, mismatch);
}

constexpr char16_t kChosenBackup[] = u"/srv/site/quilm_sqlite_db/KSV_DTG_261213140509.DB";

// The system's error text and the folder are fixed, so the cases differ only in the step and the
// kind of error.
BackupFailure backupFailure(BackupStep step, FileErrorKind kind) {
    return BackupFailure{step, kind, u"許可がありません", u"/srv/site/quilm_sqlite_db"};
}

// A run that found rows of the DTG location log missing: 300 of 399 read, the rest not found.
RunReport damagedDtgReport() {
    // The figures agree with one another: 300 rows read plus 99 missing is the 399 in the error
    // text. The damage text is repeated inside that error.
    RunReport report;
    report.outcome = RunOutcome::Interrupted;
    report.currentTable = TableId::Location;
    ReadStats& read = report.table(TableId::Location).dtg;
    read.rowsRead = 300;
    read.rowsMissing = 99;
    read.damage = "On tree page 5 cell 0: Offset 0 out of range";
    report.interruptionError =
        "SQLITE_CORRUPT[11]: TBL_LOG_LOCATION: 99 of 399 rows not found (" + read.damage + ")";
    // The code is 11, the same number as in the bracket of the error text.
    report.interruptionCode = 11;
    report.backupPath = u"/srv/site/quilm_sqlite_db/KSV_DTG_261212230501.DB";
    return report;
}

class RefusalMessageTest : public ::testing::TestWithParam<RefusalCase> {};

// A message must have at least two lines, end with the expected advice, contain nothing that looks
// like an identifier, and have every line longer than two code units.
TEST_P(RefusalMessageTest, EndsWithAdviceAndNamesNoFunction) {
    const RefusalCase& c = GetParam();
    const std::vector<std::u16string> lines = linesOf(c.message);
    ASSERT_GE(lines.size(), 2u) << utf8(c.message);
    EXPECT_EQ(lines.back(), c.advice) << utf8(c.message);
    const std::string text = utf8(c.message);
    // Identifiers of the program: a call "name(", "::", "name : -3", a camelCase name, SQLite's
    // code names.
    const std::regex identifier(
        R"(\w\(|::|\s:\s-?\d|\b[a-z]+[A-Z]\w*|\bSQLITE_|DB_LAYER|UNKNOWN_ERROR|\w\[\d+\])");
    EXPECT_FALSE(std::regex_search(text, identifier)) << text;
    for (const std::u16string& line : lines) {
        // A line of two code units, such as the "い。" that a wrapped sentence leaves behind, fails
        // this check.
        EXPECT_GT(line.size(), 2u) << "a stray fragment in: " << text;
    }
}

// The texts of the program itself (not paths or the system's words) fit on one line of a
// message box, so the box never wraps one and leaves "い。" alone.
TEST_P(RefusalMessageTest, FixedLinesAreShortEnoughNotToWrap) {
    for (const std::u16string& line : linesOf(GetParam().message)) {
        // Any line holding a slash or a backslash is skipped whole. Fixed text on the same line as
        // a path is therefore not measured either.
        if (line.find_first_of(u"/\\") != std::u16string::npos) {
            continue;  // a path, as long as it is
        }
        // 72 columns is 36 full-width characters.
        EXPECT_LE(columnsOf(line), 72u) << utf8(line);
    }
}

// By the lock cases, code 5 gives the in-use advice, codes 8 and 14 give no-permission advice, 26
// gives not-a-database advice and 1 the check-the-file advice. The folder cases give the same
// advice whether the path is real, empty or absent. Picking the upper-case QUILM_SQLITE_DB folder
// itself gets other advice than a parent folder that lacks a file. A trailing separator or a
// doubled one in the paths does not change the advice. CaseName names each instance after its name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalMessageTest,
    ::testing::Values(
        RefusalCase{"MissingDtgInInstallFolder",
                    missingFileMessage(DatabaseFile::Dtg, u"/srv/site",
                                       u"/srv/site/quilm_sqlite_db/QUILM_DTG.DB"),
                    msg::kPickParentFolder},
        RefusalCase{"MissingKsvInInstallFolder",
                    missingFileMessage(DatabaseFile::Ksv, u"C:\\site\\",
                                       u"C:\\site\\\\quilm_sqlite_db\\KSV_DTG.DB"),
                    msg::kPickParentFolder},
        RefusalCase{"DatabaseFolderItselfPicked",
                    missingFileMessage(DatabaseFile::Dtg, u"/srv/site/QUILM_SQLITE_DB/",
                                       u"/srv/site/QUILM_SQLITE_DB//quilm_sqlite_db/QUILM_DTG.DB"),
                    msg::kPickParentNotItself},
        RefusalCase{"FolderFromSettingsMissing", folderWrongMessage(u"/srv/gone"),
                    msg::kReselectFolder},
        RefusalCase{"NoFolderInSettings", folderWrongMessage(u""), msg::kReselectFolder},
        RefusalCase{"FolderNotFromSettings", folderWrongMessage(std::nullopt),
                    msg::kReselectFolder},
        RefusalCase{"LockTimeOut", lockFailedMessage(5, "SQLITE_BUSY[5]: database is locked"),
                    msg::kAdviceInUse},
        RefusalCase{
            "KsvReadOnly",
            lockFailedMessage(8, "SQLITE_READONLY[8]: attempt to write a readonly database"),
            msg::kAdviceNoPermission},
        RefusalCase{"KsvCannotOpen",
                    lockFailedMessage(14, "SQLITE_CANTOPEN[14]: unable to open database file"),
                    msg::kAdviceNoPermission},
        RefusalCase{"KsvNotADatabase",
                    lockFailedMessage(26, "UNKNOWN_ERROR[26]: file is not a database"),
                    msg::kAdviceNotADatabase},
        RefusalCase{"KsvOtherError", lockFailedMessage(1, "SQLITE_ERROR[1]: no such table: x"),
                    msg::kAdviceCheckFile},
        RefusalCase{
            "BackupFolderNotWritable",
            backupFailedMessage(backupFailure(BackupStep::CreateCopy, FileErrorKind::NoPermission)),
            u"権限のあるユーザーで実行してください。"},
        RefusalCase{
            "BackupDiskFull",
            backupFailedMessage(backupFailure(BackupStep::WriteCopy, FileErrorKind::DiskFull)),
            msg::kAdviceDiskFull},
        RefusalCase{"BackupNotNamed",
                    backupFailedMessage(backupFailure(BackupStep::NameCopy, FileErrorKind::Other)),
                    msg::kAdviceDiskError},
        RefusalCase{
            "BackupKsvInUse",
            backupFailedMessage(backupFailure(BackupStep::ReadOriginal, FileErrorKind::InUse)),
            msg::kAdviceInUse},
        RefusalCase{"BackupException", backupFailedMessage(BackupFailure{}), msg::kAdviceCheckFile},
        RefusalCase{"DtgCannotOpen",
                    connectionFailedMessage(DatabaseFile::Dtg, true, 14,
                                            "SQLITE_CANTOPEN[14]: unable to open database file"),
                    msg::kAdviceNoReadPermission},
        RefusalCase{"DtgDamaged",
                    connectionFailedMessage(DatabaseFile::Dtg, true, 11,
                                            "SQLITE_CORRUPT[11]: database disk image is malformed"),
                    msg::kAdviceNotADatabase},
        RefusalCase{"GuardRunning", msg::kGuardRunning, u"VORANDEプログラムを停止してください。"},
        RefusalCase{"DtgVanished", msg::kDtgFileNotFound, msg::kPickParentFolder},
        RefusalCase{"SpaceShort", spaceShortMessage(SpaceCheck{3000000000, 1000, 12, 8822000000}),
                    u"空き容量を増やせます。"},
        RefusalCase{"RestoreBackupMissing",
                    restoreSourceMessage(RestoreSourceFault::Missing, kChosenBackup, ""),
                    msg::kAdvicePickOtherBackup},
        RefusalCase{"RestoreKsvItself",
                    restoreSourceMessage(RestoreSourceFault::IsKsv,
                                         u"C:\\site\\quilm_sqlite_db\\KSV_DTG.DB", ""),
                    msg::kAdvicePickOtherBackup},
        RefusalCase{"RestoreBackupUnreadable",
                    restoreSourceMessage(RestoreSourceFault::Unreadable, kChosenBackup,
                                         "SQLITE_CANTOPEN[14]: unable to open database file"),
                    msg::kAdviceNoReadPermission},
        RefusalCase{"RestoreBackupDamaged",
                    restoreSourceMessage(RestoreSourceFault::Damaged, kChosenBackup,
                                         "SQLITE_NOTADB[26]: file is not a database"),
                    msg::kAdvicePickOtherBackup},
        RefusalCase{"RestoreFileOfAnotherSchema",
                    restoreSourceMessage(RestoreSourceFault::Foreign, kChosenBackup,
                                         "SQLITE_ERROR[1]: no such table: TBL_GROUP_INFO"),
                    msg::kAdvicePickOtherBackup},
        RefusalCase{"RestoreLockTimeOut",
                    lockFailedMessage(5, "SQLITE_BUSY[5]: database is locked", true),
                    msg::kAdviceInUse},
        RefusalCase{"RestoreDiskFull",
                    restoreFailure(13, "SQLITE_FULL[13]: database or disk is full", false),
                    msg::kAdviceDiskFull},
        RefusalCase{"RestoreOtherError", restoreFailure(1, "SQLITE_ERROR[1]: something odd", false),
                    msg::kAdviceCheckFile},
        RefusalCase{"RestoreDidNotMatch", restoreFailure(0, "", true), msg::kAdvicePickOtherBackup},
        RefusalCase{"RestoreNoBackups", noBackupsMessage(u"/srv/site"), msg::kNoBackupsHint},
        RefusalCase{"DtgRowsNotFoundAgain", interruptionMessage(damagedDtgReport()),
                    msg::kAdviceDtgDamaged}),
    test::CaseName());

// The advice of a folder the user may not write is two lines: both ways to mend it.
TEST(RefusalMessageTest, ABackupFolderThatCannotBeWrittenSaysSoInPlainWords) {
    // Seven lines: the error text and the folder come from the BackupFailure, and the last two
    // lines are the two ways to mend it.
    const std::u16string message =
        backupFailedMessage(backupFailure(BackupStep::CreateCopy, FileErrorKind::NoPermission));
    EXPECT_EQ(message,
              u"KSV_DTG.DBのバックアップを作成できませんでした。\r\n"
              u"このフォルダにはバックアップを書き込む権限がありません。\r\n"
              u"エラー：許可がありません\r\n"
              u"フォルダ：/srv/site/quilm_sqlite_db\r\n"
              u"KSV_DTG.DBは変更されていません。\r\n"
              u"管理者にフォルダへの書き込み権限を依頼するか、\r\n"
              u"権限のあるユーザーで実行してください。");
}

// Both figures, then the backups that fill the folder, rounded up to whole megabytes.
TEST(RefusalMessageTest, ShortSpaceSaysWhatIsNeededWhatIsFreeAndWhereRoomIs) {
    // The figures appear in the message in the order needed, free, backup count and backup total.
    // They are rounded up to megabytes of 1,000,000 bytes and grouped by commas. So 1,596,000,001
    // bytes is one byte over 1,596 MB and shows 1,597 MB, and 999,999 bytes shows 1 MB.
    EXPECT_EQ(spaceShortMessage(SpaceCheck{1596000001, 999999, 12, 8822000000}),
              u"ディスクの空き容量が足りないため、\r\nデータの統合を始められません。\r\n"
              u"必要な空き容量：1,597 MB\r\n"
              u"現在の空き容量：1 MB\r\n"
              u"フォルダ内のバックアップ：12個、合計 8,822 MB\r\n"
              u"古いバックアップを別の場所に移すと、\r\n空き容量を増やせます。");
    // With a backup count and total of zero, the message has six lines instead of the seven above.
    EXPECT_EQ(linesOf(spaceShortMessage(SpaceCheck{10, 0, 0, 0})).size(), 6u)
        << "no line for backups where there are none";
}

// The texts of a restore that are not refusals fit on a line of a message box too, and the
// list's explanation on a line of the dialog.
TEST(RestoreMessageTest, LinesAreShortEnoughNotToWrap) {
    // Unlike the refusal check, no line here is skipped for holding a path, so the backup paths in
    // these texts must fit within 72 columns as well.
    RunReport report;
    report.restoredFrom = kChosenBackup;
    report.backupPath = u"/srv/site/quilm_sqlite_db/KSV_DTG_270105100000.DB";
    BackupRow row;
    row.name = u"KSV_DTG_261213140509_12.DB";
    row.time = u"2026/12/13 14:05:09";
    // The braced list is a std::initializer_list of temporaries, which stay alive for the whole
    // loop.
    for (const std::u16string& text :
         {restoredMessage(report, u""), restoreStoppedMessage(report), restoreQuestion(row),
          std::u16string(msg::kRestoreListIntro), std::u16string(msg::kRestoreStopQuestion)}) {
        for (const std::u16string& line : linesOf(text)) {
            EXPECT_LE(columnsOf(line), 72u) << utf8(line);
        }
    }
}

// A damaged DTG file: said plainly, with the table, its rows and SQLite's words; the advice last.
TEST(RefusalMessageTest, ADamagedDtgTableSaysSoInPlainWords) {
    // The table name and the 399 and 99 rows appear in plain words. SQLite's own damage text is
    // kept after the label. The code name from interruptionError does not appear anywhere in the
    // message.
    EXPECT_EQ(interruptionMessage(damagedDtgReport()),
              u"データの統合が中断されました。\r\n"
              u"KSV_DTG.DBは変更されていません。\r\n"
              u"統合中のテーブル：TBL_LOG_LOCATION\r\n"
              u"QUILM_DTG.DBが壊れています。\r\n"
              u"TBL_LOG_LOCATIONの 399行のうち 99行を読み込めませんでした。\r\n"
              u"エラー：On tree page 5 cell 0: Offset 0 out of range\r\n"
              u"バックアップ：/srv/site/quilm_sqlite_db/KSV_DTG_261212230501.DB\r\n"
              u"QUILM_DTG.DBを点検または修復してから、もう一度実行してください。");
}

// ---- the end of a run

RunReport completedReport() {
    // Group 3 + Work 24 + Location 1,000,000 = 1,000,027. The message names only the work and
    // location counts, but its total line includes the 3 group rows. The backup is shown by file
    // name alone.
    RunReport report;
    report.outcome = RunOutcome::Completed;
    report.table(TableId::Group).written = 3;
    report.table(TableId::Work).written = 24;
    report.table(TableId::Location).written = 1000000;
    report.backupPath = u"C:\\site\\quilm_sqlite_db\\KSV_DTG_261212230501.DB";
    return report;
}

TEST(CompletionMessageTest, SaysTheRowsTheBackupByNameAndTheRunLog) {
    // The run log path given here is shown in full, unlike the backup.
    EXPECT_EQ(completionMessage(completedReport(), u"C:\\site\\quilm_sqlite_db\\dtg-integrate.log"),
              u"データの統合が完了しました。\r\n"
              u"作業 24件、位置情報 1,000,000行を書き込みました。\r\n"
              u"すべてのテーブルで合計 1,000,027行です。\r\n"
              u"バックアップ：KSV_DTG_261212230501.DB\r\n"
              u"実行記録：C:\\site\\quilm_sqlite_db\\dtg-integrate.log");
}

// Loss lines come right after the first line, giving the table, the failed count and the first
// write error. The backup name keeps its "_2" suffix. An empty run log path leaves out the run log
// line.
TEST(CompletionMessageTest, LossesComeRightAfterTheFirstLineAndTheCountsFollow) {
    RunReport report = completedReport();
    report.backupPath = u"/srv/site/quilm_sqlite_db/KSV_DTG_261212230501_2.DB";
    report.table(TableId::LogCorrection).failed = 2;
    report.table(TableId::LogCorrection).firstWriteError = "UNIQUE constraint failed";
    EXPECT_EQ(completionMessage(report, u""),
              u"データの統合が完了しました。\r\n"
              u"一部のデータを統合できませんでした。\r\n"
              u"TBL_LOG_CORRECTION：2件を書き込めませんでした（UNIQUE constraint failed）\r\n"
              u"作業 24件、位置情報 1,000,000行を書き込みました。\r\n"
              u"すべてのテーブルで合計 1,000,027行です。\r\n"
              u"バックアップ：KSV_DTG_261212230501_2.DB");
}

// Without a backup path, the message has two lines.
TEST(StoppedMessageTest, NamesTheBackupThatStays) {
    RunReport report;
    EXPECT_EQ(stoppedMessage(report),
              u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。");
    report.backupPath = u"/srv/site/quilm_sqlite_db/KSV_DTG_261212230501.DB";
    EXPECT_EQ(stoppedMessage(report),
              u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
              u"作成したバックアップ（KSV_DTG_261212230501.DB）は残っています。");
    // The backup path is still set here, but backupRemoved switches the last lines to say that no
    // backup was kept.
    report.backupRemoved = true;
    EXPECT_EQ(stoppedMessage(report),
              u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。\r\n"
              u"何も変更されなかったため、\r\nバックアップは残していません。");
}

}  // namespace
}  // namespace dtg
