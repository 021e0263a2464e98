// Whole runs on small fixture files: the rows that reach the KSV database, the batches and their
// progress, a second run, runs that stop before the end, reads that stop early and a run where some
// inserts fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::insertRow;
using test::RecordingView;
using test::Rows;
using test::StartedRun;

// 1400 characters, so the run shows that a long SECOND_DATA value arrives whole.
const std::string kSecondData(1400, '7');

// A DTG database that exercises every phase: one group the KSV database already has, a new
// sub-group placed in that group's block, a new top-level group; a matched and a new driver; a
// matched car and two new ones (one whose group is new, one whose group does not exist); three
// works and dependent rows that name them, name no work, or have WORK_SEQ -1.
const std::string kDtgRows = R"(
INSERT INTO TBL_GROUP_INFO VALUES (5, 2000, 1, '本社'), (6, 1999, 2, '営業部'), (2, 1000, 1, '東京支店');
INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM, LICENSE_REG_DATE, LICENSE_LIMIT_DATE,
    LICENSE_TYPE, GROUP_SEQ, USE_FLAG, REGIST_DATE, UPDATE_DATE) VALUES
    (10, '山田太郎', 'L-001', '2010-04-01', '2027-04-01', '大型', 5, '0', '2024-01-01', '2024-01-05'),
    (11, '佐藤花子', 'L-002', '2012-05-01', '2028-05-01', '中型', 2, '0', '2024-01-02', '2024-01-06');
INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, STOP_SPEED, STOP_TIME, ACCEL_SPEED, DECEL_SPEED,
    ECHO_SPEED, ECHO_TIME, GROUP_SEQ, DRIVER_SEQ, REGIST_DATE, UPDATE_DATE) VALUES
    (20, 'トラック', '品川100あ1', '5', '60', '10', '12', '80', '30', 5, 10, '2024-01-01', '2024-01-01'),
    (21, 'バン', '品川200い2', '5', '60', '10', '12', '80', '30', 6, 11, '2024-01-02', '2024-01-02'),
    (22, 'バン', '品川300う3', '5', '60', '10', '12', '80', '30', 99, 11, '2024-01-03', '2024-01-03');
INSERT INTO TBL_WORK_INFO VALUES (5, '品川100あ1', '配送A', '2024-03-01'),
    (7, '品川200い2', '配送B', '2024-03-02'), (9, '品川300う3', '配送C', '2024-03-03');
INSERT INTO TBL_DRIVE_INFO_FILE (CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, FILE_CREATE_TIME,
    PRODUCT_NUM, WORK_SEQ) VALUES ('品川200い2', 'L-002', 's1', 'e1', 'c1', 'P1', 7),
    ('x', 'x', 'x', 'x', 'x', 'x', -1), ('品川100あ1', 'L-001', 's2', 'e2', 'c2', 'P2', 10);
INSERT INTO TBL_ECO_LOCATION (VIN_NUM, CAR_NAME, GPS_TIME, WORK_SEQ) VALUES ('V1', '品川300う3', 'g1', 9);
INSERT INTO TBL_EVENT_DATA (CAR_NAME, EVENT_CODE, WORK_SEQ, PRODUCT_NUM) VALUES ('a', 'E1', 5, 'P'),
    ('b', 'E2', 10, 'Q');
INSERT INTO TBL_FUEL_AMOUNT VALUES (1, '品川100あ1', '2024-02-02', '10:00', '40.5', '2024-02-02', ''),
    (2, '品川200い2', '2024-01-01', '09:00', '30', '2024-01-01', '');
INSERT INTO TBL_LOG_CORRECTION VALUES ('品川200い2', 'b', 'a', 7, 'f.log');
INSERT INTO TBL_LOG_LOCATION (VIN_NUM, GPS_TIME, WORK_SEQ, BRAKE, SECOND_DATA, FILE_STATUS)
    VALUES ('V9', 'g9', 9, 'B', ')" +
                             kSecondData + R"(', 'S');
)";

