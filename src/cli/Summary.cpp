/*
 * Turns a finished run's report into the console's text or JSON. printSummary and
 * printDryRunSummary build one row of counts per table under a list of headings. addAlreadyThere
 * adds a column to both when only new works were taken, and printCountTable pads each cell by
 * displayed width. Free-text lines (errors, paths, notes) go through printFolded, which walks the
 * UTF-8 with decodeAt and codePointWidth and breaks it at kSummaryColumns. The JSON printers build
 * an nlohmann::json object and write it through jsonText. No state is kept between calls.
 */
#include "cli/Summary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "db/Messages.h"
#include "model/Text.h"
#include "run/ReportJson.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"

namespace dtg {

namespace {

// Code points a console shows two columns wide: East Asian wide and full-width characters, and
// the ambiguous ones a Japanese console shows wide too (counting them wide can only leave room).
constexpr std::array<std::pair<char32_t, char32_t>, 26> kWide = {{
    {0x00A7, 0x00A8},   {0x00B0, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B6}, {0x00D7, 0x00D7},
    {0x00F7, 0x00F7},   {0x0391, 0x03C9}, {0x0401, 0x0451}, {0x1100, 0x115F}, {0x2010, 0x203B},
    {0x2103, 0x2103},   {0x2190, 0x22FF}, {0x2460, 0x24FF}, {0x2500, 0x26FF}, {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
    {0x20000, 0x3FFFD},
}};

// Code points that take no column of their own: combining marks, joiners, variation selectors.
constexpr std::array<std::pair<char32_t, char32_t>, 6> kZero = {{
    {0x0300, 0x036F},
    {0x200B, 0x200F},
    {0x3099, 0x309A},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
}};

// Ranges are inclusive and scanned in full, so their order in the table does not matter.
bool within(char32_t c, const auto& ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const auto& r) { return c >= r.first && c <= r.second; });
}

std::size_t codePointWidth(char32_t c) {
    // C0 controls, DEL and the C1 range take no column. The zero-width test comes before the wide
    // one because the ranges overlap: 0x3099 lies inside the wide range 0x3041–0x33FF yet counts
    // 0.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || within(c, kZero)) {
        return 0;
    }
    return within(c, kWide) ? 2 : 1;
}

// The code point that starts at `text[at]` and the bytes it takes; an invalid or cut sequence is
// one byte, shown as one replacement character.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    // `at` must be below text.size(); every caller checks that before calling.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1};
    }
    // The count of bytes follows from the UTF-8 lead byte. A lead with no length (a continuation
    // byte, 0xC0 or 0xC1) falls to the replacement path.
    const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                               : lead >= 0xE0                ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    // A sequence cut off by the end of the text gives one byte, so the caller moves on one byte
    // and carries on.
    if (length == 0 || at + length > text.size()) {
        return {0xFFFD, 1};
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For "é" (C3 A9) c starts at 0x03, then becomes (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // A byte that is not a continuation ends the sequence. Only the lead is consumed, so that
        // byte is decoded next as a start of its own.
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    return {c, length};
}

std::string grouped(int64_t number) {
    return toUtf8(groupedNumber(number));
}

// Folds one line of text into lines of at most kSummaryColumns columns: the first as it starts,
// the others indented by four spaces. A break goes after the last space or path separator of a
// piece when there is one in its second half, else where the columns end; a character is never
// cut. A line break in the text starts a new indented line.
void printFolded(std::ostream& out, std::string_view text) {
    constexpr std::string_view kIndent = "    ";
    std::string_view indent;
    // The `<=` and the do-while print each piece at least once. An empty text still gives one
    // empty line.
    for (std::size_t lineStart = 0; lineStart <= text.size();) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // Carriage returns of CRLF text are stripped, so that none reaches the console to send the
        // cursor back.
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        do {
            // 80 columns for the first line, 76 for the indented ones that follow.
            const std::size_t room = kSummaryColumns - indent.size();
            std::size_t used = 0;
            std::size_t end = 0;
            std::size_t lastBreak = 0;
            std::size_t breakColumn = 0;
            while (end < line.size()) {
                const auto [c, bytes] = decodeAt(line, end);
                const std::size_t width = codePointWidth(c);
                // A character that would pass the room goes whole to the next line. A wide
                // character with one column left is moved, not split.
                if (used + width > room) {
                    break;
                }
                used += width;
                end += bytes;
                // The break is taken after the separator, so the space or separator ends the upper
                // line.
                if (c == ' ' || c == '/' || c == '\\') {
                    lastBreak = end;
                    breakColumn = used;
                }
            }
            // A break is only used when the line does not fit and the break column reaches half
            // the room. With room 80, a space at column 30 (30 × 2 = 60 < 80) is ignored and the
            // line is cut at column 80. A space at column 45 (90 ≥ 80) is used.
            if (end < line.size() && lastBreak > 0 && breakColumn * 2 >= room) {
                end = lastBreak;
            }
            out << indent << line.substr(0, end) << '\n';
            line.remove_prefix(end);
            indent = kIndent;
        } while (!line.empty());
        lineStart = lineEnd + 1;
    }
}

