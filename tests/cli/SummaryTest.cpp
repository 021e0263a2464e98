// The text summary in a console 80 columns wide: display widths (a full-width character takes two
// columns), and every line of every kind of summary within 80 columns with counts of ten million,
// long Japanese paths and errors folded without losing a character.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "cli/Summary.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

// ---- display width

struct WidthCase {
    // name labels the instantiated test through test::CaseName; width is the expected number of
    // console columns.
    std::string name;
    std::string text;
    std::size_t width;
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, CountsTheColumnsAConsoleShows) {
    EXPECT_EQ(displayWidth(GetParam().text), GetParam().width);
}

// Full-width characters count two columns and half-width ones one: ＭＳ ゴシック is six wide characters
// and an ASCII space, 6×2+1=13; C:\データ\a.DB is 3+6+5=14. The combining mark adds nothing, giving
// 2; control characters add nothing, so a\r\tb is 2; bytes that form no character count one each,
// giving 3.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidthTest,
                         ::testing::Values(WidthCase{"Ascii", "TBL_DRIVE_INFO_FILE", 19},
                                           WidthCase{"Kanji", "統合", 4},
                                           WidthCase{"FullWidthPunctuation", "（）：、。", 10},
                                           WidthCase{"FullWidthLetters", "ＭＳ ゴシック", 13},
                                           WidthCase{"HalfWidthKatakana", "ｶﾀｶﾅ", 4},
                                           WidthCase{"PathWithJapanese", "C:\\データ\\a.DB", 14},
                                           WidthCase{"CombiningVoicedMark", "か\xE3\x82\x99", 2},
                                           WidthCase{"AmbiguousShownWide", "…○", 4},
                                           WidthCase{"ControlCharacters", "a\r\tb", 2},
                                           WidthCase{"InvalidBytes", "\xFF\xE3\x81", 3},
                                           WidthCase{"Empty", "", 0}),
                         test::CaseName{});

// ---- every summary within 80 columns

constexpr int64_t kTenMillion = 10'000'000;

// A path of about 150 columns with Japanese folder names, as an office PC may have one.
const std::string kLongPath =
    "C:\\Users\\営業所管理者\\Documents\\運行管理データ\\二〇二六年度\\本社営業所\\"
    "QUILM_VORANDE Analysis\\quilm_sqlite_db\\KSV_DTG_261212230501.DB";

// Sets every count of every table to ten million, then adds losses, a rollback, a backup and a log
// error only for the outcomes whose summary shows them.
RunReport largeReport(RunOutcome outcome) {
    RunReport report;
    report.outcome = outcome;
    // WouldProceed is the dry-run outcome, and the test then prints the dry-run summary instead.
    report.dryRun = outcome == RunOutcome::WouldProceed;
    for (TableReport& t : report.tables) {
        t.dtg.rowsRead = kTenMillion;
        t.reused = kTenMillion;
        t.written = kTenMillion;
        t.toWrite = kTenMillion;
        t.leftOutByRule = kTenMillion;
    }
    // Only these two outcomes carry write failures, cut or changed values and an early stop, all
    // on TBL_DRIVE_INFO_FILE plus one KSV table, so each kind of loss line appears with a long
    // text to fold.
    if (outcome == RunOutcome::CompletedWithLosses || outcome == RunOutcome::Interrupted) {
        TableReport& t = report.table(TableId::DriveFile);
        t.failed = kTenMillion;
        t.notReconciled = kTenMillion;
        t.firstWriteError =
            "UNIQUE constraint failed: TBL_DRIVE_INFO_FILE.CAR_NAME, "
            "TBL_DRIVE_INFO_FILE.FILE_NAME, TBL_DRIVE_INFO_FILE.WORK_SEQ";
        t.dtg.valuesCut = kTenMillion;
        t.dtg.valuesChanged = kTenMillion;
        t.dtg.stoppedEarly = true;
        // The 40 x's lengthen the stop reason so its line must be folded.
        t.dtg.stopReason = "文字列の変換に失敗しました：運行ファイル名「" + std::string(40, 'x') +
                           "」の長さが項目の長さを超えています";
        report.ksvTable(KsvTableId::Car).valuesCut = kTenMillion;
        report.ksvTable(KsvTableId::Car).stoppedEarly = true;
    }
    if (outcome == RunOutcome::Interrupted || outcome == RunOutcome::Stopped) {
        report.markRolledBack();
    }
    // A dry run writes nothing, so it reports no backup and no log error.
    if (!report.dryRun) {
        report.backupPath = test::utf16(kLongPath);
        // The log path is the backup's folder plus the log's name, followed by a reason, so the
        // line runs well past 80 columns.
        report.logError = kLongPath.substr(0, kLongPath.rfind('\\')) +
                          "\\dtg-integrate.log : アクセスが拒否されました。";
    }
    report.dtgWorks = kTenMillion;
    report.duplicateWorks = kTenMillion;
    return report;
}