// The KSV side already holds group 本社 (SEQ 1), driver 山田太郎 with L-001 (SEQ 4), car 品川100あ1 (SEQ
// 7), work 57 and fuel SEQ 3, so matched rows reuse these keys and new keys continue after them.
const std::string kKsvRows = R"(
INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, '本社');
INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM, GROUP_SEQ, REGIST_DATE)
    VALUES (4, '山田太郎', 'L-001', 1, '2023-01-01');
INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, GROUP_SEQ) VALUES (7, 'トラック', '品川100あ1', 1);
INSERT INTO TBL_WORK_INFO VALUES (57, 'old', 'old', '2020-01-01');
INSERT INTO TBL_FUEL_AMOUNT (SEQ, CAR_NAME) VALUES (3, 'old');
)";

TEST(IntegrationRunTest, AWholeRunCarriesEveryRowUnderTheRightKeys) {
    StartedRun run(kDtgRows, kKsvRows);
    // Exactly one outcome line, the completion message alone.
    EXPECT_EQ(test::outcomeLines(run.view.messagesUtf8()),
              std::vector<std::string>{"データの統合が完了しました。"});
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);

    // 本社 is reused as SEQ 1; 営業部 is new as SEQ 2 at thread 999, one below 本社's 1000; 東京支店 is new
    // as SEQ 3 with thread 2000.
    EXPECT_EQ(run.ksv("SELECT SEQ, G_THREAD, G_DEPTH, GROUP_NAME FROM TBL_GROUP_INFO ORDER BY SEQ"),
              (Rows{{"1", "1000", "1", "本社"},
                    {"2", "999", "2", "営業部"},
                    {"3", "2000", "1", "東京支店"}}));
    // 山田太郎 stays the KSV's SEQ 4, and 佐藤花子 is new as SEQ 5 with its DTG GROUP_SEQ 2 as read; both
    // rows read USE_FLAG 1, while the DTG rows hold '0'.
    EXPECT_EQ(
        run.ksv("SELECT SEQ, DRIVER_NAME, GROUP_SEQ, USE_FLAG FROM TBL_DRIVER_INFO ORDER BY SEQ"),
        (Rows{{"4", "山田太郎", "1", "1"}, {"5", "佐藤花子", "2", "1"}}));
    // The matched car keeps SEQ 7 and group 1; the new cars take 8 and 9 with their groups
    // translated (DTG 6 to 2, DTG 99 to -1), and every DRIVER_SEQ reads -1.
    EXPECT_EQ(run.ksv("SELECT SEQ, CAR_NAME, GROUP_SEQ, DRIVER_SEQ FROM TBL_CAR_INFO ORDER BY SEQ"),
              (Rows{{"7", "品川100あ1", "1", "-1"},
                    {"8", "品川200い2", "2", "-1"},
                    {"9", "品川300う3", "-1", "-1"}}));
    // DTG works 5, 7 and 9 become 58, 59 and 60, after the KSV's 57.
    EXPECT_EQ(run.ksv("SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ"),
              (Rows{{"57", "old"}, {"58", "配送A"}, {"59", "配送B"}, {"60", "配送C"}}));
    // Work 7 becomes 59; the P2 row names DTG work 10, which does not exist, and gets -1; the row
    // with WORK_SEQ -1 is not carried, which agrees with rowsRead 2 below.
    EXPECT_EQ(run.ksv("SELECT PRODUCT_NUM, WORK_SEQ FROM TBL_DRIVE_INFO_FILE ORDER BY ID"),
              (Rows{{"P1", "59"}, {"P2", "-1"}}));
    // Work 9 becomes 60, and CAR_TYPE, absent from the DTG insert, arrives empty.
    EXPECT_EQ(run.ksv("SELECT VIN_NUM, CAR_TYPE, WORK_SEQ FROM TBL_ECO_LOCATION"),
              (Rows{{"V1", "", "60"}}));
    // Work 5 becomes 58, and work 10, which is unknown, becomes -1.
    EXPECT_EQ(run.ksv("SELECT EVENT_CODE, WORK_SEQ FROM TBL_EVENT_DATA ORDER BY rowid"),
              (Rows{{"E1", "58"}, {"E2", "-1"}}));
    // Fuel SEQs continue after the KSV's 3: SEQ 4 goes to the row dated 2024-01-01 (DTG SEQ 2) and
    // SEQ 5 to the row dated 2024-02-02 (DTG SEQ 1).
    EXPECT_EQ(run.ksv("SELECT SEQ, CAR_NAME FROM TBL_FUEL_AMOUNT ORDER BY SEQ"),
              (Rows{{"3", "old"}, {"4", "品川200い2"}, {"5", "品川100あ1"}}));
    EXPECT_EQ(run.ksv("SELECT FILE_NAME, WORK_SEQ FROM TBL_LOG_CORRECTION"),
              (Rows{{"f.log", "59"}}));
    // Work 9 becomes 60, and the 1400-character SECOND_DATA arrives whole.
    EXPECT_EQ(
        run.ksv("SELECT VIN_NUM, WORK_SEQ, BRAKE, FILE_STATUS, SECOND_DATA FROM TBL_LOG_LOCATION"),
        (Rows{{"V9", "60", "B", "S", kSecondData}}));

    const RunReport& report = run.report;
    // Groups: one reused (本社) and two written; cars: one reused and two written.
    EXPECT_EQ(report.table(TableId::Group).reused, 1);
    EXPECT_EQ(report.table(TableId::Group).written, 2);
    EXPECT_EQ(report.table(TableId::Driver).reused, 1);
    EXPECT_EQ(report.table(TableId::Car).reused, 1);
    EXPECT_EQ(report.table(TableId::Car).written, 2);
    // Counts the two drive-file rows read; the row with WORK_SEQ -1 is left out.
    EXPECT_EQ(report.table(TableId::DriveFile).dtg.rowsRead, 2);
    EXPECT_EQ(report.table(TableId::Location).written, 1);
}