// A table of counts: the table names, then right-aligned columns each as wide as its heading or
// its largest count, two spaces apart.
void printCountTable(std::ostream& out, const std::vector<std::string>& headings,
                     const std::array<std::vector<int64_t>, kTableCount>& counts) {
    // The name column is as wide as the longest of the heading "table" and the table names.
    std::size_t nameWidth = displayWidth("table");
    for (std::size_t i = 0; i < kTableCount; ++i) {
        nameWidth = std::max(nameWidth, displayWidth(tableName(static_cast<TableId>(i))));
    }
    std::vector<std::size_t> widths;
    // Every row of `counts` must hold as many values as there are headings. addAlreadyThere keeps
    // this by adding a heading and one value per row together.
    for (std::size_t c = 0; c < headings.size(); ++c) {
        std::size_t width = displayWidth(headings[c]);
        for (const std::vector<int64_t>& row : counts) {
            width = std::max(width, grouped(row[c]).size());
        }
        widths.push_back(width);
    }
    // std::min keeps the padding from wrapping round when a text is wider than its column; such a
    // text is then written with no padding. For example, a column "not written" (11 columns)
    // holding "1,234" gets two spaces of gap and six of padding.
    const auto cell = [&](std::string& line, const std::string& text, std::size_t width) {
        line += "  ";
        line.append(width - std::min(width, displayWidth(text)), ' ');
        line += text;
    };
    std::string line = "table";
    line.append(nameWidth - displayWidth(line), ' ');
    for (std::size_t c = 0; c < headings.size(); ++c) {
        cell(line, headings[c], widths[c]);
    }
    out << line << '\n';
    for (std::size_t i = 0; i < kTableCount; ++i) {
        line = tableName(static_cast<TableId>(i));
        line.append(nameWidth - displayWidth(line), ' ');
        for (std::size_t c = 0; c < headings.size(); ++c) {
            cell(line, grouped(counts[i][c]), widths[c]);
        }
        out << line << '\n';
    }
}

// The lines of what a read did to a table's data: values cut or changed, a read that stopped.
void printReadNotes(std::ostream& out, const std::string& name, const ReadStats& stats) {
    // Each note is printed only when its count is above zero, so a clean read adds no lines.
    if (stats.valuesCut > 0) {
        printFolded(out,
                    name + ": " + grouped(stats.valuesCut) + " values cut to their field width");
    }
    if (stats.valuesChanged > 0) {
        printFolded(out, name + ": " + grouped(stats.valuesChanged) +
                             " values changed by the reading rules");
    }
    if (stats.stoppedEarly) {
        // The reason is appended only when there is one, so an empty stopReason leaves no trailing
        // colon.
        printFolded(out, name + ": read stopped after " + grouped(stats.rowsRead) + " rows" +
                             (stats.stopReason.empty() ? "" : ": " + stats.stopReason));
    }
}

void printNotReconciled(std::ostream& out, const std::string& name, const TableReport& t) {
    if (t.notReconciled > 0) {
        printFolded(out, name + ": " + grouped(t.notReconciled) + " rows could not be reconciled");
    }
}

// Only new works: a column of the rows left out because the KSV database has them.
void addAlreadyThere(const RunReport& report, std::vector<std::string>& headings,
                     std::array<std::vector<int64_t>, kTableCount>& counts) {
    if (!report.onlyNew) {
        return;
    }
    // A column is only added for a run that took only new works, so the plain summary keeps its
    // four columns.
    headings.emplace_back("already there");
    for (std::size_t i = 0; i < kTableCount; ++i) {
        counts[i].push_back(report.tables[i].alreadyThere);
    }
}

void printLogError(std::ostream& out, const RunReport& report) {
    if (!report.logError.empty()) {
        printFolded(out, toUtf8(msg::kConsoleLogNotWritten) + report.logError);
    }
}

}  // namespace

// The width is the sum over code points. An invalid byte decodes to U+FFFD and counts one column.
std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, bytes] = decodeAt(utf8, at);
        width += codePointWidth(c);
        at += bytes;
    }
    return width;
}

