// Reconciliation through a whole run: a DTG group, driver or car that the KSV database already
// holds is reused, every other one is inserted under the next free SEQ; new groups are placed in
// the KSV group tree, and a car takes the KSV key of its group.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "run/RunReport.h"

namespace dtg {
namespace {

using test::groupRow;
using test::insertRow;
using test::Rows;
using test::sqlText;
using test::StartedRun;

// ---- groups: reuse, SEQ and thread of every new group, and the key a car of the group takes

struct Group {
    int seq;
    int thread;
    int depth;
    std::string name;
};

// What one DTG group became: the KSV group it maps to and, for a group inserted by the run, the
// thread and depth of the new row.
struct Placed {
    int ksvSeq;
    int thread;
    int depth;
    bool inserted;
};

constexpr bool kNew = true;
constexpr bool kReused = false;

struct PlacementCase {
    std::string name;
    std::vector<Group> ksv;
    std::vector<Group> dtg;  // highest thread first, as they are read
    std::vector<Placed> expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

std::string groupRows(const std::vector<Group>& groups) {
    std::string sql;
    for (const Group& g : groups) {
        sql += groupRow(g.seq, g.thread, g.depth, g.name);
    }
    return sql;
}

class GroupTreeTest : public ::testing::TestWithParam<PlacementCase> {};

// Every DTG group has a car of its own, so that the KSV key each group maps to shows in the
// car's GROUP_SEQ.
TEST_P(GroupTreeTest, NewGroupsAreInsertedAndEveryGroupMapsToItsKsvKey) {
    const PlacementCase& c = GetParam();
    ASSERT_EQ(c.dtg.size(), c.expected.size());
    std::string dtg = groupRows(c.dtg);
    for (std::size_t i = 0; i < c.dtg.size(); ++i) {
        dtg += insertRow("TBL_CAR_INFO", {{"SEQ", std::to_string(i + 1)},
                                          {"CAR_NAME", sqlText("car" + std::to_string(i))},
                                          {"GROUP_SEQ", std::to_string(c.dtg[i].seq)}});
    }
    StartedRun run(dtg, groupRows(c.ksv));

    Rows groups;
    for (const Group& g : c.ksv) {
        groups.push_back(
            {std::to_string(g.seq), std::to_string(g.thread), std::to_string(g.depth), g.name});
    }
    Rows cars;
    int64_t inserted = 0;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const Placed& p = c.expected[i];
        if (p.inserted) {
            groups.push_back({std::to_string(p.ksvSeq), std::to_string(p.thread),
                              std::to_string(p.depth), c.dtg[i].name});
            ++inserted;
        }
        cars.push_back({"car" + std::to_string(i), std::to_string(p.ksvSeq)});
    }
    EXPECT_EQ(
        run.ksv("SELECT SEQ, G_THREAD, G_DEPTH, GROUP_NAME FROM TBL_GROUP_INFO ORDER BY rowid"),
        groups);
    EXPECT_EQ(run.ksv("SELECT CAR_NAME, GROUP_SEQ FROM TBL_CAR_INFO ORDER BY rowid"), cars);
    // No thread is held by two groups.
    EXPECT_EQ(run.ksv("SELECT G_THREAD FROM TBL_GROUP_INFO GROUP BY G_THREAD HAVING COUNT(*) > 1"),
              Rows{});
    const TableReport& report = run.report.table(TableId::Group);
    EXPECT_EQ(report.written, inserted);
    EXPECT_EQ(report.reused, static_cast<int64_t>(c.dtg.size()) - inserted);
    EXPECT_EQ(report.notReconciled, 0);
    EXPECT_EQ(run.report.outcome, RunOutcome::Completed);
}

// A KSV top-level group X (SEQ 1, thread 3000) with its sub-group Xa (SEQ 2, thread 2999), and a
// top-level group Y (SEQ 3, thread 2000) alone.
const Group kX{1, 3000, 1, "X"};
const Group kXa{2, 2999, 2, "Xa"};
const Group kY{3, 2000, 1, "Y"};

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupTreeTest,
    ::testing::Values(
        // Top-level groups 1000 apart from 1000 up, each block's sub-groups just below it.
        PlacementCase{
            "NewTreeInAnEmptyKsvDatabase",
            {},
            {{5, 2000, 1, "A"}, {6, 1999, 2, "A1"}, {2, 1000, 1, "B"}, {3, 999, 2, "B1"}},
            {{1, 1000, 1, kNew}, {2, 999, 2, kNew}, {3, 2000, 1, kNew}, {4, 1999, 2, kNew}}},
        PlacementCase{"SameNameAndDepthIsReused",
                      {kX, kXa},
                      {{10, 500, 1, "X"}, {11, 499, 2, "Xa"}},
                      {{1, 3000, 1, kReused}, {2, 2999, 2, kReused}}},
        PlacementCase{
            "SameNameAtAnotherDepthIsNew", {kX, kXa}, {{10, 500, 1, "Xa"}}, {{3, 4000, 1, kNew}}},
        PlacementCase{
            "NamesCompareExactly",
            {{1, 1000, 1, "ABC"}},
            {{10, 900, 1, "abc"}, {11, 800, 1, "ＡＢＣ"}, {12, 700, 1, "ABC "}, {13, 600, 1, "AB"}},
            {{2, 2000, 1, kNew}, {3, 3000, 1, kNew}, {4, 4000, 1, kNew}, {5, 5000, 1, kNew}}},
        // The KSV groups are searched highest thread first.
        PlacementCase{"HighestThreadWinsAmongEqualNames",
                      {{1, 4000, 1, "P"}, {2, 1995, 2, "S"}, {3, 2000, 1, "Q"}, {4, 3998, 2, "S"}},
                      {{9, 500, 2, "S"}},
                      {{4, 3998, 2, kReused}}},
        // The first free thread below the lowest one of the block, not the gap after its head.
        PlacementCase{"SubGroupOfAReusedGroupGoesBelowItsBlock",
                      {kX, {2, 2995, 2, "Xb"}},
                      {{10, 1000, 1, "X"}, {11, 999, 3, "新設"}},
                      {{1, 3000, 1, kReused}, {3, 2994, 3, kNew}}},
        PlacementCase{
            "SubGroupsOfANewTopLevelGroupFollowIt",
            {kX, kXa},
            {{10, 3000, 1, "X"}, {11, 2000, 1, "N"}, {12, 1999, 2, "N1"}, {13, 1998, 3, "N2"}},
            {{1, 3000, 1, kReused}, {3, 4000, 1, kNew}, {4, 3999, 2, kNew}, {5, 3998, 3, kNew}}},
        PlacementCase{"DepthZeroIsPlacedAsASubGroup",
                      {},
                      {{1, 1000, 1, "N"}, {2, 999, 0, "Z"}},
                      {{1, 1000, 1, kNew}, {2, 999, 0, kNew}}},
        // Before any top-level group the block asked for is the one of thread 0; with no
        // thread stored there, the first sub-group takes 0 itself.
        PlacementCase{"SubGroupsBeforeAnyTopLevelGroupStartAtZero",
                      {kX},
                      {{5, 999, 2, "S"}, {6, 998, 2, "T"}},
                      {{2, 0, 2, kNew}, {3, -1, 2, kNew}}},
        // With threads stored there, below the lowest of them.
        PlacementCase{"SubGroupsBeforeAnyTopLevelGroupGoBelowZero",
                      {kX, {2, -3, 2, "孤立"}},
                      {{5, 999, 2, "S"}, {6, 998, 2, "T"}},
                      {{3, -4, 2, kNew}, {4, -5, 2, kNew}}},
        PlacementCase{
            "AReusedSubGroupSendsTheNextGroupsToItsBlock",
            {kX, kXa},
            {{10, 5000, 1, "X"}, {11, 4000, 1, "N"}, {12, 3999, 2, "Xa"}, {13, 3998, 2, "N1"}},
            {{1, 3000, 1, kReused}, {3, 4000, 1, kNew}, {2, 2999, 2, kReused}, {4, 2998, 2, kNew}}},
        PlacementCase{
            "FurtherGroupsInOneBlockGoOneLower",
            {kX, kXa},
            {{10, 1000, 1, "X"}, {11, 999, 2, "X1"}, {12, 998, 3, "X2"}, {13, 997, 2, "X3"}},
            {{1, 3000, 1, kReused}, {3, 2998, 2, kNew}, {4, 2997, 3, kNew}, {5, 2996, 2, kNew}}},
        // Back in block X after filling block Y, the run goes on below the last thread it gave
        // in X, not the one the stored rows alone would suggest.
        PlacementCase{"BackInABlockAfterAnotherBlock",
                      {kX, kXa, kY},
                      {{10, 9000, 1, "X"},
                       {11, 8999, 2, "X1"},
                       {12, 8000, 1, "Y"},
                       {13, 7999, 2, "Y1"},
                       {14, 7000, 1, "X"},
                       {15, 6999, 2, "X2"}},
                      {{1, 3000, 1, kReused},
                       {4, 2998, 2, kNew},
                       {3, 2000, 1, kReused},
                       {5, 1999, 2, kNew},
                       {1, 3000, 1, kReused},
                       {6, 2997, 2, kNew}}},
        PlacementCase{"BackInABlockAfterANewTopLevelGroup",
                      {kX, kXa},
                      {{10, 9000, 1, "X"},
                       {11, 8999, 2, "X1"},
                       {12, 8000, 1, "N"},
                       {13, 7999, 2, "N1"},
                       {14, 7998, 2, "Xa"},
                       {15, 7997, 2, "X2"}},
                      {{1, 3000, 1, kReused},
                       {3, 2998, 2, kNew},
                       {4, 4000, 1, kNew},
                       {5, 3999, 2, kNew},
                       {2, 2999, 2, kReused},
                       {6, 2997, 2, kNew}}},
        // DTG groups are never matched against each other.
        PlacementCase{"SameNewGroupTwiceIsInsertedTwice",
                      {},
                      {{1, 2000, 1, "同名"}, {2, 1000, 1, "同名"}},
                      {{1, 1000, 1, kNew}, {2, 2000, 1, kNew}}}),
    test::CaseName());

TEST(GroupMappingTest, OfTwoDtgGroupsWithOneSeqTheFirstReadDecides) {
    // A DTG group table without the UNIQUE constraint: 本社 (reused as KSV 4) is read before
    // 支社 (new), both under SEQ 7.
    const std::string dtg =
        "DROP TABLE TBL_GROUP_INFO;"
        "CREATE TABLE TBL_GROUP_INFO (SEQ INTEGER, G_THREAD INTEGER, G_DEPTH INTEGER, "
        "GROUP_NAME TEXT);" +
        groupRow(7, 3000, 1, "本社") + groupRow(7, 2000, 1, "支社") +
        insertRow("TBL_CAR_INFO", {{"SEQ", "1"}, {"GROUP_SEQ", "7"}});
    StartedRun run(dtg, groupRow(4, 1000, 1, "本社"));

    EXPECT_EQ(run.ksv("SELECT SEQ, GROUP_NAME FROM TBL_GROUP_INFO ORDER BY SEQ"),
              (Rows{{"4", "本社"}, {"5", "支社"}}));
    EXPECT_EQ(run.ksv("SELECT GROUP_SEQ FROM TBL_CAR_INFO"), (Rows{{"4"}}));
}

TEST(GroupMappingTest, ANewCarTakesTheKsvKeyOfItsGroupOrMinusOne) {
    // 本社 (DTG 3) is the KSV group 4; 支社 (DTG 8) is new and becomes 5; no DTG group has SEQ 0.
    std::string dtg = groupRow(3, 2000, 1, "本社") + groupRow(8, 1000, 1, "支社");
    int seq = 1;
    for (const char* groupSeq : {"3", "8", "0"}) {
        dtg += insertRow("TBL_CAR_INFO", {{"SEQ", std::to_string(seq++)},
                                          {"CAR_NAME", sqlText(std::string("group ") + groupSeq)},
                                          {"GROUP_SEQ", groupSeq},
                                          {"DRIVER_SEQ", "77"}});
    }
    StartedRun run(dtg, groupRow(4, 1000, 1, "本社") + insertRow("TBL_CAR_INFO", {{"SEQ", "99"}}));

    EXPECT_EQ(run.ksv("SELECT SEQ, CAR_NAME, typeof(GROUP_SEQ), GROUP_SEQ, DRIVER_SEQ "
                      "FROM TBL_CAR_INFO WHERE SEQ <> 99 ORDER BY rowid"),
              (Rows{{"100", "group 3", "integer", "4", "-1"},
                    {"101", "group 8", "integer", "5", "-1"},
                    {"102", "group 0", "integer", "-1", "-1"}}));
    EXPECT_EQ(run.report.table(TableId::Car).written, 3);
}

// ---- drivers by name and licence, cars by type and name

// Two KSV drivers and two KSV cars that are alike; the highest SEQ of each table is 12.
const std::string kKsvDriversAndCars =
    insertRow("TBL_DRIVER_INFO", {{"SEQ", "12"},
                                  {"DRIVER_NAME", "'山田太郎'"},
                                  {"LICENSE_NUM", "'123456789012'"},
                                  {"REGIST_DATE", "'2020-01-01'"}}) +
    insertRow("TBL_DRIVER_INFO", {{"SEQ", "5"},
                                  {"DRIVER_NAME", "'山田太郎'"},
                                  {"LICENSE_NUM", "'123456789012'"},
                                  {"REGIST_DATE", "'2021-01-01'"}}) +
    insertRow("TBL_CAR_INFO",
              {{"SEQ", "4"}, {"CAR_TYPE", "'4t'"}, {"CAR_NAME", "'品川100あ1234'"}}) +
    insertRow("TBL_CAR_INFO",
              {{"SEQ", "12"}, {"CAR_TYPE", "'4t'"}, {"CAR_NAME", "'品川100あ1234'"}});

struct MatchCase {
    std::string name;
    TableId table;
    std::string first;   // DRIVER_NAME or CAR_TYPE
    std::string second;  // LICENSE_NUM or CAR_NAME
    bool reused;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, AMatchIsReusedAndAnythingElseInsertedUnderTheNextSeq) {
    const MatchCase& c = GetParam();
    const bool driver = c.table == TableId::Driver;
    const std::string table = tableName(c.table);
    StartedRun run(insertRow(table, {{"SEQ", "50"},
                                     {driver ? "DRIVER_NAME" : "CAR_TYPE", sqlText(c.first)},
                                     {driver ? "LICENSE_NUM" : "CAR_NAME", sqlText(c.second)}}),
                   kKsvDriversAndCars);

    const TableReport& report = run.report.table(c.table);
    EXPECT_EQ(report.reused, c.reused ? 1 : 0);
    EXPECT_EQ(report.written, c.reused ? 0 : 1);
    const std::string columns =
        driver ? "SEQ, DRIVER_NAME, LICENSE_NUM" : "SEQ, CAR_TYPE, CAR_NAME";
    const Rows added = run.ksv("SELECT " + columns + " FROM " + table + " WHERE SEQ > 12");
    EXPECT_EQ(added, (c.reused ? Rows{} : Rows{{"13", c.first, c.second}}));
    EXPECT_EQ(run.ksv("SELECT COUNT(*) FROM " + table), (Rows{{c.reused ? "2" : "3"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTest,
    ::testing::Values(
        MatchCase{"DriverNameAndLicence", TableId::Driver, "山田太郎", "123456789012", true},
        MatchCase{"DriverOtherLicence", TableId::Driver, "山田太郎", "123456789013", false},
        MatchCase{"DriverOtherName", TableId::Driver, "山田次郎", "123456789012", false},
        MatchCase{"DriverLicenceInFullWidthDigits", TableId::Driver, "山田太郎",
                  "１２３４５６７８９０１２", false},
        MatchCase{"DriverNameWithATrailingSpace", TableId::Driver, "山田太郎 ", "123456789012",
                  false},
        MatchCase{"DriverLicenceOnlyAPrefix", TableId::Driver, "山田太郎", "12345678901", false},
        MatchCase{"CarTypeAndName", TableId::Car, "4t", "品川100あ1234", true},
        MatchCase{"CarOtherType", TableId::Car, "2t", "品川100あ1234", false},
        MatchCase{"CarOtherName", TableId::Car, "4t", "品川100あ1235", false},
        MatchCase{"CarTypeInOtherLetterCase", TableId::Car, "4T", "品川100あ1234", false}),
    test::CaseName());

TEST(DriverReuseTest, NewDriversTakeConsecutiveSeqsAroundAReusedOne) {
    std::string ksv;
    for (int seq = 1; seq <= 20; ++seq) {
        ksv +=
            insertRow("TBL_DRIVER_INFO", {{"SEQ", std::to_string(seq)},
                                          {"DRIVER_NAME", sqlText("運転者" + std::to_string(seq))},
                                          {"LICENSE_NUM", sqlText("L-" + std::to_string(seq))}});
    }
    const auto driver = [](int seq, const char* name, const char* licence, const char* date) {
        return insertRow("TBL_DRIVER_INFO", {{"SEQ", std::to_string(seq)},
                                             {"DRIVER_NAME", sqlText(name)},
                                             {"LICENSE_NUM", sqlText(licence)},
                                             {"REGIST_DATE", sqlText(date)}});
    };
    // Read by registration date: P, then the KSV driver 7, then R.
    StartedRun run(driver(1, "運転者7", "L-7", "2023-02-01") +
                       driver(2, "新人R", "L-R", "2023-03-01") +
                       driver(3, "新人P", "L-P", "2023-01-01"),
                   ksv);

    EXPECT_EQ(run.ksv("SELECT SEQ, DRIVER_NAME FROM TBL_DRIVER_INFO WHERE SEQ > 20 ORDER BY rowid"),
              (Rows{{"21", "新人P"}, {"22", "新人R"}}));
    EXPECT_EQ(run.report.table(TableId::Driver).reused, 1);
    EXPECT_EQ(run.report.table(TableId::Driver).written, 2);
}

TEST(DriverReuseTest, DtgRowsAreNeverMatchedAgainstEachOther) {
    std::string dtg;
    for (const char* seq : {"1", "2"}) {
        dtg += insertRow("TBL_DRIVER_INFO",
                         {{"SEQ", seq}, {"DRIVER_NAME", "'同姓同名'"}, {"LICENSE_NUM", "'L-0'"}});
        dtg += insertRow("TBL_CAR_INFO",
                         {{"SEQ", seq}, {"CAR_TYPE", "'4t'"}, {"CAR_NAME", "'同一車'"}});
    }
    StartedRun run(dtg);

    EXPECT_EQ(run.ksv("SELECT SEQ, DRIVER_NAME FROM TBL_DRIVER_INFO ORDER BY SEQ"),
              (Rows{{"1", "同姓同名"}, {"2", "同姓同名"}}));
    EXPECT_EQ(run.ksv("SELECT SEQ, CAR_NAME FROM TBL_CAR_INFO ORDER BY SEQ"),
              (Rows{{"1", "同一車"}, {"2", "同一車"}}));
}

}  // namespace
}  // namespace dtg
