// Whole runs on small fixture files: the rows that reach the KSV database, the batches and their
// progress, a second run, an interrupted run and a run where some inserts fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::Rows;
using test::TempDir;
using test::utf16;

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

const std::string kKsvRows = R"(
INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, '本社');
INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM, GROUP_SEQ, REGIST_DATE)
    VALUES (4, '山田太郎', 'L-001', 1, '2023-01-01');
INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, GROUP_SEQ) VALUES (7, 'トラック', '品川100あ1', 1);
INSERT INTO TBL_WORK_INFO VALUES (57, 'old', 'old', '2020-01-01');
INSERT INTO TBL_FUEL_AMOUNT (SEQ, CAR_NAME) VALUES (3, 'old');
)";

class IntegrationPhasesTest : public ::testing::Test {
  protected:
    void run(const std::string& dtgSql, const std::string& ksvSql) {
        folder = test::makeInstallFolder(dir.path(), dtgSql, ksvSql);
        startAgain();
    }
    void startAgain() {
        view.calls.clear();
        view.presetFolder(utf16(dir.str()));
        form.btnSearchStartClick();
    }
    Rows ksv(const std::string& sql) { return test::queryRows(folder.ksv, sql); }

    TempDir dir;
    test::InstallFolder folder;
    RecordingView view;
    TfrmMain form{view, FormEnvironment{}};
};

TEST_F(IntegrationPhasesTest, AWholeRunCarriesEveryRowUnderTheRightKeys) {
    run(kDtgRows, kKsvRows);
    EXPECT_EQ(view.messagesUtf8(), std::vector<std::string>{"データの統合が完了しました。"});
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::Completed);

    EXPECT_EQ(ksv("SELECT SEQ, G_THREAD, G_DEPTH, GROUP_NAME FROM TBL_GROUP_INFO ORDER BY SEQ"),
              (Rows{{"1", "1000", "1", "本社"},
                    {"2", "999", "2", "営業部"},
                    {"3", "2000", "1", "東京支店"}}));
    EXPECT_EQ(ksv("SELECT SEQ, DRIVER_NAME, GROUP_SEQ, USE_FLAG FROM TBL_DRIVER_INFO ORDER BY SEQ"),
              (Rows{{"4", "山田太郎", "1", "1"}, {"5", "佐藤花子", "2", "1"}}));
    EXPECT_EQ(ksv("SELECT SEQ, CAR_NAME, GROUP_SEQ, DRIVER_SEQ FROM TBL_CAR_INFO ORDER BY SEQ"),
              (Rows{{"7", "品川100あ1", "1", "-1"},
                    {"8", "品川200い2", "2", "-1"},
                    {"9", "品川300う3", "-1", "-1"}}));
    EXPECT_EQ(ksv("SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ"),
              (Rows{{"57", "old"}, {"58", "配送A"}, {"59", "配送B"}, {"60", "配送C"}}));
    EXPECT_EQ(ksv("SELECT PRODUCT_NUM, WORK_SEQ FROM TBL_DRIVE_INFO_FILE ORDER BY ID"),
              (Rows{{"P1", "59"}, {"P2", "-1"}}));
    EXPECT_EQ(ksv("SELECT VIN_NUM, CAR_TYPE, WORK_SEQ FROM TBL_ECO_LOCATION"),
              (Rows{{"V1", "", "60"}}));
    EXPECT_EQ(ksv("SELECT EVENT_CODE, WORK_SEQ FROM TBL_EVENT_DATA ORDER BY rowid"),
              (Rows{{"E1", "58"}, {"E2", "-1"}}));
    EXPECT_EQ(ksv("SELECT SEQ, CAR_NAME FROM TBL_FUEL_AMOUNT ORDER BY SEQ"),
              (Rows{{"3", "old"}, {"4", "品川200い2"}, {"5", "品川100あ1"}}));
    EXPECT_EQ(ksv("SELECT FILE_NAME, WORK_SEQ FROM TBL_LOG_CORRECTION"), (Rows{{"f.log", "59"}}));
    EXPECT_EQ(
        ksv("SELECT VIN_NUM, WORK_SEQ, BRAKE, FILE_STATUS, SECOND_DATA FROM TBL_LOG_LOCATION"),
        (Rows{{"V9", "60", "B", "S", kSecondData}}));

    const RunReport& report = form.lastReport();
    EXPECT_EQ(report.table(TableId::Group).reused, 1);
    EXPECT_EQ(report.table(TableId::Group).written, 2);
    EXPECT_EQ(report.table(TableId::DriveFile).dtg.rowsRead, 2);
    EXPECT_EQ(report.table(TableId::Location).written, 1);
}

