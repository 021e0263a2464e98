// The DTG tables read whatever the file makes of them: a view or a table WITHOUT ROWID in place of
// a table is read by its plain SELECT and carried as the table itself would be; a damaged table
// whose rows are not all found again stops the run with the damage message, and the KSV database
// stays as it was. One case each of the three ways a table is read: into memory (groups),
// streamed (drive files, with the rule that leaves some out; eco locations), and the location log
// read ahead on a connection of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "model/Tables.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::Rows;

// Rows in every table, each table's order given by distinct values, so that any way of reading
// them gives one order.
const std::string kDtgRows = test::groupRow(5, 2000, 1, "本社") +
                             test::groupRow(6, 1999, 2, "営業部") +
                             test::groupRow(2, 1000, 1, "東京支店") + R"(
INSERT INTO TBL_DRIVER_INFO (SEQ, DRIVER_NAME, LICENSE_NUM, GROUP_SEQ, REGIST_DATE) VALUES
    (10, '山田太郎', 'L-001', 5, '2024-01-02'), (11, '佐藤花子', 'L-002', 2, '2024-01-01');
INSERT INTO TBL_CAR_INFO (SEQ, CAR_TYPE, CAR_NAME, GROUP_SEQ) VALUES
    (21, 'バン', '品川200い2', 6), (20, 'トラック', '品川100あ1', 5);
INSERT INTO TBL_WORK_INFO VALUES (1, '品川100あ1', '配送A', '2024-03-01'),
    (7, '品川200い2', '配送B', '2024-03-02');
INSERT INTO TBL_DRIVE_INFO_FILE (CAR_NAME, START_TIME, WORK_SEQ) VALUES ('a', 's7', 7),
    ('x', 'left out', -1), ('b', 's1', 1), ('c', 's9', 9);
INSERT INTO TBL_ECO_LOCATION (VIN_NUM, GPS_TIME, WORK_SEQ) VALUES ('V2', 'g2', 7), ('V1', 'g1', 1);
INSERT INTO TBL_EVENT_DATA (CAR_NAME, WORK_SEQ) VALUES ('e7', 7), ('e1', 1);
INSERT INTO TBL_FUEL_AMOUNT (SEQ, CAR_NAME, REGIST_DATE) VALUES (1, 'f2', '2024-02-02'),
    (2, 'f1', '2024-01-01');
INSERT INTO TBL_LOG_CORRECTION VALUES ('c7', 'b', 'a', 7, 'f.log'), ('c1', 'b', 'a', 1, 'g.log');
)" + test::locationRows(40, 0);

const std::string kKsvRows = test::groupRow(1, 1000, 1, "本社") + test::workRow(57, "old");

// Every row of the ten KSV tables, table by table, in the order they were written.
Rows everyKsvRow(const std::filesystem::path& ksv) {
    Rows rows;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const std::string table = tableName(static_cast<TableId>(i));
        for (auto& row :
             test::queryRows(ksv, "SELECT '" + table + "', * FROM " + table + " ORDER BY rowid")) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

enum class Odd { View, WithoutRowid };

struct OddCase {
    std::string name;
    TableId table;
    Odd kind;
};

void PrintTo(const OddCase& c, std::ostream* out) {
    *out << c.name;
}

// The SQL that puts a view, or a table WITHOUT ROWID (keyed by a column of its own), with the
// same rows in place of `table` of the database `file`.
std::string replacedBy(const std::filesystem::path& file, const std::string& table, Odd kind) {
    const std::string stored = table + "_STORED";
    std::string sql = "ALTER TABLE " + table + " RENAME TO " + stored + ";";
    if (kind == Odd::View) {
        return sql + "CREATE VIEW " + table + " AS SELECT * FROM " + stored + ";";
    }
    std::string columns;
    for (const auto& row :
         test::queryRows(file, "SELECT name FROM pragma_table_info('" + table + "')")) {
        columns += row.at(0) + ", ";
    }
    return sql + "CREATE TABLE " + table + " (" + columns +
           "ROW_KEY INTEGER PRIMARY KEY) WITHOUT ROWID; INSERT INTO " + table +
           " SELECT *, rowid FROM " + stored + "; DROP TABLE " + stored + ";";
}

class OddTableTest : public ::testing::TestWithParam<OddCase> {};

TEST_P(OddTableTest, IsCarriedAsTheTableItselfWouldBe) {
    const OddCase& c = GetParam();
    test::StartedRun plain(kDtgRows, kKsvRows);
    ASSERT_EQ(plain.report.outcome, RunOutcome::Completed);

    test::TempDir dir;
    const test::InstallFolder folder = test::makeInstallFolder(dir.path(), kDtgRows, kKsvRows);
    test::execSql(folder.dtg, replacedBy(folder.dtg, tableName(c.table), c.kind));
    test::RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(report.outcome, RunOutcome::Completed) << test::utf8(view.messages().back());
    const TableReport& odd = report.table(c.table);
    const TableReport& real = plain.report.table(c.table);
    EXPECT_GT(odd.dtg.rowsRead, 0);
    EXPECT_EQ(odd.dtg.rowsRead, real.dtg.rowsRead);
    EXPECT_EQ(odd.written + odd.reused, real.written + real.reused);
    EXPECT_EQ(odd.leftOutByRule, real.leftOutByRule);
    EXPECT_EQ(everyKsvRow(folder.ksv), everyKsvRow(plain.folder.ksv));
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOfReading, OddTableTest,
    ::testing::Values(
        OddCase{"GroupsInMemoryAsAView", TableId::Group, Odd::View},
        OddCase{"DriveFilesStreamedAsAView", TableId::DriveFile, Odd::View},
        OddCase{"LocationsReadAheadAsAView", TableId::Location, Odd::View},
        OddCase{"GroupsInMemoryWithoutRowid", TableId::Group, Odd::WithoutRowid},
        OddCase{"DriveFilesStreamedWithoutRowid", TableId::DriveFile, Odd::WithoutRowid},
        OddCase{"LocationsReadAheadWithoutRowid", TableId::Location, Odd::WithoutRowid}),
    test::CaseName());

// ---- a damaged table: its keys are all found, their rows not

struct DamageCase {
    std::string name;
    TableId table;
    std::string rows;  // SQL: 400 rows of the table, enough for a root page above its leaves
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

std::string numbered(const std::string& insertSelect) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) " +
           insertSelect + " FROM n;";
}

class DamagedTableTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTableTest, StopsTheRunWithTheDamageAndChangesNothing) {
    const DamageCase& c = GetParam();
    const std::string table = tableName(c.table);
    test::TempDir dir;
    const test::InstallFolder folder =
        test::makeInstallFolder(dir.path(), test::workRow(1, "w") + c.rows, kKsvRows);
    const int64_t found = test::swapRootCells(folder.dtg, table);
    ASSERT_LT(found, 400) << "the damage hides some rows from a lookup by rowid";
    ASSERT_EQ(test::queryValue(folder.dtg, "SELECT count(*) FROM " + table), "400")
        << "a scan still sees every row";
    const std::string before = test::fileBytes(folder.ksv);

    test::RecordingView view;
    const RunReport report = test::runStart(dir.path(), view);

    EXPECT_EQ(report.outcome, RunOutcome::Interrupted);
    EXPECT_EQ(report.exitStatus(), 4);
    EXPECT_EQ(report.table(c.table).dtg.rowsMissing, 400 - found);
    EXPECT_TRUE(test::fileBytes(folder.ksv) == before) << "KSV_DTG.DB as it was";
    ASSERT_EQ(view.messages().size(), 1u);
    const std::string message = view.messagesUtf8()[0];
    const std::string expectedStart =
        "データの統合が中断されました。\r\nKSV_DTG.DBは変更されていません。\r\n"
        "統合中のテーブル：" +
        table + "\r\nQUILM_DTG.DBが壊れています。\r\n" + table + "の 400行のうち " +
        std::to_string(400 - found) + "行を読み込めませんでした。\r\nエラー：On tree page ";
    EXPECT_EQ(message.rfind(expectedStart, 0), 0u) << message;
    // After the rollback the backup held nothing new, and was removed.
    EXPECT_NE(message.find("\r\n何も変更されなかったため、\r\nバックアップは残していません。"
                           "\r\nQUILM_DTG.DBを点検または修復してから、もう一度実行してください。"),
              std::string::npos)
        << message;
    EXPECT_NE(report.interruptionError.find("SQLITE_CORRUPT[11]: " + table + ": "),
              std::string::npos)
        << report.interruptionError;
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOfReading, DamagedTableTest,
    ::testing::Values(
        DamageCase{"GroupsInMemory", TableId::Group,
                   numbered("INSERT INTO TBL_GROUP_INFO (SEQ, G_THREAD, G_DEPTH, GROUP_NAME) "
                            "SELECT i, i * 1000, 1, printf('%04d', i) || hex(randomblob(60))")},
        DamageCase{"EcoLocationsStreamed", TableId::EcoLocation,
                   numbered("INSERT INTO TBL_ECO_LOCATION (VIN_NUM, GPS_TIME, WORK_SEQ) "
                            "SELECT hex(randomblob(60)), printf('%08d', i), 1")},
        DamageCase{"LocationsReadAhead", TableId::Location, test::locationRows(400, 120)}),
    test::CaseName());

}  // namespace
}  // namespace dtg
