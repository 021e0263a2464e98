// A table's read begun ahead of its turn on a connection of its own: taken, or dropped while its
// sort still runs, it leaves that connection as it found it (no transaction, no temporary table,
// its own cache size, though a large read had a larger one) and ready for the next read.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "Fixtures.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "model/RowReader.h"
#include "model/Tables.h"
#include "run/TablePipeline.h"

namespace dtg {
namespace {

struct AheadCase {
    std::string name;
    int rows;
    bool taken;  // the cursor is taken and read to its end before the read ahead goes
};

void PrintTo(const AheadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadAheadTest : public ::testing::TestWithParam<AheadCase> {};

TEST_P(ReadAheadTest, LeavesItsConnectionAsItFoundIt) {
    const AheadCase& c = GetParam();
    test::TempDir dir;
    const auto file = dir.path() / "QUILM_DTG.DB";
    test::createDatabase(file,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < " +
                             std::to_string(c.rows) +
                             ") INSERT INTO TBL_LOG_LOCATION (GPS_TIME, WORK_SEQ) "
                             "SELECT printf('%06d', i % 977), i FROM n;");
    Database db;
    db.open(file.string());
    // Small enough that the read of these rows is given a larger one.
    db.execute("PRAGMA cache_size=-4;");
    const TableSpec& table = tableSpec(TableId::Location);
    {
        ReadAhead ahead(db, table);
        if (c.taken) {
            ReadStats stats;
            const std::unique_ptr<TableCursor> cursor = ahead.take(stats);
            EXPECT_EQ(cursor->rows(), c.rows);
            ASSERT_TRUE(cursor->findColumns());
            while (cursor->hasRow()) {
                cursor->next();
            }
            EXPECT_EQ(stats.rowsRead, c.rows);
        }
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.queryText("SELECT count(*) FROM sqlite_temp_master"), "0");
    EXPECT_EQ(db.queryText("PRAGMA cache_size"), "-4");
    ReadStats stats;
    TableCursor again(db, table, stats);
    EXPECT_EQ(again.rows(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAheadTest,
                         ::testing::Values(AheadCase{"TakenAndReadToTheEnd", 20000, true},
                                           AheadCase{"DroppedWhileItSorts", 200000, false}),
                         test::CaseName());

}  // namespace
}  // namespace dtg