TEST(IntegrationRunTest, ASecondRunReusesGroupsDriversAndCarsAndAppendsTheRestAgain) {
    // The first run fills the KSV database, and the second reads the same DTG file into it.
    StartedRun first(kDtgRows, kKsvRows);
    ASSERT_EQ(first.report.outcome, RunOutcome::Completed);
    RecordingView view;
    // The second run finds all three works already present and asks; the queued answer makes it
    // carry them again.
    view.queueAnswer(DuplicateAnswer::All);  // integrate the same works again
    const RunReport second = test::runStart(first.dir.path(), view);

    EXPECT_EQ(view.questions(),
              std::vector<std::u16string>{
                  u"QUILM_DTG.DBの作業 3件のうち 3件は、すでにKSV_DTG.DBにあります。"
                  u"\r\n統合すると重複します。続けますか？"
                  u"\r\n「新しい作業だけ統合」では、すでにある作業を除いて統合します。"});
    EXPECT_EQ(test::outcomeLines(view.messagesUtf8()),
              std::vector<std::string>{"データの統合が完了しました。"});
    // Groups, drivers and cars are all matched on the second run, so no count changes.
    EXPECT_EQ(first.ksv("SELECT count(*) FROM TBL_GROUP_INFO"), (Rows{{"3"}}));
    EXPECT_EQ(first.ksv("SELECT count(*) FROM TBL_DRIVER_INFO"), (Rows{{"2"}}));
    EXPECT_EQ(first.ksv("SELECT count(*) FROM TBL_CAR_INFO"), (Rows{{"3"}}));
    EXPECT_EQ(second.table(TableId::Group).reused, 3);
    EXPECT_EQ(second.table(TableId::Driver).reused, 2);
    EXPECT_EQ(second.table(TableId::Car).reused, 3);
    // Works and fuel rows continue after the keys of the first run.
    EXPECT_EQ(first.ksv("SELECT SEQ FROM TBL_WORK_INFO WHERE SEQ > 60 ORDER BY SEQ"),
              (Rows{{"61"}, {"62"}, {"63"}}));
    // The second location row names the copy of work 9, which is SEQ 63.
    EXPECT_EQ(first.ksv("SELECT WORK_SEQ FROM TBL_LOG_LOCATION ORDER BY rowid"),
              (Rows{{"60"}, {"63"}}));
    // Two more fuel rows, SEQ 6 and 7.
    EXPECT_EQ(first.ksv("SELECT SEQ FROM TBL_FUEL_AMOUNT ORDER BY SEQ"),
              (Rows{{"3"}, {"4"}, {"5"}, {"6"}, {"7"}}));
}

