// The order in which each table's rows reach the KSV database: groups highest thread first, cars
// and works by SEQ, drivers and fuel rows by registration date, the locations by GPS time then
// work, and the other work-dependent tables by work.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"

namespace dtg {
namespace {

using test::insertRow;
using test::sqlText;

struct OrderCase {
    std::string name;
    std::string dtgSql;
    std::string readBack;  // one label per row, in the order the rows were written
    std::vector<std::string> expected;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

std::string labelled(const std::string& table, const std::string& label,
                     test::ColumnValues values) {
    values.emplace_back("CAR_NAME", sqlText(label));
    return insertRow(table, values);
}

// Works 3, 1, 2 as they are stored.
std::string byWork(const std::string& table) {
    return test::workSeqRow(table, 3, "w3") + test::workSeqRow(table, 1, "w1") +
           test::workSeqRow(table, 2, "w2");
}

// GPS_TIME first, WORK_SEQ second.
std::string byTimeThenWork(const std::string& table) {
    return labelled(table, "t2/1", {{"GPS_TIME", "'t2'"}, {"WORK_SEQ", "1"}}) +
           labelled(table, "t1/2", {{"GPS_TIME", "'t1'"}, {"WORK_SEQ", "2"}}) +
           labelled(table, "t1/1", {{"GPS_TIME", "'t1'"}, {"WORK_SEQ", "1"}});
}

std::string byDate(const std::string& table, const std::string& labelColumn) {
    std::string sql;
    int seq = 1;
    for (const char* date : {"2024-03-01", "2024-01-01", "2024-02-01"}) {
        sql += insertRow(table, {{"SEQ", std::to_string(seq++)},
                                 {labelColumn, sqlText(date)},
                                 {"REGIST_DATE", sqlText(date)}});
    }
    return sql;
}

std::string readBack(const std::string& column, const std::string& table) {
    return "SELECT " + column + " FROM " + table + " ORDER BY rowid";
}

const std::vector<std::string> kDates = {"2024-01-01", "2024-02-01", "2024-03-01"};
const std::vector<std::string> kWorks = {"w1", "w2", "w3"};
const std::vector<std::string> kTimes = {"t1/1", "t1/2", "t2/1"};

class RowOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RowOrderTest, RowsAreWrittenInTheirReadingOrder) {
    test::StartedRun run(GetParam().dtgSql);
    std::vector<std::string> labels;
    for (const auto& row : run.ksv(GetParam().readBack)) {
        labels.push_back(row.at(0));
    }
    EXPECT_EQ(labels, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachTable, RowOrderTest,
    ::testing::Values(OrderCase{"Groups",
                                test::groupRow(1, 1000, 1, "a") + test::groupRow(2, 3000, 1, "b") +
                                    test::groupRow(3, 2000, 1, "c"),
                                readBack("GROUP_NAME", "TBL_GROUP_INFO"),
                                {"b", "c", "a"}},
                      OrderCase{"Drivers", byDate("TBL_DRIVER_INFO", "DRIVER_NAME"),
                                readBack("DRIVER_NAME", "TBL_DRIVER_INFO"), kDates},
                      OrderCase{"Cars",
                                labelled("TBL_CAR_INFO", "c3", {{"SEQ", "3"}}) +
                                    labelled("TBL_CAR_INFO", "c1", {{"SEQ", "1"}}) +
                                    labelled("TBL_CAR_INFO", "c2", {{"SEQ", "2"}}),
                                readBack("CAR_NAME", "TBL_CAR_INFO"),
                                {"c1", "c2", "c3"}},
                      OrderCase{
                          "Works",
                          test::workRow(9, "w9") + test::workRow(5, "w5") + test::workRow(7, "w7"),
                          readBack("WORK_NAME", "TBL_WORK_INFO"),
                          {"w5", "w7", "w9"}},
                      OrderCase{"DriveFiles", byWork("TBL_DRIVE_INFO_FILE"),
                                readBack("CAR_NAME", "TBL_DRIVE_INFO_FILE"), kWorks},
                      OrderCase{"EcoLocations", byTimeThenWork("TBL_ECO_LOCATION"),
                                readBack("CAR_NAME", "TBL_ECO_LOCATION"), kTimes},
                      OrderCase{"Events", byWork("TBL_EVENT_DATA"),
                                readBack("CAR_NAME", "TBL_EVENT_DATA"), kWorks},
                      OrderCase{"Fuel", byDate("TBL_FUEL_AMOUNT", "CAR_NAME"),
                                readBack("CAR_NAME", "TBL_FUEL_AMOUNT"), kDates},
                      OrderCase{"LogCorrections", byWork("TBL_LOG_CORRECTION"),
                                readBack("CAR_NAME", "TBL_LOG_CORRECTION"), kWorks},
                      OrderCase{"Locations", byTimeThenWork("TBL_LOG_LOCATION"),
                                readBack("CAR_NAME", "TBL_LOG_LOCATION"), kTimes}),
    test::CaseName());

// Rows that tie on GPS time and work keep the order in which the DTG table holds them, even when
// the rows are too many for the sorter to hold at once and it sorts its runs on threads.
TEST(RowOrder, TiedLocationsKeepTheirStoredOrderInALargeSort) {
    constexpr int kRows = 20000;
    test::StartedRun run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows) +
        ") INSERT INTO TBL_LOG_LOCATION (VIN_NUM, GPS_TIME, WORK_SEQ, SECOND_DATA) "
        "SELECT printf('%08d', i), 't' || (i % 3), 1, hex(randomblob(500)) FROM n;");
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& row :
         run.ksv("SELECT GPS_TIME, VIN_NUM FROM TBL_LOG_LOCATION ORDER BY rowid")) {
        written.emplace_back(row.at(0), row.at(1));
    }
    ASSERT_EQ(written.size(), static_cast<std::size_t>(kRows));
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
}

}  // namespace
}  // namespace dtg
