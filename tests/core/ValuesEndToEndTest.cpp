// Values through a whole run: a DTG row of each table in, the KSV row read back out. Every column
// reaches its own column, texts keep their quotes, percent signs, backslashes and Japanese,
// texts longer than their field are cut at a character boundary and counted, NULL text arrives
// as '' and integers follow the strtol rule clamped to 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::insertRow;
using test::Rows;
using test::sqlText;
using test::StartedRun;

// Returns unit concatenated count times; a count of 0 gives an empty string.
std::string repeat(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// "<prefix>01" .. "<prefix><count>": a different value for each of many columns.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> values;
    for (int i = 1; i <= count; ++i) {
        // Values below 10 get a leading zero, so count 19 with prefix "e" gives "e01" through
        // "e19".
        values.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
    }
    return values;
}

// The nineteen text columns shared by TBL_ECO_LOCATION and TBL_LOG_LOCATION, in table order.
const std::vector<std::string> kPositionColumns = {
    "VIN_NUM",        "CAR_TYPE",     "CAR_NAME",        "LICENSE_NUM",
    "PRODUCT_NUM",    "LONGITUDE",    "LONGITUDE_POINT", "LATITUDE",
    "LATITUDE_POINT", "ANGLE",        "VELOCITY",        "RPM",
    "SUM_DISTANCE",   "DAY_DISTANCE", "MIN_DISTANCE",    "EVENT_CODE",
    "GPS_TIME",       "RECEIVE_TIME", "ADDRESS"};

test::ColumnValues positionValues(const std::vector<std::string>& values) {
    test::ColumnValues columns;
    // Pairs column i with values[i] as an SQL text literal, so values needs at least nineteen
    // entries.
    for (std::size_t i = 0; i < kPositionColumns.size(); ++i) {
        columns.emplace_back(kPositionColumns[i], sqlText(values[i]));
    }
    return columns;
}

// ---- one row of each table, in and out