TEST(IntegrationRunTest, FailedInsertsAreReportedAndTheOtherRowsCommitted) {
    // The KSV database refuses a second log correction with the same file name.
    StartedRun run(kDtgRows + "INSERT INTO TBL_LOG_CORRECTION VALUES ('c', 'b', 'a', 9, 'f.log');",
                   kKsvRows + "CREATE UNIQUE INDEX ONE_FILE ON TBL_LOG_CORRECTION (FILE_NAME);");
    // A run with a refused insert still produces exactly one message.
    ASSERT_EQ(run.view.messages().size(), 1u);
    const std::string message = run.view.messagesUtf8()[0];
    // rfind at position 0 checks that the message starts with this text.
    EXPECT_EQ(
        message.rfind("データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n"
                      "TBL_LOG_CORRECTION：1件を書き込めませんでした",
                      0),
        0u)
        << message;
    // The message carries the database's own reason for the refusal.
    EXPECT_NE(message.find("UNIQUE constraint failed"), std::string::npos) << message;
    EXPECT_EQ(run.report.outcome, RunOutcome::CompletedWithLosses);
    EXPECT_EQ(run.report.table(TableId::LogCorrection).written, 1);
    EXPECT_EQ(run.report.table(TableId::LogCorrection).failed, 1);
    // The first f.log row is committed, and so is the location row, despite the refused insert.
    EXPECT_EQ(run.ksv("SELECT count(*) FROM TBL_LOG_CORRECTION"), (Rows{{"1"}}));
    EXPECT_EQ(run.ksv("SELECT count(*) FROM TBL_LOG_LOCATION"), (Rows{{"1"}}));
}

TEST(IntegrationRunTest, ValuesCutToTheirFieldWidthAreReportedAsNotCarriedWhole) {
    // A 60-character CAR_NAME in the only work, longer than the field.
    StartedRun run("INSERT INTO TBL_WORK_INFO VALUES (1, '" + std::string(60, 'c') +
                   "', 'w', 'd');");
    EXPECT_EQ(test::outcomeLines(run.view.messagesUtf8()),
              std::vector<std::string>{
                  "データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n"
                  "TBL_WORK_INFO：1個の値が項目の長さで切り詰められました"});
    EXPECT_EQ(run.report.outcome, RunOutcome::CompletedWithLosses);
    // Only 49 characters are stored.
    EXPECT_EQ(run.ksv("SELECT length(CAR_NAME) FROM TBL_WORK_INFO"), (Rows{{"49"}}));
}

// ---- inserts that fail: counted with their reason, and the run goes on

struct WriteFailureCase {
    std::string name;
    TableId table;
    std::string dtgRow;
};

