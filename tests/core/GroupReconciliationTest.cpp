// Group reconciliation: matching by name and depth, the SEQ and thread of every new group, the
// block of each existing top-level group filled downwards without a value given twice, the
// DTG-to-KSV SEQ mapping, and a failed child-thread query leaving the group out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;
using test::utf8;

// One TBL_GROUP_INFO row, as written into the KSV fixture or listed as a DTG group.
struct Group {
    // The four fields are SEQ, G_THREAD, G_DEPTH and GROUP_NAME, in the order the brace lists of
    // the cases below use.
    int32_t seq;
    int32_t thread;
    int32_t depth;
    std::u16string name;
};

// What one entry of vecGroupToAdd must hold; group.seq always equals changeSeq.
struct Entry {
    std::u16string name;
    int32_t orgSeq;
    int32_t changeSeq;
    int32_t thread;
    int32_t depth;
    // 1 when the group is to be inserted, 0 when an existing KSV row is reused.
    int32_t insertFlag;

    // Defaulted equality lets whole vectors of entries be compared with EXPECT_EQ.
    bool operator==(const Entry&) const = default;
};

// Lets googletest print a mismatched entry readably, converting the UTF-16 name through utf8.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << "{" << utf8(e.name) << " org " << e.orgSeq << " -> " << e.changeSeq << " thread "
         << e.thread << " depth " << e.depth << " insert " << e.insertFlag << "}";
}

// Turns a Group into a DTG record; every field other than these four stays value-initialised.
_tagGroupFromDB record(const Group& g) {
    _tagGroupFromDB r{};
    r.seq = g.seq;
    r.gThread = g.thread;
    r.gDepth = g.depth;
    setField(r.groupName, g.name);
    return r;
}

std::vector<Entry> entriesOf(const TfrmMain& form) {
    std::vector<Entry> out;
    for (const _tagGroupToAddDB& e : form.vecGroupToAdd) {
        // Checks the invariant noted on Entry for every entry and names the group when it fails,
        // then flattens the entry for comparison.
        EXPECT_EQ(e.group.seq, e.changeSeq) << utf8(std::u16string(fieldView(e.group.groupName)));
        out.push_back({std::u16string(fieldView(e.group.groupName)), e.orgSeq, e.changeSeq,
                       e.group.gThread, e.group.gDepth, e.insertFlag});
    }
    return out;
}

class GroupReconciliationTest : public ::testing::Test {
  protected:
    // Builds the KSV fixture from `ksv` and `extraSql`, opens it and resets the run; the KSV
    // groups are listed highest thread first, as the reader lists them.
    void openKsv(const std::vector<Group>& ksv, const std::string& extraSql = "") {
        // One INSERT per fixture group, with the name placed inside quotes as it is.
        std::string sql;
        for (const Group& g : ksv) {
            sql += "INSERT INTO TBL_GROUP_INFO (SEQ, G_THREAD, G_DEPTH, GROUP_NAME) VALUES (" +
                   std::to_string(g.seq) + ", " + std::to_string(g.thread) + ", " +
                   std::to_string(g.depth) + ", '" + utf8(g.name) + "');";
        }
        const auto file = dir.path() / "KSV_DTG.DB";
        test::createDatabase(file, sql + extraSql);
        // The database is opened before resetRunState, and the KSV group list is then filled
        // straight from ksv instead of being read back.
        ASSERT_TRUE(form.openKsvDatabase(utf16(file.string())));
        form.resetRunState();
        for (const Group& g : ksv) {
            form.vecKsvGroup.push_back(record(g));
        }
        // stable_sort keeps fixture order among groups that share a thread.
        std::stable_sort(form.vecKsvGroup.begin(), form.vecKsvGroup.end(),
                         [](const auto& a, const auto& b) { return a.gThread > b.gThread; });
    }

    // openKsv, then the two group counters from their queries, as the run sets them.
    void startRun(const std::vector<Group>& ksv) {
        openKsv(ksv);
        // On an empty KSV these queries give SEQ 1 and thread 1000, as the first test asserts.
        form.nextGroupSeq = form.queryNextGroupSeq();
        form.nextGroupThread = form.queryNextGroupThread();
    }

    void reconcileAll(const std::vector<Group>& dtg) {
        for (const Group& g : dtg) {
            // EXPECT rather than ASSERT, so a failing group is reported and the remaining groups
            // are still reconciled.
            EXPECT_TRUE(form.reconcileGroup(record(g))) << utf8(g.name);
        }
    }

