/*
 * Builds the SQL text and installation folders that the tests run against, and drives one Start
 * run without a window. The row builders all feed insertRow, which joins column names and literals
 * into one INSERT statement, with sqlText quoting the text values. swapRootCells edits a database
 * file's bytes directly and then reads the table back through SQLite. StartedRun and runStart
 * together give a finished run's report and what its view recorded.
 */
#include "Fixtures.h"

#include <stdexcept>
#include <utility>

#include "shell/RunController.h"

namespace dtg::test {

// Doubles each single quote inside the quoted text, so "it's" becomes 'it''s'.
std::string sqlText(std::string_view text) {
    std::string literal = "'";
    for (const char c : text) {
        literal += c;
        if (c == '\'') {
            literal += '\'';
        }
    }
    return literal + "'";
}

std::string insertRow(std::string_view table, const ColumnValues& values) {
    std::string columns;
    std::string literals;
    for (const auto& [column, literal] : values) {
        // The separator is only added once a column is already there, so the first pair gets no
        // leading comma.
        columns += (columns.empty() ? "" : ", ") + column;
        literals += (literals.empty() ? "" : ", ") + literal;
    }
    return "INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + literals + ");\n";
}

std::string groupRow(int32_t seq, int32_t thread, int32_t depth, std::string_view name) {
    return insertRow("TBL_GROUP_INFO", {{"SEQ", std::to_string(seq)},
                                        {"G_THREAD", std::to_string(thread)},
                                        {"G_DEPTH", std::to_string(depth)},
                                        {"GROUP_NAME", sqlText(name)}});
}

std::string workRow(int32_t seq, std::string_view workName) {
    return insertRow("TBL_WORK_INFO", {{"SEQ", std::to_string(seq)},
                                       {"CAR_NAME", sqlText("car")},
                                       {"WORK_NAME", sqlText(workName)},
                                       {"REGIST_DATE", sqlText("2024-01-01 00:00:00")}});
}

std::string fuelRow(int32_t seq, std::string_view registDate) {
    return insertRow("TBL_FUEL_AMOUNT", {{"SEQ", std::to_string(seq)},
                                         {"CAR_NAME", sqlText("car")},
                                         {"FUEL_AMOUNT", sqlText("40.5")},
                                         {"REGIST_DATE", sqlText(registDate)}});
}

std::string oneRowEachTable() {
    // These inserts without a column list depend on the schema's column order; groupRow names its
    // columns instead.
    return "INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, 'G');"
           "INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM) VALUES (1, 'd', 'L');"
           "INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, GROUP_SEQ) VALUES (1, 't', 'c', 1);"
           "INSERT INTO TBL_WORK_INFO VALUES (1, 'c', 'w', 'd');"
           "INSERT INTO TBL_DRIVE_INFO_FILE (CAR_NAME, WORK_SEQ) VALUES ('c', 1);"
           "INSERT INTO TBL_ECO_LOCATION (VIN_NUM, WORK_SEQ) VALUES ('V', 1);"
           "INSERT INTO TBL_FUEL_AMOUNT (SEQ, CAR_NAME) VALUES (1, 'c');"
           "INSERT INTO TBL_LOG_CORRECTION VALUES ('c', 'b', 'a', 1, 'f');";
}

std::string locationRows(int rows, int secondData) {
    // randomblob takes a byte count and hex writes two digits per byte, so 1400 gives 700 bytes
    // and 1400 digits; an odd count loses one digit.
    const std::string data =
        secondData > 0 ? "hex(randomblob(" + std::to_string(secondData / 2) + "))" : "NULL";
    // The recursive CTE counts i from 1 up to `rows`, and the zero-padded printf makes GPS_TIME
    // sort as text in the same order as i ('00000009' comes before '00000010').
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO TBL_LOG_LOCATION (VIN_NUM, GPS_TIME, WORK_SEQ, SECOND_DATA) "
           "SELECT 'V', printf('%08d', i), 1, " +
           data + " FROM n;";
}

std::string workSeqRow(std::string_view table, int32_t workSeq, std::string_view carName) {
    return insertRow(table,
                     {{"CAR_NAME", sqlText(carName)}, {"WORK_SEQ", std::to_string(workSeq)}});
}

int64_t swapRootCells(const std::filesystem::path& file, const std::string& table) {
    const std::size_t pageSize = std::stoul(queryValue(file, "PRAGMA page_size"));
    const std::size_t root = std::stoul(
        queryValue(file, "SELECT rootpage FROM sqlite_master WHERE name = " + sqlText(table)));
    std::string bytes = fileBytes(file);
    // The page header follows the file header on page 1 only.
    const std::size_t header = (root - 1) * pageSize + (root == 1 ? 100 : 0);
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
    constexpr unsigned char kInteriorTablePage = 0x05;
    // The cell count is stored big-endian in bytes 3 and 4 of the page header.
    const std::size_t cells = byte(header + 3) * 256u + byte(header + 4);
    if (byte(header) != kInteriorTablePage || cells < 4) {
        throw std::runtime_error(table + ": the root page is no interior page of four cells");
    }
    // The cell pointer array follows the interior page's 12-byte header, two bytes a cell.
    const std::size_t first = header + 12 + 2 * 1;
    const std::size_t second = header + 12 + 2 * 3;
    for (std::size_t i = 0; i < 2; ++i) {
        std::swap(bytes.at(first + i), bytes.at(second + i));
    }
    writeFile(file, bytes);
    // The self-join on rowid goes through rowid lookups, so it counts only the rows that a lookup
    // still reaches.
    return std::stoll(queryValue(file, "SELECT count(*) FROM " + table + " AS a CROSS JOIN " +
                                           table + " AS b ON b.rowid = a.rowid"));
}

// Members are built in the order they are declared, so dir exists before folder uses its path, and
// view exists before the run writes into it.
StartedRun::StartedRun(const std::string& dtgSql, const std::string& ksvSql)
    : folder(makeInstallFolder(dir.path(), dtgSql, ksvSql)), report(runStart(dir.path(), view)) {}

RunReport runStart(const std::filesystem::path& root, RecordingView& view,
                   std::function<std::tm()> clock) {
    FormEnvironment environment;
    environment.settingsPath = (root / "no-settings.INI").string();
    environment.localTime = std::move(clock);
    RunController run(view, std::move(environment));
    // The folder is set before startClicked, so the run reads it as the installation folder.
    view.presetFolder(utf16(root.string()));
    run.startClicked();
    return run.lastReport();
}

}  // namespace dtg::test