void PrintTo(const WriteFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFailureTest : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailureTest, ARefusedInsertIsCountedWithItsReason) {
    const WriteFailureCase& c = GetParam();
    // The SQL table name, used both in the trigger and in the queries below.
    const std::string table = tableName(c.table);
    // The KSV table refuses every insert; the other tables take theirs.
    StartedRun run(c.dtgRow + test::workRow(1, "w"),
                   "CREATE TRIGGER REFUSE BEFORE INSERT ON " + table +
                       " BEGIN SELECT RAISE(ABORT, 'refused by the KSV database'); END;");

    // The single DTG row of the refusing table counts as failed with none written, and the first
    // error text holds the trigger's message.
    const TableReport& report = run.report.table(c.table);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.written, 0);
    EXPECT_NE(report.firstWriteError.find("refused by the KSV database"), std::string::npos)
        << report.firstWriteError;
    EXPECT_EQ(run.report.outcome, RunOutcome::CompletedWithLosses);
    ASSERT_EQ(run.view.messages().size(), 1u);
    // The message line names the table and the count, then gives the reason in brackets.
    EXPECT_NE(run.view.messagesUtf8()[0].find("\r\n" + table + "：1件を書き込めませんでした（"),
              std::string::npos)
        << run.view.messagesUtf8()[0];
    EXPECT_EQ(run.ksv("SELECT count(*) FROM " + table), (Rows{{"0"}}));
    // The one work row is added in every case and reaches the KSV database, except when the
    // refusing table is the work table itself.
    if (c.table != TableId::Work) {
        EXPECT_EQ(run.ksv("SELECT count(*) FROM TBL_WORK_INFO"), (Rows{{"1"}}));
    }
}

// The Work case needs no extra row: the work row the test always adds is the one refused.
INSTANTIATE_TEST_SUITE_P(
    EachTable, WriteFailureTest,
    ::testing::Values(
        WriteFailureCase{"Group", TableId::Group, test::groupRow(1, 1000, 1, "G")},
        WriteFailureCase{"Driver", TableId::Driver, insertRow("TBL_DRIVER_INFO", {{"SEQ", "1"}})},
        WriteFailureCase{"Car", TableId::Car, insertRow("TBL_CAR_INFO", {{"SEQ", "1"}})},
        WriteFailureCase{"Work", TableId::Work, ""},
        WriteFailureCase{"DriveFile", TableId::DriveFile,
                         test::workSeqRow("TBL_DRIVE_INFO_FILE", 1, "c")},
        WriteFailureCase{"EcoLocation", TableId::EcoLocation,
                         test::workSeqRow("TBL_ECO_LOCATION", 1, "c")},
        WriteFailureCase{"Event", TableId::Event, test::workSeqRow("TBL_EVENT_DATA", 1, "c")},
        WriteFailureCase{"Fuel", TableId::Fuel, test::fuelRow(1, "2024-01-01")},
        WriteFailureCase{"LogCorrection", TableId::LogCorrection,
                         test::workSeqRow("TBL_LOG_CORRECTION", 1, "c")},
        WriteFailureCase{"Location", TableId::Location,
                         test::workSeqRow("TBL_LOG_LOCATION", 1, "c")}),
    test::CaseName());

// ---- progress: each of the ten batches sets its maximum, moves every tenth row, ends at 0

struct ProgressCase {
    std::string name;
    TableId table;  // the table that holds 25 rows; the others hold none
    // Builds the DTG insert for a SEQ from 1 to 25.
    std::function<std::string(int)> row;
    // SQL run on the KSV side before the run starts.
    std::string ksvSql;
    std::vector<std::string> batch;  // that table's start and end
};

void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.name;
}

// Each table's start (with its rows) and end (with the rows carried), in order.
std::vector<std::string> tableEvents(const RecordingView& view) {
    std::vector<std::string> events;
    for (const RecordingView::Call& call : view.calls) {
        if (call.kind != RecordingView::Kind::Event || !call.event.table) {
            continue;
        }
        const std::string table = tableName(*call.event.table);
        if (call.event.kind == RunEvent::Kind::TableStarted) {
            // A start event gives the table's row total, an end event the rows carried.
            events.push_back(table + " start " + std::to_string(call.event.total));
        } else if (call.event.kind == RunEvent::Kind::TableEnded) {
            events.push_back(table + " end " + std::to_string(call.event.done));
        }
    }
    return events;
}

// An insert with the given SEQ and a CAR_NAME made of c followed by the SEQ.
std::string named(const std::string& table, int seq) {
    return insertRow(
        table, {{"SEQ", std::to_string(seq)}, {"CAR_NAME", "'c" + std::to_string(seq) + "'"}});
}