void printSummary(const RunReport& report, std::ostream& out) {
    std::array<std::vector<int64_t>, kTableCount> counts;
    std::vector<std::string> headings = {"read", "reused", "written", "not written"};
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        // "not written" adds the rows KSV_DTG.DB refused to those that could not be reconciled.
        // Both are then told apart in the lines below.
        counts[i] = {t.dtg.rowsRead, t.reused, t.written, t.failed + t.notReconciled};
    }
    addAlreadyThere(report, headings, counts);
    printCountTable(out, headings, counts);
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        const std::string name = tableName(static_cast<TableId>(i));
        if (t.failed > 0) {
            printFolded(out, name + ": " + grouped(t.failed) + " rows refused by KSV_DTG.DB" +
                                 (t.firstWriteError.empty() ? "" : ": " + t.firstWriteError));
        }
        printNotReconciled(out, name, t);
        printReadNotes(out, name, t.dtg);
        if (t.leftOutByRule > 0) {
            printFolded(out, name + ": " + grouped(t.leftOutByRule) + " not carried (WORK_SEQ -1)");
        }
    }
    // KSV tables get their own read notes, marked "KSV " so that a name shared with a DTG table
    // stays distinguishable.
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        printReadNotes(out, std::string("KSV ") + ksvTableName(static_cast<KsvTableId>(i)),
                       report.ksv[i]);
    }
    if (report.rolledBack) {
        out << "rolled back: KSV_DTG.DB is as it was before the run\n";
    }
    // A removed backup is reported instead of its path, since the file is gone.
    if (report.backupRemoved) {
        printFolded(out, "backup removed: it held the same bytes as KSV_DTG.DB after the rollback");
    } else if (!report.backupPath.empty()) {
        printFolded(out, "backup: " + toUtf8(report.backupPath));
    }
    for (const std::string& name : report.backupsRemoved) {
        printFolded(out, "older backup removed (BACKUPKEEP): " + name);
    }
    printLogError(out, report);
}

void printDryRunSummary(const RunReport& report, std::ostream& out) {
    std::array<std::vector<int64_t>, kTableCount> counts;
    std::vector<std::string> headings = {"to write", "reused", "left out"};
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        counts[i] = {t.toWrite, t.reused, t.leftOutByRule};
    }
    addAlreadyThere(report, headings, counts);
    printCountTable(out, headings, counts);
    for (std::size_t i = 0; i < kTableCount; ++i) {
        printNotReconciled(out, tableName(static_cast<TableId>(i)), report.tables[i]);
    }
    if (report.duplicateWorks > 0) {
        out << "works already in KSV_DTG.DB: " << grouped(report.duplicateWorks) << " of "
            << grouped(report.dtgWorks) << '\n';
    }
    // The free space may be unknown, and is then printed as the word "unknown".
    if (report.space) {
        out << "space: " << toUtf8(megabytes(report.space->needed)) << " needed, "
            << (report.space->free ? toUtf8(megabytes(*report.space->free))
                                   : std::string("unknown"))
            << " free\n";
    }
    out << "dry run: no backup made, nothing written\n";
}

void printRestoreSummary(const RunReport& report, std::ostream& out) {
    // Any outcome other than Restored is told as a rollback. runConsole calls this only for
    // Restored, Interrupted and Stopped.
    if (report.outcome == RunOutcome::Restored) {
        printFolded(out, "restored from: " + toUtf8(report.restoredFrom));
    } else {
        out << "rolled back: KSV_DTG.DB is as it was before the restore\n";
    }
    if (!report.backupPath.empty()) {
        printFolded(out, "backup: " + toUtf8(report.backupPath));
    }
    printLogError(out, report);
}

void printBackupList(const std::u16string& folder, const std::vector<BackupRow>& rows,
                     std::ostream& out) {
    if (rows.empty()) {
        printFolded(out, toUtf8(msg::kConsoleNoBackups) + toUtf8(folder));
        return;
    }
    // Only the size column is padded, right-aligned to the widest size. Names and times are
    // written as they are.
    std::size_t sizeWidth = 0;
    for (const BackupRow& row : rows) {
        sizeWidth = std::max(sizeWidth, displayWidth(toUtf8(row.size)));
    }
    for (const BackupRow& row : rows) {
        const std::string size = toUtf8(row.size);
        out << toUtf8(row.name) << "  " << toUtf8(row.time) << "  "
            << std::string(sizeWidth - displayWidth(size), ' ') << size << '\n';
        // The second line of each entry starts with two spaces. A fold of it takes the four-space
        // indent.
        printFolded(out, "  " + toUtf8(row.written));
    }
}

void printBackupListJson(const std::u16string& folder, const std::vector<BackupRow>& rows,
                         std::ostream& out) {
    nlohmann::json backups = nlohmann::json::array();
    for (const BackupRow& row : rows) {
        backups.push_back({{"name", toUtf8(row.name)},
                           {"path", toUtf8(row.path)},
                           {"time", toUtf8(row.time)},
                           {"bytes", row.bytes},
                           {"written", toUtf8(row.written)}});
    }
    const nlohmann::json object = {{"folder", toUtf8(folder)}, {"backups", std::move(backups)}};
    out << jsonText(object, 2) << '\n';
}

void printSummaryJson(const RunReport& report, int exitStatus,
                      const std::vector<std::string>& messages, std::ostream& out) {
    nlohmann::json object = reportJson(report);
    // These keys are set after reportJson, so they overwrite any key of the same name it holds.
    object["exitStatus"] = exitStatus;
    object["messages"] = messages;
    // An empty logError becomes JSON null rather than an empty string, so a reader can test it as
    // absent.
    object["logError"] =
        report.logError.empty() ? nlohmann::json(nullptr) : nlohmann::json(report.logError);
    out << jsonText(object, 2) << '\n';
}

}  // namespace dtg