    TempDir dir;
    RecordingView view;
    TfrmMain form{view, FormEnvironment{}};
};

TEST_F(GroupReconciliationTest, NewTreeOnEmptyKsvKeepsBlocksAndMapsEverySeq) {
    startRun({});
    ASSERT_EQ(form.nextGroupSeq, 1);
    ASSERT_EQ(form.nextGroupThread, 1000);
    // Two top-level DTG groups, each followed by one sub-group, on an empty KSV.
    reconcileAll({{5, 2000, 1, u"A"}, {6, 1999, 2, u"A1"}, {2, 1000, 1, u"B"}, {3, 999, 2, u"B1"}});

    // SEQs follow reconcile order, 1 to 4; the top-level groups A and B take threads 1000 and
    // 2000, and each sub-group takes the thread one below its own top-level group.
    const std::vector<Entry> expected = {
        {u"A", 5, 1, 1000, 1, 1},
        {u"A1", 6, 2, 999, 2, 1},
        {u"B", 2, 3, 2000, 1, 1},
        {u"B1", 3, 4, 1999, 2, 1},
    };
    EXPECT_EQ(entriesOf(form), expected);
    // Four inserts move the SEQ counter from 1 to 5, and the thread counter ends at 2000, the last
    // top-level thread given.
    EXPECT_EQ(form.nextGroupSeq, 5);
    EXPECT_EQ(form.nextGroupThread, 2000);

    struct Lookup {
        int32_t dtgSeq;
        int32_t ksvSeq;
    };
    // DTG SEQs 4, 0 and 1 were never listed, so they have no mapping and give -1.
    for (const Lookup& l : {Lookup{5, 1}, Lookup{6, 2}, Lookup{2, 3}, Lookup{3, 4}, Lookup{4, -1},
                            Lookup{0, -1}, Lookup{1, -1}}) {
        SCOPED_TRACE(l.dtgSeq);
        EXPECT_EQ(form.findNewGroupSeq(l.dtgSeq), l.ksvSeq);
    }
    // A run with no failures sends nothing to the view.
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(GroupReconciliationTest, FirstEntryWithTheSeqDecidesTheMapping) {
    startRun({{4, 1000, 1, u"本社"}});
    // Two DTG groups under one SEQ: the first listed (reused) decides, not the later new one.
    reconcileAll({{7, 3000, 1, u"本社"}, {7, 2000, 1, u"支社"}});
    ASSERT_EQ(form.vecGroupToAdd.size(), 2u);
    // 本社 is reused as KSV 4 and comes first; 支社 gets a new SEQ, yet the lookup for 7 still answers
    // 4.
    EXPECT_EQ(form.findNewGroupSeq(7), 4);
}

// One run over a KSV fixture: the entries that every DTG group gets, in order.
struct PlacementCase {
    const char* name;
    std::vector<Group> ksv;
    std::vector<Group> dtg;
    std::vector<Entry> expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class GroupPlacementTest : public GroupReconciliationTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(GroupPlacementTest, EntriesAndCounters) {
    const PlacementCase& c = GetParam();
    startRun(c.ksv);
    // Read before any group is reconciled, so the difference at the end counts the inserted
    // groups.
    const int32_t firstSeq = form.nextGroupSeq;
    reconcileAll(c.dtg);
    EXPECT_EQ(entriesOf(form), c.expected);

    // The group SEQ counter moved once per inserted group, and no thread was given twice, nor
    // one that the KSV database already holds.
    std::set<int32_t> used;
    // Seeding the set with the KSV threads makes a new thread that repeats an existing one fail as
    // well.
    for (const Group& g : c.ksv) {
        used.insert(g.thread);
    }
    int32_t inserted = 0;
    for (const _tagGroupToAddDB& e : form.vecGroupToAdd) {
        if (e.insertFlag == 1) {
            ++inserted;
            // insert gives false in second when the thread is already in the set.
            EXPECT_TRUE(used.insert(e.group.gThread).second)
                << "thread " << e.group.gThread << " given twice";
        }
    }
    EXPECT_EQ(form.nextGroupSeq, firstSeq + inserted);
    EXPECT_TRUE(view.calls.empty());
}

// X is a top-level group at thread 3000, Xa a sub-group in its block at 2999, and Y a second
// top-level group at 2000.
const Group kX{1, 3000, 1, u"X"};
const Group kXa{2, 2999, 2, u"Xa"};
const Group kY{3, 2000, 1, u"Y"};

// Traced numbers: with X at 3000 and Xa at 2999, a new top-level group gets 4000 and later ones
// step by 1000; new sub-groups of matched X go below the lowest thread used in X's block (2998,
// then 2997, 2996, whatever their depth); a matched sub-group such as Xa sends the following new
// sub-groups back to its block; among equal names at one depth the KSV row with the highest thread
// (3998 over 1995) is reused; depth 0 is placed as a sub-group.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupPlacementTest,
    ::testing::Values(
        PlacementCase{"MatchByNameAndDepthReusesTheKsvRow",
                      {kX, kXa},
                      {{10, 500, 1, u"X"}, {11, 499, 2, u"Xa"}},
                      {{u"X", 10, 1, 3000, 1, 0}, {u"Xa", 11, 2, 2999, 2, 0}}},
        PlacementCase{"SameNameAtAnotherDepthIsNew",
                      {kX, kXa},
                      {{10, 500, 1, u"Xa"}},
                      {{u"Xa", 10, 3, 4000, 1, 1}}},
        PlacementCase{"NamesCompareExactly",
                      {{1, 1000, 1, u"ABC"}},
                      {{10, 900, 1, u"abc"},
                       {11, 800, 1, u"ＡＢＣ"},
                       {12, 700, 1, u"ABC "},
                       {13, 600, 1, u"AB"}},
                      {{u"abc", 10, 2, 2000, 1, 1},
                       {u"ＡＢＣ", 11, 3, 3000, 1, 1},
                       {u"ABC ", 12, 4, 4000, 1, 1},
                       {u"AB", 13, 5, 5000, 1, 1}}},
        PlacementCase{
            "HighestThreadWinsAmongEqualNames",
            {{1, 4000, 1, u"P"}, {2, 1995, 2, u"S"}, {3, 2000, 1, u"Q"}, {4, 3998, 2, u"S"}},
            {{9, 500, 2, u"S"}},
            {{u"S", 9, 4, 3998, 2, 0}}},
        PlacementCase{"SubGroupOfMatchedTopLevelTakesTheBlockQuery",
                      {kX, kXa},
                      {{10, 1000, 1, u"X"}, {11, 999, 3, u"新設"}},
                      {{u"X", 10, 1, 3000, 1, 0}, {u"新設", 11, 3, 2998, 3, 1}}},
        PlacementCase{
            "NewTopLevelAfterMatchedKeepsItsSubGroups",
            {kX, kXa},
            {{10, 3000, 1, u"X"}, {11, 2000, 1, u"N"}, {12, 1999, 2, u"N1"}, {13, 1998, 3, u"N2"}},
            {{u"X", 10, 1, 3000, 1, 0},
             {u"N", 11, 3, 4000, 1, 1},
             {u"N1", 12, 4, 3999, 2, 1},
             {u"N2", 13, 5, 3998, 3, 1}}},
        PlacementCase{"DepthZeroIsPlacedAsASubGroup",
                      {},
                      {{1, 1000, 1, u"N"}, {2, 999, 0, u"Z"}},
                      {{u"N", 1, 1, 1000, 1, 1}, {u"Z", 2, 2, 999, 0, 1}}},
        PlacementCase{"FirstListedNewSubGroupAsksTheBlockOfZero",
                      {kX, {2, -3, 2, u"孤立"}},
                      {{5, 999, 2, u"S"}, {6, 998, 2, u"T"}},
                      {{u"S", 5, 3, -4, 2, 1}, {u"T", 6, 4, -5, 2, 1}}},
        PlacementCase{
            "MatchedSubGroupSendsFollowingGroupsToTheMatchedBlock",
            {kX, kXa},
            {{10, 5000, 1, u"X"}, {11, 4000, 1, u"N"}, {12, 3999, 2, u"Xa"}, {13, 3998, 2, u"N1"}},
            {{u"X", 10, 1, 3000, 1, 0},
             {u"N", 11, 3, 4000, 1, 1},
             {u"Xa", 12, 2, 2999, 2, 0},
             {u"N1", 13, 4, 2998, 2, 1}}},
        PlacementCase{
            "FurtherGroupsInOneBlockGoOneLower",
            {kX, kXa},
            {{10, 1000, 1, u"X"}, {11, 999, 2, u"X1"}, {12, 998, 3, u"X2"}, {13, 997, 2, u"X3"}},
            {{u"X", 10, 1, 3000, 1, 0},
             {u"X1", 11, 3, 2998, 2, 1},
             {u"X2", 12, 4, 2997, 3, 1},
             {u"X3", 13, 5, 2996, 2, 1}}},
        PlacementCase{"ReturnToABlockContinuesBelowTheLastValue",
                      {kX, kXa, kY},
                      {{10, 9000, 1, u"X"},
                       {11, 8999, 2, u"X1"},
                       {12, 8000, 1, u"Y"},
                       {13, 7999, 2, u"Y1"},
                       {14, 7000, 1, u"X"},
                       {15, 6999, 2, u"X2"}},
                      {{u"X", 10, 1, 3000, 1, 0},
                       {u"X1", 11, 4, 2998, 2, 1},
                       {u"Y", 12, 3, 2000, 1, 0},
                       {u"Y1", 13, 5, 1999, 2, 1},
                       {u"X", 14, 1, 3000, 1, 0},
                       {u"X2", 15, 6, 2997, 2, 1}}},
        PlacementCase{"ReturnToABlockAfterANewTopLevelGroup",
                      {kX, kXa},
                      {{10, 9000, 1, u"X"},
                       {11, 8999, 2, u"X1"},
                       {12, 8000, 1, u"N"},
                       {13, 7999, 2, u"N1"},
                       {14, 7998, 2, u"Xa"},
                       {15, 7997, 2, u"X2"}},
                      {{u"X", 10, 1, 3000, 1, 0},
                       {u"X1", 11, 3, 2998, 2, 1},
                       {u"N", 12, 4, 4000, 1, 1},
                       {u"N1", 13, 5, 3999, 2, 1},
                       {u"Xa", 14, 2, 2999, 2, 0},
                       {u"X2", 15, 6, 2997, 2, 1}}},
        PlacementCase{"SameNewGroupTwiceIsInsertedTwice",
                      {},
                      {{1, 2000, 1, u"同名"}, {2, 1000, 1, u"同名"}},
                      {{u"同名", 1, 1, 1000, 1, 1}, {u"同名", 2, 2, 2000, 1, 1}}}),
    [](const ::testing::TestParamInfo<PlacementCase>& caseInfo) { return caseInfo.param.name; });

TEST_F(GroupReconciliationTest, FailedBlockQueryLeavesTheGroupOutAndTheRunGoesOn) {
    // Without TBL_GROUP_INFO the child-thread query cannot run; counters are set as the run
    // would have set them before the table went away.
    openKsv({kX}, "DROP TABLE TBL_GROUP_INFO;");
    // The counters are set by hand because their queries would fail on the dropped table.
    form.nextGroupSeq = 2;
    form.nextGroupThread = 4000;

    // X matches the KSV list that openKsv filled and needs no query.
    ASSERT_TRUE(form.reconcileGroup(record({10, 3000, 1, u"X"})));
    // A new sub-group needs the child-thread query, which fails, so reconcileGroup returns false.
    EXPECT_FALSE(form.reconcileGroup(record({11, 2999, 2, u"Lost"})));
    EXPECT_EQ(form.vecGroupToAdd.size(), 1u);
    // The failure leaves no trace: no SEQ taken, no child thread or block value kept and no
    // mapping for DTG 11.
    EXPECT_EQ(form.nextGroupSeq, 2);
    EXPECT_EQ(form.ksvChildThread, 0);
    EXPECT_TRUE(form.ksvBlockLastThread.empty());
    EXPECT_EQ(form.findNewGroupSeq(11), -1);

    // The next group is placed as if the lost one had never been listed.
    ASSERT_TRUE(form.reconcileGroup(record({12, 2000, 1, u"N"})));
    // N gets SEQ 2 and thread 4000, the counter values that the lost group did not consume.
    const std::vector<Entry> expected = {{u"X", 10, 1, 3000, 1, 0}, {u"N", 12, 2, 4000, 1, 1}};
    EXPECT_EQ(entriesOf(form), expected);
    EXPECT_EQ(form.nextGroupSeq, 3);
    EXPECT_TRUE(view.calls.empty());
}

}  // namespace
}  // namespace dtg