// A row of a work-dependent table that names work 0, which is not -1.
std::function<std::string(int)> dependentRow(const std::string& table) {
    return [table](int) { return test::workSeqRow(table, 0, "c"); };
}

// Shared by every case whose 25 rows are all written.
const std::vector<std::string> kWrittenBatch = {"start 25", "end 25"};

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, EveryTableStartsWithItsRowsAndEndsWithTheRowsCarried) {
    const ProgressCase& c = GetParam();
    std::string dtg;
    // 25 rows of the case's table, and no rows in any other table.
    for (int seq = 1; seq <= 25; ++seq) {
        dtg += c.row(seq);
    }
    StartedRun run(dtg, c.ksvSql);
    ASSERT_EQ(run.report.outcome, RunOutcome::Completed);

    // Every table starts and ends once, in TableId order; the tables without rows show start 0 and
    // end 0.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const std::string table = tableName(static_cast<TableId>(i));
        if (static_cast<TableId>(i) == c.table) {
            for (const std::string& event : c.batch) {
                expected.push_back(table + " " + event);
            }
        } else {
            expected.insert(expected.end(), {table + " start 0", table + " end 0"});
        }
    }
    EXPECT_EQ(tableEvents(run.view), expected);
    // After the last batch the progress bar is back at 0.
    EXPECT_EQ(run.view.progressPositions().back(), 0) << "the bar ends empty";
}

std::vector<ProgressCase> progressCases() {
    // KSV groups identical to the DTG groups built below, so every group is matched and reused.
    std::string ksvGroups;
    for (int seq = 1; seq <= 25; ++seq) {
        ksvGroups += test::groupRow(seq, seq * 1000, 1, "g" + std::to_string(seq));
    }
    const auto group = [](int seq) {
        return test::groupRow(seq, seq * 1000, 1, "g" + std::to_string(seq));
    };
    return {
        {"Groups", TableId::Group, group, "", kWrittenBatch},
        // Rows that are reused count in the table's rows but are not carried.
        {"ReusedGroups", TableId::Group, group, ksvGroups, {"start 25", "end 0"}},
        {"Drivers", TableId::Driver,
         [](int seq) {
             return insertRow(
                 "TBL_DRIVER_INFO",
                 {{"SEQ", std::to_string(seq)}, {"DRIVER_NAME", "'d" + std::to_string(seq) + "'"}});
         },
         "", kWrittenBatch},
        {"Cars", TableId::Car, [](int seq) { return named("TBL_CAR_INFO", seq); }, "",
         kWrittenBatch},
        {"Works", TableId::Work, [](int seq) { return test::workRow(seq, "w"); }, "",
         kWrittenBatch},
        {"DriveFiles", TableId::DriveFile, dependentRow("TBL_DRIVE_INFO_FILE"), "", kWrittenBatch},
        {"EcoLocations", TableId::EcoLocation, dependentRow("TBL_ECO_LOCATION"), "", kWrittenBatch},
        {"Events", TableId::Event, dependentRow("TBL_EVENT_DATA"), "", kWrittenBatch},
        {"Fuel", TableId::Fuel, [](int seq) { return named("TBL_FUEL_AMOUNT", seq); }, "",
         kWrittenBatch},
        {"LogCorrections", TableId::LogCorrection, dependentRow("TBL_LOG_CORRECTION"), "",
         kWrittenBatch},
        {"Locations", TableId::Location, dependentRow("TBL_LOG_LOCATION"), "", kWrittenBatch},
    };
}

INSTANTIATE_TEST_SUITE_P(EachTable, ProgressTest, ::testing::ValuesIn(progressCases()),
                         test::CaseName());

// ---- runs that stop before the end: the tables before are undone, the user is told where it
// stopped and that the KSV database is unchanged

struct InterruptionCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    TableId table;          // the table being integrated when the run stopped
    std::string readError;  // what the DTG read of that table records, when it failed
    std::string earlier;    // a count in a table integrated before the stop
    std::string count;      // that count as it was before the run
};

