// The sample-data generator: deterministic for a seed, the requested size, the folder rule, and
// the traits that make the data worth integrating (shared groups, drivers and cars, dependent
// rows without their work, a well-formed group tree, values that fit the record fields).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "DemoData.h"
#include "TestSupport.h"

namespace dtg {
namespace {

using test::queryRows;
using test::queryValue;
using test::TempDir;

// The order of this list must match result.tables, which the size test compares index by index.
const char* const kTables[] = {"TBL_GROUP_INFO",  "TBL_CAR_INFO",        "TBL_DRIVER_INFO",
                               "TBL_WORK_INFO",   "TBL_DRIVE_INFO_FILE", "TBL_ECO_LOCATION",
                               "TBL_EVENT_DATA",  "TBL_FUEL_AMOUNT",     "TBL_LOG_CORRECTION",
                               "TBL_LOG_LOCATION"};

// Defaults to 300 location rows without force; the other DemoOptions fields keep their defaults.
DemoResult generate(const std::filesystem::path& out, uint32_t seed, int32_t locations = 300,
                    bool force = false) {
    DemoOptions options;
    options.seed = seed;
    options.locations = locations;
    options.force = force;
    return writeDemoFolder(out, options);
}

test::Rows allRows(const std::filesystem::path& file, const std::string& table) {
    // ORDER BY rowid makes the order of the rows stable, so two files can be compared row by row.
    return queryRows(file, "SELECT * FROM " + table + " ORDER BY rowid");
}

// Each row of a query, its columns joined by '|'.
std::set<std::string> rowSet(const std::filesystem::path& file, const std::string& sql) {
    std::set<std::string> keys;
    for (const auto& row : queryRows(file, sql)) {
        std::string key;
        for (const auto& value : row) {
            // The '|' after every value keeps the rows ("a", "bc") and ("ab", "c") apart, since
            // they become "a|bc|" and "ab|c|". The set removes duplicate rows.
            key += value + "|";
        }
        keys.insert(key);
    }
    return keys;
}

std::set<std::string> common(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> both;
    for (const auto& key : a) {
        if (b.count(key) != 0) {
            both.insert(key);
        }
    }
    return both;
}

TEST(DemoDataTest, SameSeedGivesTheSameRowsAndAnotherSeedOtherRows) {
    TempDir dir;
    // Each run writes to its own subfolder, because the generator refuses a non-empty folder
    // unless forced.
    const DemoResult first = generate(dir.path() / "a", 7);
    const DemoResult again = generate(dir.path() / "b", 7);
    const DemoResult other = generate(dir.path() / "c", 8);

    for (const char* table : kTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(allRows(first.dtgFile, table), allRows(again.dtgFile, table));
        EXPECT_EQ(allRows(first.ksvFile, table), allRows(again.ksvFile, table));
        // A different seed must change every table in both files, not just some of them.
        EXPECT_NE(allRows(first.dtgFile, table), allRows(other.dtgFile, table));
        EXPECT_NE(allRows(first.ksvFile, table), allRows(other.ksvFile, table));
    }
}

TEST(DemoDataTest, WritesTheRequestedLocationRowsAndReportsEveryTable) {
    struct Case {
        int32_t locations;
        const char* dtgLocations;
        const char* ksvLocations;
    };
    // The DTG file gets exactly the requested number of locations, while the KSV file gets only a
    // share of them: none for 0 or 1, and 38 for 777.
    const Case cases[] = {{0, "0", "0"}, {1, "1", "0"}, {777, "777", "38"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locations);
        TempDir dir;
        const DemoResult result = generate(dir.path(), 3, c.locations);
        EXPECT_EQ(result.dtgFile, dir.path() / "quilm_sqlite_db" / "QUILM_DTG.DB");
        EXPECT_EQ(result.ksvFile, dir.path() / "quilm_sqlite_db" / "KSV_DTG.DB");
        EXPECT_EQ(queryValue(result.dtgFile, "SELECT COUNT(*) FROM TBL_LOG_LOCATION"),
                  c.dtgLocations);
        EXPECT_EQ(queryValue(result.ksvFile, "SELECT COUNT(*) FROM TBL_LOG_LOCATION"),
                  c.ksvLocations);
        ASSERT_EQ(result.tables.size(), std::size(kTables));
        for (std::size_t t = 0; t < std::size(kTables); ++t) {
            const std::string count = std::string("SELECT COUNT(*) FROM ") + kTables[t];
            EXPECT_EQ(result.tables[t].table, kTables[t]);
            // The counts the generator reports for each table must equal the real COUNT(*) in each
            // file.
            EXPECT_EQ(std::to_string(result.tables[t].dtgRows), queryValue(result.dtgFile, count));
            EXPECT_EQ(std::to_string(result.tables[t].ksvRows), queryValue(result.ksvFile, count));
        }
    }
}

TEST(DemoDataTest, BothDatabasesShareSomeGroupsDriversAndCarsAndHoldOthersOfTheirOwn) {
    TempDir dir;
    const DemoResult result = generate(dir.path(), 11);
    struct Case {
        const char* what;
        const char* matchKeys;  // what the integration matches a row of the table by
        bool eachHasItsOwn;
        const char* sameNameOtherKey;
    };
    // Sections only need to be shared, while offices, drivers and cars also need rows that exist
    // on only one side.
    const Case cases[] = {
        {"offices", "SELECT GROUP_NAME, G_DEPTH FROM TBL_GROUP_INFO WHERE G_DEPTH = 1", true,
         nullptr},
        {"sections", "SELECT GROUP_NAME, G_DEPTH FROM TBL_GROUP_INFO WHERE G_DEPTH = 2", false,
         nullptr},
        {"drivers", "SELECT DRIVER_NAME, LICENSE_NUM FROM TBL_DRIVER_INFO", true,
         "SELECT DRIVER_NAME FROM TBL_DRIVER_INFO"},
        {"cars", "SELECT CAR_NAME, CAR_TYPE FROM TBL_CAR_INFO", true,
         "SELECT CAR_NAME FROM TBL_CAR_INFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dtg = rowSet(result.dtgFile, c.matchKeys);
        const auto ksv = rowSet(result.ksvFile, c.matchKeys);
        const auto both = common(dtg, ksv);
        // The match uses a combination of columns, so at least one row must agree in all of them
        // across the two files.
        EXPECT_GE(both.size(), 1u);
        if (c.eachHasItsOwn) {
            EXPECT_GT(dtg.size(), both.size()) << "the DTG database has none of its own";
            EXPECT_GT(ksv.size(), both.size()) << "the KSV database has none of its own";
        }
        if (c.sameNameOtherKey != nullptr) {
            // One more name in common than full matches: a namesake that must not be reused.
            const auto names = common(rowSet(result.dtgFile, c.sameNameOtherKey),
                                      rowSet(result.ksvFile, c.sameNameOtherKey));
            // A name that appears in both files but with a different licence number or car type
            // makes the set of shared names larger than the set of full matches.
            EXPECT_GT(names.size(), both.size());
        }
    }
    // The KSV database has keys of its own that new keys must follow.
    for (const char* table : {"TBL_GROUP_INFO", "TBL_DRIVER_INFO", "TBL_CAR_INFO", "TBL_WORK_INFO",
                              "TBL_FUEL_AMOUNT"}) {
        SCOPED_TRACE(table);
        // IFNULL turns an empty table into 0, which fails the check, so each listed table must
        // hold a SEQ above 2.
        EXPECT_GT(std::stoi(queryValue(result.ksvFile,
                                       std::string("SELECT IFNULL(MAX(SEQ), 0) FROM ") + table)),
                  2);
    }
}

TEST(DemoDataTest, SomeDependentRowsNameNoWork) {
    TempDir dir;
    const DemoResult result = generate(dir.path(), 5);
    // A WORK_SEQ of -1 is left out; only rows whose WORK_SEQ names a work absent from
    // TBL_WORK_INFO count as missing.
    const std::string noWork =
        " WHERE WORK_SEQ <> -1 AND WORK_SEQ NOT IN (SELECT SEQ FROM "
        "TBL_WORK_INFO)";
    for (const char* table : {"TBL_DRIVE_INFO_FILE", "TBL_ECO_LOCATION", "TBL_EVENT_DATA",
                              "TBL_LOG_CORRECTION", "TBL_LOG_LOCATION"}) {
        SCOPED_TRACE(table);
        const std::string from = std::string(" FROM ") + table;
        const int missing =
            std::stoi(queryValue(result.dtgFile, "SELECT COUNT(*)" + from + noWork));
        const int withWork =
            std::stoi(queryValue(result.dtgFile, "SELECT COUNT(*)" + from +
                                                     " WHERE WORK_SEQ IN (SELECT SEQ FROM "
                                                     "TBL_WORK_INFO)"));
        EXPECT_GE(missing, 1);
        // Rows that have their work must outnumber those that lack it.
        EXPECT_GT(withWork, missing);
        // The KSV database has no dependent row without its work.
        EXPECT_EQ(queryValue(result.ksvFile, "SELECT COUNT(*)" + from + noWork), "0");
    }
    // Some drive-file rows carry WORK_SEQ -1, which the check above leaves out.
    EXPECT_NE(
        queryValue(result.dtgFile, "SELECT COUNT(*) FROM TBL_DRIVE_INFO_FILE WHERE WORK_SEQ = -1"),
        "0");
}

// Listed by G_THREAD from the highest down, each top-level group heads its block of 1000 and the
// groups of depth 2 and 3 that follow it lie inside that block.
TEST(DemoDataTest, GroupsFormATreeOfThreadBlocks) {
    TempDir dir;
    const DemoResult result = generate(dir.path(), 13);
    for (const auto& file : {result.dtgFile, result.ksvFile}) {
        SCOPED_TRACE(file.filename().string());
        const auto rows = queryRows(
            file, "SELECT G_THREAD, G_DEPTH, SEQ FROM TBL_GROUP_INFO ORDER BY G_THREAD DESC");
        ASSERT_FALSE(rows.empty());
        // The first row, with the highest G_THREAD, must be top-level, so that every later
        // sub-group has a head before it.
        EXPECT_EQ(rows.front()[1], "1");
        int head = 0;
        std::set<std::string> seqs;
        for (const auto& row : rows) {
            const int thread = std::stoi(row[0]);
            const int depth = std::stoi(row[1]);
            seqs.insert(row[2]);
            if (depth == 1) {
                EXPECT_EQ(thread % 1000, 0) << thread;
                head = thread;
            } else {
                EXPECT_TRUE(depth == 2 || depth == 3) << depth;
                EXPECT_LT(thread, head);
                // For example, a head at 3000 allows its sub-groups to have threads from 2001 to
                // 2999.
                EXPECT_GT(thread, head - 1000);
            }
        }
        // SEQ is unique in each file and starts at 1.
        EXPECT_EQ(seqs.size(), rows.size()) << "SEQ repeats";
        EXPECT_EQ(queryValue(file, "SELECT MIN(SEQ) FROM TBL_GROUP_INFO"), "1");
    }
}

TEST(DemoDataTest, ValuesFitTheRecordFields) {
    TempDir dir;
    const DemoResult result = generate(dir.path(), 17, 500);
    const auto lengths = queryRows(result.dtgFile,
                                   "SELECT MIN(LENGTH(SECOND_DATA)), MAX(LENGTH(SECOND_DATA)), "
                                   "MAX(LENGTH(CAR_TYPE)), SUM(SECOND_DATA GLOB '*[^0-9./,]*') "
                                   "FROM TBL_LOG_LOCATION");
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_GE(std::stoi(lengths[0][0]), 200);
    EXPECT_LT(std::stoi(lengths[0][1]), 1500);
    // A maximum above 1000 ensures that long records occur while all of them stay below 1500.
    EXPECT_GT(std::stoi(lengths[0][1]), 1000);
    EXPECT_LT(std::stoi(lengths[0][2]), 10);
    EXPECT_EQ(lengths[0][3], "0") << "SECOND_DATA holds more than digits, points, slashes, commas";
    EXPECT_EQ(queryValue(result.dtgFile, "SELECT MAX(LENGTH(CAR_TYPE)) < 10 FROM TBL_ECO_LOCATION"),
              "1");
}

TEST(DemoDataTest, RefusesAnExistingFolderUnlessForcedAndThenReplacesOnlyTheDatabases) {
    TempDir dir;
    const std::filesystem::path out = dir.path() / "site";
    const DemoResult first = generate(out, 1, 50);
    const std::filesystem::path other = out / "quilm_sqlite_db" / "KSV_DTG_240101120000.DB";
    // This file lies in the database folder but is not written by the generator, so a forced run
    // must leave it in place.
    std::ofstream(other) << "kept";
    const std::string firstNames =
        queryValue(first.dtgFile, "SELECT group_concat(DRIVER_NAME) FROM TBL_DRIVER_INFO");

    // Without force, an existing folder raises DemoError and leaves the first database unchanged.
    EXPECT_THROW(generate(out, 2, 50), DemoError);
    EXPECT_EQ(queryValue(first.dtgFile, "SELECT group_concat(DRIVER_NAME) FROM TBL_DRIVER_INFO"),
              firstNames);

    // A forced run with another seed and size rewrites the databases: 60 locations and different
    // drivers.
    const DemoResult forced = generate(out, 2, 60, true);
    EXPECT_EQ(queryValue(forced.dtgFile, "SELECT COUNT(*) FROM TBL_LOG_LOCATION"), "60");
    EXPECT_NE(queryValue(forced.dtgFile, "SELECT group_concat(DRIVER_NAME) FROM TBL_DRIVER_INFO"),
              firstNames);
    EXPECT_TRUE(std::filesystem::exists(other));
    // No temporary .part file is left next to the replaced database.
    EXPECT_FALSE(std::filesystem::exists(out / "quilm_sqlite_db" / "QUILM_DTG.DB.part"));

    // An empty folder is no folder to protect.
    std::filesystem::create_directories(dir.path() / "empty");
    // An empty folder is accepted without force.
    EXPECT_NO_THROW(generate(dir.path() / "empty", 1, 10));
}

}  // namespace
}  // namespace dtg