// The first line that starts with `start` once the indented lines that a fold made of it are
// joined to it again.
std::string unfolded(const std::vector<std::string>& lines, const std::string& start) {
    // A continuation is any following line that starts with four spaces; those spaces are dropped
    // on joining, so a fold must split the text exactly without adding or losing characters. For
    // example, "backup: C:\a" followed by "    \b.DB" rejoins as "backup: C:\a\b.DB". When nothing
    // matches, a marker text is returned so the failed comparison shows it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string text = lines[i];
        for (std::size_t next = i + 1; next < lines.size() && lines[next].rfind("    ", 0) == 0;
             ++next) {
            text += lines[next].substr(4);
        }
        if (text.rfind(start, 0) == 0) {
            return text;
        }
    }
    return "<not found: " + start + ">";
}

struct FitCase {
    std::string name;
    RunOutcome outcome;
    std::size_t countsPerTable;           // of ten million, on each table's line
    std::vector<std::string> lineStarts;  // a line starts with each of these
};

class SummaryFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(SummaryFitTest, EveryLineFitsInEightyColumnsAndNothingIsLost) {
    const RunReport report = largeReport(GetParam().outcome);
    std::ostringstream out;
    // A dry-run report is printed by its own printer.
    if (report.dryRun) {
        printDryRunSummary(report, out);
    } else {
        printSummary(report, out);
    }
    const std::vector<std::string> lines = test::linesOf(out.str());
    for (const std::string& line : lines) {
        // Lengths are measured in display columns, so each full-width character counts two against
        // kSummaryColumns.
        EXPECT_LE(displayWidth(line), kSummaryColumns) << line;
    }
    // Each table's line holds its counts whole.
    const std::string count = "10,000,000";
    // Each table's line is found by its name and a space, then rejoined; a count split across a
    // fold would not be found, so the tally checks that no count was broken.
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const std::string name = tableName(static_cast<TableId>(i));
        const std::string line = unfolded(lines, name + " ");
        std::size_t counts = 0;
        for (std::size_t at = line.find(count); at != std::string::npos;
             at = line.find(count, at + 1)) {
            ++counts;
        }
        EXPECT_EQ(counts, GetParam().countsPerTable) << line;
    }
    for (const std::string& start : GetParam().lineStarts) {
        // The not-found marker fails this prefix test, so every expected line must really be
        // present.
        EXPECT_EQ(unfolded(lines, start).rfind(start, 0), 0u) << out.str();
    }
    if (!report.dryRun) {
        // The backup line must rejoin to the whole long path, and the log line to the whole error
        // text.
        EXPECT_EQ(unfolded(lines, "backup: "), "backup: " + kLongPath);
        EXPECT_EQ(unfolded(lines, "実行ログ"),
                  "実行ログを書き込めませんでした：" + report.logError);
    }
}

// Completed and the dry run expect three counts on each table's line, while Interrupted and
// Stopped expect two. Only CompletedWithLosses expects the loss lines, which matches what
// largeReport fills in.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryFitTest,
    ::testing::Values(
        FitCase{
            "Completed", RunOutcome::Completed, 3, {"TBL_DRIVE_INFO_FILE: 10,000,000 not carried"}},
        FitCase{"CompletedWithLosses",
                RunOutcome::CompletedWithLosses,
                3,
                {"TBL_DRIVE_INFO_FILE: 10,000,000 rows refused by KSV_DTG.DB: UNIQUE",
                 "TBL_DRIVE_INFO_FILE: 10,000,000 rows could not be reconciled",
                 "TBL_DRIVE_INFO_FILE: 10,000,000 values cut",
                 "TBL_DRIVE_INFO_FILE: 10,000,000 values changed",
                 "TBL_DRIVE_INFO_FILE: read stopped after 10,000,000 rows: 文字列",
                 "KSV TBL_CAR_INFO: 10,000,000 values cut"}},
        FitCase{"Interrupted", RunOutcome::Interrupted, 2, {"rolled back: "}},
        FitCase{"Stopped", RunOutcome::Stopped, 2, {"rolled back: "}},
        FitCase{"DryRun",
                RunOutcome::WouldProceed,
                3,
                {"works already in KSV_DTG.DB: 10,000,000 of 10,000,000", "dry run: "}}),
    test::CaseName{});

}  // namespace
}  // namespace dtg