struct RowCase {
    std::string name;
    // The table whose report entry is checked.
    TableId table;
    // SQL that fills the DTG database.
    std::string dtgSql;
    // SQL that seeds the KSV database before the run.
    std::string ksvSql;
    std::string readBack;  // the rows this run added to the KSV database
    // The rows readBack must return, each value as text.
    Rows expected;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

// SECOND_DATA at its full width: 1499 characters, the last one marked so that a cut shows.
std::string secondData() {
    std::string text;
    for (int i = 0; i < 1499; ++i) {
        text += static_cast<char>('0' + i % 10);
    }
    // The digits cycle 0 to 9 over 1499 characters; the last is replaced by 'Z', so losing even
    // one character changes the text. The SECOND_DATA field is 1500 wide, so 1499 characters fit
    // whole.
    text.back() = 'Z';
    return text;
}

// A Japanese address of 199 characters, the width of the address fields less one.
const std::string kAddress = repeat("東京都千代田区", 28) + "丸の内";

std::vector<RowCase> rowCases() {
    const std::string group = test::groupRow(3, 1000, 1, "本社");
    const std::string ksvGroup = test::groupRow(4, 1000, 1, "本社");
    const std::string carColumns =
        "SEQ, CAR_TYPE, CAR_NAME, STOP_SPEED, STOP_TIME, ACCEL_SPEED, DECEL_SPEED, ECHO_SPEED, "
        "ECHO_TIME, GROUP_SEQ, DRIVER_SEQ, REGIST_DATE, UPDATE_DATE";
    const std::string carRow =
        "INSERT INTO TBL_CAR_INFO (" + carColumns +
        ") VALUES (5, 'T1', '品川100あ1234', '5', '10', '8', '9', '80', '60', 3, 77, "
        "'2015-01-03', '2015-01-04');";

    std::vector<std::string> eco = numbered("e", 19);
    Rows ecoOut = {eco};
    // The DTG work 7 is expected as KSV work 58, one above the KSV database's existing work 57, so
    // 58 follows the nineteen position values.
    ecoOut[0].push_back("58");
    std::vector<std::string> location = numbered("l", 19);
    Rows locationOut = {location};
    // The expected Location row is the nineteen position values, WORK_SEQ 58, then BRAKE, the
    // whole SECOND_DATA and FILE_STATUS.
    locationOut[0].insert(locationOut[0].end(), {"58", "BRK", secondData(), "FST"});
    test::ColumnValues locationIn = positionValues(location);
    locationIn.insert(locationIn.end(), {{"WORK_SEQ", "7"},
                                         {"BRAKE", "'BRK'"},
                                         {"SECOND_DATA", sqlText(secondData())},
                                         {"FILE_STATUS", "'FST'"}});
    test::ColumnValues ecoIn = positionValues(eco);
    ecoIn.emplace_back("WORK_SEQ", "7");

    const std::string work7 = test::workRow(7, "配送");
    const std::string ksvWork57 = test::workRow(57, "old");
    // Twenty-nine characters, one less than the 30-unit fields it fills.
    const std::string value = repeat("値", 29);

    // In the KSV database, new rows are numbered one above its highest key: group 7 gives SEQ 8
    // with G_THREAD 3000 + 1000, driver 12 gives 13, car 20 gives 21, work 57 gives 58, fuel 40
    // gives 41, and an empty car table starts at 1. Each text is at most its field width less one;
    // the group name is 49 × 2 + 1 = 99 characters in a field of 100.
    return {
        // A new top-level group: the next SEQ and a thread 1000 above the highest.
        {"Group", TableId::Group,
         insertRow("TBL_GROUP_INFO", {{"SEQ", "2"},
                                      {"G_THREAD", "500"},
                                      {"G_DEPTH", "1"},
                                      {"GROUP_NAME", sqlText(repeat("営業", 49) + "部")}}),
         test::groupRow(7, 3000, 1, "既存"), "SELECT * FROM TBL_GROUP_INFO WHERE SEQ <> 7",
         Rows{{"8", "4000", "1", repeat("営業", 49) + "部"}}},
        // GROUP_SEQ stays the DTG value although group 3 is the KSV group 4; USE_FLAG is not
        // carried, so the column keeps its default '1'.
        {"Driver", TableId::Driver,
         group + insertRow("TBL_DRIVER_INFO", {{"SEQ", "40"},
                                               {"DRIVER_NAME", "'山田 太郎'"},
                                               {"LICENSE_NUM", "'L-100'"},
                                               {"LICENSE_REG_DATE", "'2010-04-01'"},
                                               {"LICENSE_LIMIT_DATE", "'2025-04-01'"},
                                               {"LICENSE_TYPE", "'大型'"},
                                               {"GROUP_SEQ", "3"},
                                               {"USE_FLAG", "'0'"},
                                               {"REGIST_DATE", "'2015-01-01 09:00:00'"},
                                               {"UPDATE_DATE", "'2015-02-01 09:00:00'"}}),
         ksvGroup + insertRow("TBL_DRIVER_INFO", {{"SEQ", "12"}}),
         "SELECT * FROM TBL_DRIVER_INFO WHERE SEQ <> 12",
         Rows{{"13", "山田 太郎", "L-100", "2010-04-01", "2025-04-01", "大型", "3", "1",
               "2015-01-01 09:00:00", "2015-02-01 09:00:00"}}},
        // GROUP_SEQ is the group's KSV key; DRIVER_SEQ is not carried and keeps its default.
        {"Car", TableId::Car, group + carRow, ksvGroup + insertRow("TBL_CAR_INFO", {{"SEQ", "20"}}),
         "SELECT * FROM TBL_CAR_INFO WHERE SEQ <> 20",
         Rows{{"21", "T1", "品川100あ1234", "5", "10", "8", "9", "80", "60", "4", "-1",
               "2015-01-03", "2015-01-04"}}},
        // Columns are found by name, in any order and beside columns of the table's own.
        {"CarTableInAnotherColumnOrder", TableId::Car,
         "DROP TABLE TBL_CAR_INFO;"
         "CREATE TABLE TBL_CAR_INFO (EXTRA_FIRST TEXT, UPDATE_DATE TEXT, REGIST_DATE TEXT, "
         "DRIVER_SEQ INTEGER, GROUP_SEQ INTEGER, NOTE TEXT, ECHO_TIME TEXT, ECHO_SPEED TEXT, "
         "DECEL_SPEED TEXT, ACCEL_SPEED TEXT, STOP_TIME TEXT, STOP_SPEED TEXT, CAR_NAME TEXT, "
         "CAR_TYPE TEXT, SEQ INTEGER, EXTRA_LAST INTEGER);" +
             group + carRow +
             "UPDATE TBL_CAR_INFO SET EXTRA_FIRST = 'x', NOTE = 'y', EXTRA_LAST = 9;",
         ksvGroup, "SELECT * FROM TBL_CAR_INFO",
         Rows{{"1", "T1", "品川100あ1234", "5", "10", "8", "9", "80", "60", "4", "-1", "2015-01-03",
               "2015-01-04"}}},
        {"Work", TableId::Work,
         insertRow("TBL_WORK_INFO", {{"SEQ", "7"},
                                     {"CAR_NAME", "'CAR-01'"},
                                     {"WORK_NAME", "'配送ルート'"},
                                     {"REGIST_DATE", "'2015-01-02 10:00:00'"}}),
         ksvWork57, "SELECT * FROM TBL_WORK_INFO WHERE SEQ <> 57",
         Rows{{"58", "CAR-01", "配送ルート", "2015-01-02 10:00:00"}}},
        // The KSV database numbers the row itself; the DTG ID is not carried.
        {"DriveFile", TableId::DriveFile,
         work7 + insertRow("TBL_DRIVE_INFO_FILE", {{"ID", "500"},
                                                   {"CAR_NAME", "'CAR-01'"},
                                                   {"LICENSE_NUM", "'L-100'"},
                                                   {"START_TIME", "'2015-01-02 08:00:00'"},
                                                   {"STOP_TIME", "'2015-01-02 17:00:00'"},
                                                   {"FILE_CREATE_TIME", "'2015-01-02 17:05:00'"},
                                                   {"PRODUCT_NUM", "'P-1'"},
                                                   {"WORK_SEQ", "7"}}),
         ksvWork57, "SELECT * FROM TBL_DRIVE_INFO_FILE",
         Rows{{"1", "CAR-01", "L-100", "2015-01-02 08:00:00", "2015-01-02 17:00:00",
               "2015-01-02 17:05:00", "P-1", "58"}}},
        {"EcoLocation", TableId::EcoLocation, work7 + insertRow("TBL_ECO_LOCATION", ecoIn),
         ksvWork57, "SELECT * FROM TBL_ECO_LOCATION", ecoOut},
        // Long Japanese text in every column: the row is several kilobytes of UTF-8.
        {"Event", TableId::Event,
         work7 + insertRow("TBL_EVENT_DATA", {{"CAR_NAME", sqlText(repeat("車", 49))},
                                              {"LICENSE_NUM", sqlText(repeat("免", 49))},
                                              {"START_TIME", sqlText(value)},
                                              {"STOP_TIME", sqlText(value)},
                                              {"START_ADDRESS", sqlText(kAddress)},
                                              {"END_ADDRESS", sqlText(kAddress)},
                                              {"EVENT_CODE", sqlText(repeat("急", 9))},
                                              {"DATA_VALUE1", "'d1'"},
                                              {"DATA_VALUE2", "'d2'"},
                                              {"DATA_VALUE3", "'d3'"},
                                              {"S_LATITUDE", "'35.1'"},
                                              {"S_LONGITUDE", "'139.1'"},
                                              {"E_LATITUDE", "'35.2'"},
                                              {"E_LONGITUDE", sqlText(value)},
                                              {"WORK_SEQ", "7"},
                                              {"PRODUCT_NUM", sqlText(value)}}),
         ksvWork57, "SELECT * FROM TBL_EVENT_DATA",
         Rows{{repeat("車", 49), repeat("免", 49), value, value, kAddress, kAddress,
               repeat("急", 9), "d1", "d2", "d3", "35.1", "139.1", "35.2", value, "58", value}}},
        {"Fuel", TableId::Fuel,
         insertRow("TBL_FUEL_AMOUNT", {{"SEQ", "2"},
                                       {"CAR_NAME", "'CAR-01'"},
                                       {"FUEL_DATE", "'2015-01-05'"},
                                       {"FUEL_TIME", "'12:30'"},
                                       {"FUEL_AMOUNT", "'45.5'"},
                                       {"REGIST_DATE", "'2015-01-05 12:31:00'"},
                                       {"UPDATE_DATE", "'2015-01-06 08:00:00'"}}),
         test::fuelRow(40, "2014-01-01"), "SELECT * FROM TBL_FUEL_AMOUNT WHERE SEQ <> 40",
         Rows{{"41", "CAR-01", "2015-01-05", "12:30", "45.5", "2015-01-05 12:31:00",
               "2015-01-06 08:00:00"}}},
        {"LogCorrection", TableId::LogCorrection,
         work7 + insertRow("TBL_LOG_CORRECTION", {{"CAR_NAME", "'CAR-01'"},
                                                  {"BEFORE_GPS_TIME", "'2015-01-02 08:00:00'"},
                                                  {"AFTER_GPS_TIME", "'2015-01-02 08:00:09'"},
                                                  {"WORK_SEQ", "7"},
                                                  {"FILE_NAME", "'log_0102.dat'"}}),
         ksvWork57, "SELECT * FROM TBL_LOG_CORRECTION",
         Rows{{"CAR-01", "2015-01-02 08:00:00", "2015-01-02 08:00:09", "58", "log_0102.dat"}}},
        // BRAKE, SECOND_DATA and FILE_STATUS each reach their own column, SECOND_DATA whole.
        {"Location", TableId::Location, work7 + insertRow("TBL_LOG_LOCATION", locationIn),
         ksvWork57, "SELECT * FROM TBL_LOG_LOCATION", locationOut},
    };
}

class TableRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRowTest, TheDtgRowArrivesInTheKsvTable) {
    const RowCase& c = GetParam();
    StartedRun run(c.dtgSql, c.ksvSql);