TEST_F(IntegrationPhasesTest, EveryBatchSetsItsMaximumAndEndsAtZeroEvenWithNothingToInsert) {
    std::string dtg = "INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, 'G');";
    for (int i = 0; i < 25; ++i) {
        dtg += "INSERT INTO TBL_WORK_INFO VALUES (" + std::to_string(i + 1) + ", 'c', 'w', 'd');";
    }
    run(dtg, "INSERT INTO TBL_GROUP_INFO VALUES (1, 1000, 1, 'G');");
    std::vector<std::pair<std::string, int32_t>> progress;
    for (const auto& call : view.calls) {
        if (call.kind == RecordingView::Kind::ProgressMax) {
            progress.emplace_back("max", call.value);
        } else if (call.kind == RecordingView::Kind::ProgressPosition) {
            progress.emplace_back("pos", call.value);
        }
    }
    // Phase 1 (the group exists: nothing inserted, still a batch), 2, 3, then 25 works.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"max", 1},  {"pos", 0},  {"max", 0},  {"pos", 0}, {"max", 0}, {"pos", 0},
        {"max", 25}, {"pos", 10}, {"pos", 20}, {"pos", 0}, {"max", 0}, {"pos", 0},
        {"max", 0},  {"pos", 0},  {"max", 0},  {"pos", 0}, {"max", 0}, {"pos", 0},
        {"max", 0},  {"pos", 0},  {"max", 0},  {"pos", 0}};
    // The backup copy moves the progress indicator first; the batches follow it.
    ASSERT_GE(progress.size(), expected.size());
    EXPECT_EQ(
        std::vector(progress.end() - static_cast<std::ptrdiff_t>(expected.size()), progress.end()),
        expected);
    EXPECT_EQ(test::queryValue(folder.ksv, "SELECT count(*) FROM TBL_WORK_INFO"), "25");
}

TEST_F(IntegrationPhasesTest, ASecondRunReusesGroupsDriversAndCarsAndAppendsTheRestAgain) {
    run(kDtgRows, kKsvRows);
    startAgain();
    EXPECT_EQ(view.messagesUtf8(), std::vector<std::string>{"データの統合が完了しました。"});
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_GROUP_INFO"), (Rows{{"3"}}));
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_DRIVER_INFO"), (Rows{{"2"}}));
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_CAR_INFO"), (Rows{{"3"}}));
    EXPECT_EQ(form.lastReport().table(TableId::Group).reused, 3);
    EXPECT_EQ(form.lastReport().table(TableId::Car).reused, 3);
    EXPECT_EQ(ksv("SELECT SEQ FROM TBL_WORK_INFO WHERE SEQ > 60 ORDER BY SEQ"),
              (Rows{{"61"}, {"62"}, {"63"}}));
    EXPECT_EQ(ksv("SELECT WORK_SEQ FROM TBL_LOG_LOCATION ORDER BY rowid"), (Rows{{"60"}, {"63"}}));
    EXPECT_EQ(ksv("SELECT SEQ FROM TBL_FUEL_AMOUNT ORDER BY SEQ"),
              (Rows{{"3"}, {"4"}, {"5"}, {"6"}, {"7"}}));
}

TEST_F(IntegrationPhasesTest, AMissingLastTableStopsTheRunAfterNineCommittedPhases) {
    run(kDtgRows + "DROP TABLE TBL_LOG_LOCATION;", kKsvRows);
    ASSERT_EQ(view.messages().size(), 1u);
    const std::string message = view.messagesUtf8()[0];
    EXPECT_EQ(message.rfind("データの統合が中断されました。\r\n", 0), 0u) << message;
    EXPECT_NE(message.find("TBL_LOG_LOCATION"), std::string::npos) << message;
    EXPECT_NE(message.find("Null statement handle"), std::string::npos) << message;
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::Interrupted);
    EXPECT_FALSE(form.dbDtg.isOpen());
    EXPECT_FALSE(form.dbKsv.isOpen());
    // Phases 1 to 9 stay committed.
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_LOG_CORRECTION"), (Rows{{"1"}}));
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_WORK_INFO"), (Rows{{"4"}}));
}

TEST_F(IntegrationPhasesTest, FailedInsertsAreReportedAndTheOtherRowsCommitted) {
    // The KSV database refuses a second log correction with the same file name.
    run(kDtgRows + "INSERT INTO TBL_LOG_CORRECTION VALUES ('c', 'b', 'a', 9, 'f.log');",
        kKsvRows + "CREATE UNIQUE INDEX ONE_FILE ON TBL_LOG_CORRECTION (FILE_NAME);");
    ASSERT_EQ(view.messages().size(), 1u);
    const std::string message = view.messagesUtf8()[0];
    EXPECT_EQ(
        message.rfind("データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n"
                      "TBL_LOG_CORRECTION：1件を書き込めませんでした",
                      0),
        0u)
        << message;
    EXPECT_NE(message.find("UNIQUE constraint failed"), std::string::npos) << message;
    EXPECT_EQ(form.lastReport().outcome, RunOutcome::CompletedWithLosses);
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_LOG_CORRECTION"), (Rows{{"1"}}));
    EXPECT_EQ(ksv("SELECT count(*) FROM TBL_LOG_LOCATION"), (Rows{{"1"}}));
}

TEST_F(IntegrationPhasesTest, ValuesCutToTheirFieldWidthAreReportedAsNotCarriedWhole) {
    run("INSERT INTO TBL_WORK_INFO VALUES (1, '" + std::string(60, 'c') + "', 'w', 'd');", "");
    ASSERT_EQ(view.messages().size(), 1u);
    EXPECT_EQ(view.messagesUtf8()[0],
              "データの統合が完了しました。\r\n一部のデータを統合できませんでした。\r\n"
              "TBL_WORK_INFO：1個の値が項目の長さで切り詰められました");
    EXPECT_EQ(ksv("SELECT length(CAR_NAME) FROM TBL_WORK_INFO"), (Rows{{"49"}}));
}

}  // namespace
}  // namespace dtg