void PrintTo(const InterruptionCase& c, std::ostream* out) {
    *out << c.name;
}

class InterruptionTest : public ::testing::TestWithParam<InterruptionCase> {};

TEST_P(InterruptionTest, TheRunStopsAtTheTableAndUndoesTheTablesBefore) {
    const InterruptionCase& c = GetParam();
    StartedRun run(c.dtgSql, c.ksvSql);

    EXPECT_EQ(run.report.outcome, RunOutcome::Interrupted);
    ASSERT_EQ(run.view.messages().size(), 1u);
    const std::string message = run.view.messagesUtf8()[0];
    // The message opens with the interruption and the statement that KSV_DTG.DB is unchanged.
    EXPECT_EQ(
        message.rfind("データの統合が中断されました。\r\nKSV_DTG.DBは変更されていません。\r\n", 0),
        0u)
        << message;
    // It names the table that was being integrated when the run stopped.
    EXPECT_NE(message.find(std::string("統合中のテーブル：") + tableName(c.table)),
              std::string::npos)
        << message;
    // In every case the error text contains "Null statement handle", both in the message and in
    // the report.
    EXPECT_NE(message.find("Null statement handle"), std::string::npos) << message;
    EXPECT_NE(run.report.interruptionError.find("Null statement handle"), std::string::npos)
        << run.report.interruptionError;
    // Only the cases in which the DTG read failed check its stop reason.
    if (!c.readError.empty()) {
        const ReadStats& read = run.report.table(c.table).dtg;
        EXPECT_TRUE(read.stoppedEarly);
        EXPECT_NE(read.stopReason.find(c.readError), std::string::npos) << read.stopReason;
    }
    // A table integrated before the stop keeps the count it had before the run.
    EXPECT_EQ(run.ksv(c.earlier), (Rows{{c.count}}));
}

// A DTG file without its last table, a DTG table without GPS_TIME, and a KSV without its work
// table each stop the run; the tables before the stop are undone, so log corrections and drive
// files stay at 0 and the KSV keeps only its own car.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptionTest,
    ::testing::Values(
        InterruptionCase{"DtgWithoutTheLastTable", kDtgRows + "DROP TABLE TBL_LOG_LOCATION;",
                         kKsvRows, TableId::Location, "no such table: TBL_LOG_LOCATION",
                         "SELECT count(*) FROM TBL_LOG_CORRECTION", "0"},
        InterruptionCase{"DtgTableWithoutItsOrderColumn",
                         kDtgRows + "DROP TABLE TBL_ECO_LOCATION;"
                                    "CREATE TABLE TBL_ECO_LOCATION (WORK_SEQ INTEGER);",
                         kKsvRows, TableId::EcoLocation, "no such column: GPS_TIME",
                         "SELECT count(*) FROM TBL_DRIVE_INFO_FILE", "0"},
        InterruptionCase{"KsvWithoutItsWorkTable", kDtgRows, kKsvRows + "DROP TABLE TBL_WORK_INFO;",
                         TableId::Work, "", "SELECT count(*) FROM TBL_CAR_INFO", "1"}),
    test::CaseName());

// ---- reads that stop early: the run goes on and says what was not read

