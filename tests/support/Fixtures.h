// Short builders for fixture rows, names for tables of cases, and one Start run on a folder built
// from SQL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace dtg::test {

// `text` as an SQL string literal, single quotes doubled.
std::string sqlText(std::string_view text);

// Column name and SQL literal ("12", "NULL", sqlText("x")) of one value.
using ColumnValues = std::vector<std::pair<std::string, std::string>>;
// "INSERT INTO <table> (<columns>) VALUES (<values>);" and a line break.
std::string insertRow(std::string_view table, const ColumnValues& values);

// One row of a table with only the columns that a test cares about; the others stay NULL or at
// their default.
std::string groupRow(int32_t seq, int32_t thread, int32_t depth, std::string_view name);
std::string workRow(int32_t seq, std::string_view workName);
std::string fuelRow(int32_t seq, std::string_view registDate);
// One row in every table but the location log: a group, a driver, a car, work 1 and one row of
// each table that names it; a run that stops in a later table has these to undo.
std::string oneRowEachTable();
// `rows` location rows of work 1 in GPS_TIME order, each with a SECOND_DATA of `secondData`
// random hex digits (none for 0). Large ones outgrow SQLite's page cache, so a run writes into
// the database file before its end.
std::string locationRows(int rows, int secondData = 1400);

// A row of one of the five work-dependent tables naming the work `workSeq`, labelled by CAR_NAME.
std::string workSeqRow(std::string_view table, int32_t workSeq, std::string_view carName);

// Damages `table` of the database `file` as a torn write might: two cell pointers of its root
// page (which must be an interior page of at least four cells) change places. A scan of the
// table still meets every row, while a lookup by rowid misses the rows between them. Answers
// how many rows lookups by rowid still find. Throws std::runtime_error when the root page is no
// such page.
int64_t swapRootCells(const std::filesystem::path& file, const std::string& table);

// Names each case of a table of cases (INSTANTIATE_TEST_SUITE_P) after its `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

// One Start run on a fresh installation folder whose two databases are the schema plus `dtgSql`
// and `ksvSql`: what the run reported, what it showed, and the KSV database to read back.
class StartedRun {
  public:
    explicit StartedRun(const std::string& dtgSql, const std::string& ksvSql = "");
    StartedRun(const StartedRun&) = delete;
    StartedRun& operator=(const StartedRun&) = delete;

    // Every row of a SELECT on the KSV database after the run.
    Rows ksv(const std::string& sql) const { return queryRows(folder.ksv, sql); }

    TempDir dir;
    InstallFolder folder;
    RecordingView view;
    RunReport report;
};

}  // namespace dtg::test