    // Each readBack leaves out the rows the KSV SQL seeded, so only the rows the run added are
    // compared.
    EXPECT_EQ(run.ksv(c.readBack), c.expected);
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
    // The only outcome line expected is the completion message.
    EXPECT_EQ(test::outcomeLines(run.view.messagesUtf8()),
              std::vector<std::string>{"データの統合が完了しました。"});
    const TableReport& table = run.report.table(c.table);
    EXPECT_EQ(table.dtg.rowsRead, 1);
    // No text in these cases reaches its field width, so nothing is cut and the run completes
    // without losses.
    EXPECT_EQ(table.dtg.valuesCut, 0);
    EXPECT_FALSE(table.dtg.stoppedEarly);
    EXPECT_EQ(table.written, 1);
    EXPECT_EQ(table.failed, 0);
}

INSTANTIATE_TEST_SUITE_P(EachTable, TableRowTest, ::testing::ValuesIn(rowCases()),
                         test::CaseName());

// ---- field widths: a text of N units in a field of N arrives as its first N - 1

struct WidthCase {
    std::string name;
    TableId table;
    // Each text column, paired with its field width in units.
    std::vector<std::pair<std::string, std::size_t>> textColumns;  // column, field width
    // The non-text columns the row needs, such as SEQ or WORK_SEQ.
    test::ColumnValues otherColumns;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << c.name;
}