struct StopCase {
    std::string name;
    std::string dtgSql;
    std::string ksvSql;
    // Picks from the report the read statistics of the table under test.
    std::function<ReadStats(const RunReport&)> read;
    // Whether that read is expected to stop early.
    bool stopped;
    std::string line;  // the start of the message line that tells of the stop
    // A KSV query and, in expected, the rows it must return.
    std::string check;
    Rows expected;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ReadStopTest, AColumnThatIsNotFoundStopsTheReadOfItsTableOnly) {
    const StopCase& c = GetParam();
    StartedRun run(c.dtgSql, c.ksvSql);

    // In every case nothing is read from the affected table.
    const ReadStats read = c.read(run.report);
    EXPECT_EQ(read.stoppedEarly, c.stopped);
    EXPECT_EQ(read.rowsRead, 0);
    // A stopped read makes the run complete with losses; otherwise it completes normally.
    EXPECT_EQ(run.report.outcome,
              c.stopped ? RunOutcome::CompletedWithLosses : RunOutcome::Completed);
    ASSERT_EQ(run.view.messages().size(), 1u);
    const std::string message = run.view.messagesUtf8()[0];
    if (c.stopped) {
        EXPECT_NE(message.find("\r\n" + c.line), std::string::npos) << message;
    } else {
        EXPECT_EQ(test::outcomeLines(message), "データの統合が完了しました。");
    }
    EXPECT_EQ(run.ksv(c.check), c.expected);
}

// A work table without WORK_NAME, so reading it stops on the missing column.
const std::string kWorksWithoutWorkName =
    "DROP TABLE TBL_WORK_INFO;"
    "CREATE TABLE TBL_WORK_INFO (SEQ INTEGER, CAR_NAME TEXT, REGIST_DATE TEXT);";
// A group table whose SEQ column is spelled in lower case.
const std::string kGroupsWithLowerCaseSeq =
    "DROP TABLE TBL_GROUP_INFO;"
    "CREATE TABLE TBL_GROUP_INFO (seq INTEGER, G_THREAD INTEGER, G_DEPTH INTEGER, "
    "GROUP_NAME TEXT);";

ReadStats dtgRead(const RunReport& report, TableId table) {
    return report.table(table).dtg;
}

// In the KSV case the group read stops, so the DTG group G matches nothing and is inserted again
// as SEQ 2 with thread 2000, beside the KSV's own G at 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStopTest,
    ::testing::Values(
        // The works are not read, so the event's work is unknown.
        StopCase{"DtgColumnMissing",
                 kWorksWithoutWorkName + "INSERT INTO TBL_WORK_INFO VALUES (3, 'c', 'd');" +
                     test::workSeqRow("TBL_EVENT_DATA", 3, "e"),
                 "", [](const RunReport& r) { return dtgRead(r, TableId::Work); }, true,
                 "TBL_WORK_INFO：読み込みが0件目の後で中断されました",
                 "SELECT (SELECT count(*) FROM TBL_WORK_INFO), WORK_SEQ FROM TBL_EVENT_DATA",
                 Rows{{"0", "-1"}}},
        // Column names are compared exactly: "seq" is not "SEQ".
        StopCase{"DtgColumnInOtherLetterCase",
                 kGroupsWithLowerCaseSeq + test::groupRow(1, 1000, 1, "G"), "",
                 [](const RunReport& r) { return dtgRead(r, TableId::Group); }, true,
                 "TBL_GROUP_INFO：読み込みが0件目の後で中断されました",
                 "SELECT count(*) FROM TBL_GROUP_INFO", Rows{{"0"}}},
        // Without the KSV groups nothing can be matched: the DTG group is inserted again.
        StopCase{"KsvColumnInOtherLetterCase", test::groupRow(5, 1000, 1, "G"),
                 kGroupsWithLowerCaseSeq + test::groupRow(1, 1000, 1, "G"),
                 [](const RunReport& r) { return r.ksvTable(KsvTableId::Group); }, true,
                 "KSV TBL_GROUP_INFO：読み込みが0件目の後で中断されました",
                 "SELECT SEQ, G_THREAD, GROUP_NAME FROM TBL_GROUP_INFO ORDER BY rowid",
                 Rows{{"1", "1000", "G"}, {"2", "2000", "G"}}},
        // Nothing is looked up in a table without rows.
        StopCase{"DtgColumnMissingInAnEmptyTable", kWorksWithoutWorkName, "",
                 [](const RunReport& r) { return dtgRead(r, TableId::Work); }, false, "",
                 "SELECT count(*) FROM TBL_WORK_INFO", Rows{{"0"}}}),
    test::CaseName());

}  // namespace
}  // namespace dtg