// A text of `width` ASCII characters, different for each column index.
std::string fullText(std::size_t column, std::size_t width) {
    std::string text(1, static_cast<char>('A' + column));
    while (text.size() < width) {
        // After the leading letter, character i is the digit i % 10; column 1 with width 10 gives
        // "B123456789".
        text += static_cast<char>('0' + text.size() % 10);
    }
    return text;
}

std::vector<std::pair<std::string, std::size_t>> positionWidths() {
    // Widths of the nineteen position columns that the two location tables share.
    return {
        {"VIN_NUM", 50},        {"CAR_TYPE", 10},     {"CAR_NAME", 50},        {"LICENSE_NUM", 50},
        {"PRODUCT_NUM", 30},    {"LONGITUDE", 30},    {"LONGITUDE_POINT", 10}, {"LATITUDE", 30},
        {"LATITUDE_POINT", 10}, {"ANGLE", 10},        {"VELOCITY", 10},        {"RPM", 30},
        {"SUM_DISTANCE", 30},   {"DAY_DISTANCE", 30}, {"MIN_DISTANCE", 30},    {"EVENT_CODE", 10},
        {"GPS_TIME", 30},       {"RECEIVE_TIME", 30}, {"ADDRESS", 200}};
}

std::vector<WidthCase> widthCases() {
    auto location = positionWidths();
    // The location table adds three columns of its own; SECOND_DATA is 1500 wide.
    location.insert(location.end(), {{"BRAKE", 10}, {"SECOND_DATA", 1500}, {"FILE_STATUS", 10}});
    return {
        {"Group",
         TableId::Group,
         {{"GROUP_NAME", 100}},
         {{"SEQ", "1"}, {"G_THREAD", "1000"}, {"G_DEPTH", "1"}}},
        {"Driver",
         TableId::Driver,
         {{"DRIVER_NAME", 100},
          {"LICENSE_NUM", 50},
          {"LICENSE_REG_DATE", 30},
          {"LICENSE_LIMIT_DATE", 30},
          {"LICENSE_TYPE", 50},
          {"REGIST_DATE", 30},
          {"UPDATE_DATE", 30}},
         {{"SEQ", "1"}}},
        {"Car",
         TableId::Car,
         {{"CAR_TYPE", 50},
          {"CAR_NAME", 50},
          {"STOP_SPEED", 10},
          {"STOP_TIME", 30},
          {"ACCEL_SPEED", 10},
          {"DECEL_SPEED", 10},
          {"ECHO_SPEED", 10},
          {"ECHO_TIME", 10},
          {"REGIST_DATE", 30},
          {"UPDATE_DATE", 30}},
         {{"SEQ", "1"}}},
        {"Work",
         TableId::Work,
         {{"CAR_NAME", 50}, {"WORK_NAME", 50}, {"REGIST_DATE", 30}},
         {{"SEQ", "1"}}},
        // WORK_SEQ -1 would leave the drive file out.
        {"DriveFile",
         TableId::DriveFile,
         {{"CAR_NAME", 50},
          {"LICENSE_NUM", 50},
          {"START_TIME", 30},
          {"STOP_TIME", 30},
          {"FILE_CREATE_TIME", 30},
          {"PRODUCT_NUM", 30}},
         {{"WORK_SEQ", "0"}}},
        {"EcoLocation", TableId::EcoLocation, positionWidths(), {}},
        {"Event",
         TableId::Event,
         {{"CAR_NAME", 50},
          {"LICENSE_NUM", 50},
          {"START_TIME", 30},
          {"STOP_TIME", 30},
          {"START_ADDRESS", 200},
          {"END_ADDRESS", 200},
          {"EVENT_CODE", 10},
          {"DATA_VALUE1", 30},
          {"DATA_VALUE2", 30},
          {"DATA_VALUE3", 30},
          {"S_LATITUDE", 30},
          {"S_LONGITUDE", 30},
          {"E_LATITUDE", 30},
          {"E_LONGITUDE", 30},
          {"PRODUCT_NUM", 30}},
         {}},
        {"Fuel",
         TableId::Fuel,
         {{"CAR_NAME", 50},
          {"FUEL_DATE", 30},
          {"FUEL_TIME", 30},
          {"FUEL_AMOUNT", 10},
          {"REGIST_DATE", 30},
          {"UPDATE_DATE", 30}},
         {{"SEQ", "1"}}},
        {"LogCorrection",
         TableId::LogCorrection,
         {{"CAR_NAME", 50}, {"BEFORE_GPS_TIME", 30}, {"AFTER_GPS_TIME", 30}, {"FILE_NAME", 100}},
         {}},
        {"Location", TableId::Location, location, {}},
    };
}

class FieldWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FieldWidthTest, EveryTextOneUnitTooLongIsCutAndCounted) {
    const WidthCase& c = GetParam();
    const std::string table = tableName(c.table);
    test::ColumnValues values = c.otherColumns;
    std::string columns;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.textColumns.size(); ++i) {
        const auto& [column, width] = c.textColumns[i];
        // Each text is exactly as long as its field, one unit too long for it.
        const std::string text = fullText(i, width);
        values.emplace_back(column, sqlText(text));
        // Builds the column list in the same order as expected, so the row read back lines up with
        // it.
        columns += (columns.empty() ? "" : ", ") + column;
        // A width of N keeps the first N - 1 characters; GROUP_NAME, 100 wide, arrives as 99.
        expected.push_back(text.substr(0, width - 1));
    }
    StartedRun run(insertRow(table, values));

    EXPECT_EQ(run.ksv("SELECT " + columns + " FROM " + table), Rows{expected});
    const TableReport& report = run.report.table(c.table);
    // One cut is counted for each column, and the count is reported as a 64-bit value.
    EXPECT_EQ(report.dtg.valuesCut, static_cast<int64_t>(c.textColumns.size()));
    EXPECT_EQ(report.dtg.rowsRead, 1);
    EXPECT_EQ(report.written, 1);
    // A cut value turns the outcome into a completion with losses.
    EXPECT_EQ(run.report.outcome, RunOutcome::CompletedWithLosses);
    ASSERT_EQ(run.view.messages().size(), 1u);
    // The single message names the table, then a full-width colon, then the count of cut values
    // and the truncation text.
    EXPECT_NE(run.view.messagesUtf8()[0].find(table + "：" + std::to_string(c.textColumns.size()) +
                                              "個の値が項目の長さで切り詰められました"),
              std::string::npos)
        << run.view.messagesUtf8()[0];
}

INSTANTIATE_TEST_SUITE_P(EachTable, FieldWidthTest, ::testing::ValuesIn(widthCases()),
                         test::CaseName());

// ---- the text rule, on WORK_NAME (a field of 50 units)

struct TextCase {
    std::string name;
    // Any SQL expression is allowed, not only a quoted literal.
    std::string literal;   // the DTG value as SQL
    std::string expected;  // the KSV value
    // Whether the run is expected to count this value as cut.
    bool cut;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

// Four bytes in UTF-8 and a surrogate pair in UTF-16, which counts as two units toward the width.
const std::string kTruck = "\xF0\x9F\x9A\x9A";  // U+1F69A: two UTF-16 units

class TextValueTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueTest, WorkNameArrivesAsTheTextRuleSays) {
    const TextCase& c = GetParam();
    StartedRun run(insertRow("TBL_WORK_INFO", {{"SEQ", "1"}, {"WORK_NAME", c.literal}}));

    // typeof shows that every case, including NULL, numbers and a blob, arrives as text.
    EXPECT_EQ(run.ksv("SELECT typeof(WORK_NAME), WORK_NAME FROM TBL_WORK_INFO"),
              (Rows{{"text", c.expected}}));
    EXPECT_EQ(run.report.table(TableId::Work).dtg.valuesCut, c.cut ? 1 : 0);
    EXPECT_EQ(run.report.table(TableId::Work).written, 1);
}

// A DTG database may store its text as UTF-16; the values arrive the same.
TEST_P(TextValueTest, WorkNameFromADtgDatabaseStoredInUtf16ArrivesTheSame) {
    const TextCase& c = GetParam();
    // In a UTF-16 database, bytes cast or given as a blob are read as UTF-16, so these cases would
    // expect other text.
    if (c.literal.starts_with("CAST(X") || c.literal.starts_with("X'")) {
        GTEST_SKIP() << "bytes given as such are other text in a UTF-16 database";
    }
    test::TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), "", "");
    std::filesystem::remove(folder.dtg);
    test::execSql(folder.dtg, "PRAGMA encoding = 'UTF-16le'; CREATE TABLE T(X); DROP TABLE T;");
    test::createDatabase(folder.dtg,
                         insertRow("TBL_WORK_INFO", {{"SEQ", "1"}, {"WORK_NAME", c.literal}}));
    // Confirms that the encoding took hold before the run starts.
    ASSERT_EQ(test::queryRows(folder.dtg, "PRAGMA encoding"), (Rows{{"UTF-16le"}}));
    test::RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(test::queryRows(folder.ksv, "SELECT typeof(WORK_NAME), WORK_NAME FROM TBL_WORK_INFO"),
              (Rows{{"text", c.expected}}));
    EXPECT_EQ(report.table(TableId::Work).dtg.valuesCut, c.cut ? 1 : 0);
}

// WORK_NAME keeps at most 49 UTF-16 units. 45 a + 5 Japanese characters is 50 units, so the last
// character is dropped. 47 c + the truck is 49 units and fits. 48 d + the truck is 50 units; the
// pair is not split, so both of its units go and 48 d remain. The embedded NUL ends the text after
// "ab", and 0.1 + 0.2 arrives as "0.3".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextValueTest,
    ::testing::Values(
        TextCase{"Null", "NULL", "", false}, TextCase{"Empty", "''", "", false},
        TextCase{"SingleQuotes", sqlText("O'Brien '' '"), "O'Brien '' '", false},
        TextCase{"QuoteAtTheEnd", sqlText("末尾'"), "末尾'", false},
        TextCase{"PercentSigns", sqlText("50% %s%d%n%%"), "50% %s%d%n%%", false},
        TextCase{"Backslashes", sqlText("C:\\data\\new\\t\\"), "C:\\data\\new\\t\\", false},
        TextCase{"StatementText", sqlText("'); DELETE FROM TBL_WORK_INFO; --"),
                 "'); DELETE FROM TBL_WORK_INFO; --", false},
        TextCase{"ANumber", "12.5", "12.5", false},
        TextCase{"FullWidthOfJapanese", sqlText(repeat("日", 49)), repeat("日", 49), false},
        TextCase{"JapaneseOneTooLong", sqlText(repeat("日", 50)), repeat("日", 49), true},
        TextCase{"AsciiThenJapaneseCut", sqlText(std::string(45, 'a') + "日本語です"),
                 std::string(45, 'a') + "日本語で", true},
        TextCase{"PairEndingAtTheLastUnit", sqlText(std::string(47, 'c') + kTruck),
                 std::string(47, 'c') + kTruck, false},
        TextCase{"PairAcrossTheLimit", sqlText(std::string(48, 'd') + kTruck), std::string(48, 'd'),
                 true},
        TextCase{"InvalidUtf8", "CAST(X'61FF62' AS TEXT)",
                 "a\xEF\xBF\xBD"
                 "b",
                 false},
        TextCase{"EndsAtAnEmbeddedNul", "CAST(X'61620063' AS TEXT)", "ab", false},
        TextCase{"ABlob", "X'E697A5E69CAC'", "日本", false},
        TextCase{"ARealWithManyDigits", "0.1 + 0.2", "0.3", false},
        TextCase{"AnInteger", "-1234567890123", "-1234567890123", false}),
    test::CaseName());

// ---- the integer rule, on a driver's GROUP_SEQ (carried as the DTG holds it)

struct IntegerCase {
    std::string name;
    std::string literal;
    std::string expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << c.name;
}

class IntegerRuleTest : public ::testing::TestWithParam<IntegerCase> {};

// GROUP_SEQ is declared without a type, so each literal keeps its own storage class when it
// reaches the DTG database.
TEST_P(IntegerRuleTest, GroupSeqOfANewDriverFollowsTheIntegerRule) {
    // A DTG driver table without constraints, so that GROUP_SEQ may hold anything.
    const std::string dtg =
        "DROP TABLE TBL_DRIVER_INFO;"
        "CREATE TABLE TBL_DRIVER_INFO (SEQ INTEGER, DRIVER_NAME TEXT, LICENSE_NUM TEXT, "
        "LICENSE_REG_DATE TEXT, LICENSE_LIMIT_DATE TEXT, LICENSE_TYPE TEXT, GROUP_SEQ, "
        "USE_FLAG TEXT, REGIST_DATE TEXT, UPDATE_DATE TEXT);" +
        insertRow("TBL_DRIVER_INFO",
                  {{"SEQ", "1"}, {"DRIVER_NAME", "'d'"}, {"GROUP_SEQ", GetParam().literal}});
    StartedRun run(dtg);

    // Whatever the DTG holds, the KSV value is an integer.
    EXPECT_EQ(run.ksv("SELECT typeof(GROUP_SEQ), GROUP_SEQ FROM TBL_DRIVER_INFO"),
              (Rows{{"integer", GetParam().expected}}));
}

// Leading white space and a plus sign are accepted, digits are read up to the first other
// character, no digits gives 0, and reals are cut toward zero (2.7 gives 2, -2.7 gives -2). Values
// outside 32 bits clamp to 2147483647 or -2147483648, and NULL gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRuleTest,
    ::testing::Values(IntegerCase{"DigitsThenLetters", "'12abc'", "12"},
                      IntegerCase{"LeadingWhiteSpace", "'  42abc'", "42"},
                      IntegerCase{"ExplicitPlus", "'+7'", "7"},
                      IntegerCase{"NoDigits", "'abc'", "0"}, IntegerCase{"Real", "2.7", "2"},
                      IntegerCase{"NegativeReal", "-2.7", "-2"},
                      IntegerCase{"AboveTheRange", "99999999999", "2147483647"},
                      IntegerCase{"BelowTheRange", "-99999999999", "-2147483648"},
                      IntegerCase{"Null", "NULL", "0"}),
    test::CaseName());

}  // namespace
}  // namespace dtg
