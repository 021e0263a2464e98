// Driver and car reconciliation: reuse by exact text match (first KSV row in reading order),
// consecutive new SEQs for the rest, a new car's group translated through the group mapping and
// a new driver's group kept as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::RecordingView;

// Builds a DTG driver row from value-initialised storage, so every field not passed here (licence
// type, use flag, dates) stays zero or empty; name and licence go in through setField.
_tagDriverFromDB driver(int32_t seq, std::u16string_view name, std::u16string_view license,
                        int32_t groupSeq = 0) {
    _tagDriverFromDB d{};
    d.seq = seq;
    setField(d.driverName, name);
    setField(d.licenseNum, license);
    d.groupSeq = groupSeq;
    return d;
}

// Car counterpart of driver(): only SEQ, type, name and group are set, and the rest stays
// value-initialised, driverSeq included.
_tagCarFromDB car(int32_t seq, std::u16string_view type, std::u16string_view name,
                  int32_t groupSeq = 0) {
    _tagCarFromDB c{};
    c.seq = seq;
    setField(c.carType, type);
    setField(c.carName, name);
    c.groupSeq = groupSeq;
    return c;
}

class DriverCarReconciliationTest : public ::testing::Test {
  protected:
    // Each test starts from a reset run and then sets by hand the KSV lists and SEQ counters it
    // relies on.
    void SetUp() override { form.resetRunState(); }

    RecordingView view;
    TfrmMain form{view, FormEnvironment{}};
};

TEST_F(DriverCarReconciliationTest, DriversTakeConsecutiveSeqsAroundAReusedOne) {
    // The KSV holds drivers SEQ 1 to 20, named 運転者1 to 運転者20 with licences L-1 to L-20, all in
    // group 1.
    for (int32_t seq = 1; seq <= 20; ++seq) {
        const std::u16string n = test::utf16(std::to_string(seq));
        form.vecKsvDriver.push_back(driver(seq, u"運転者" + n, u"L-" + n, 1));
    }
    // The counter starts one past the highest KSV SEQ, so new drivers get 21, 22 and so on.
    form.nextDriverSeq = 21;

    // DTG SEQ 3 equals a KSV SEQ, but no KSV row has the name 新人P, so the row is new; the extra
    // fields show that a new row keeps the DTG values.
    _tagDriverFromDB p = driver(3, u"新人P", u"L-P", 3);
    setField(p.licenseType, u"中型");
    setField(p.useFlag, u"1");
    setField(p.registDate, u"2023-04-01 09:00:00");
    ASSERT_TRUE(form.reconcileDriver(p));
    // Name 運転者7 and licence L-7 match KSV SEQ 7, so DTG SEQ 1 is reused as 7 and its group 9 is
    // dropped; no new SEQ is taken.
    ASSERT_TRUE(form.reconcileDriver(driver(1, u"運転者7", u"L-7", 9)));
    // The reuse before took no number, so this new driver gets 22, right after 21.
    ASSERT_TRUE(form.reconcileDriver(driver(2, u"新人R", u"L-R")));

    // Entries are appended in call order, one per reconciled driver.
    ASSERT_EQ(form.vecDriverToAdd.size(), 3u);
    const _tagDriverToAddDB& ep = form.vecDriverToAdd[0];
    EXPECT_EQ(ep.driver.seq, 21);
    // orgSeq keeps the DTG SEQ, and changeSeq -1 together with insertFlag 1 marks a row to insert.
    EXPECT_EQ(ep.orgSeq, 3);
    EXPECT_EQ(ep.changeSeq, -1);
    EXPECT_EQ(ep.insertFlag, 1);
    // Every other field is the DTG row's, GROUP_SEQ untranslated.
    EXPECT_EQ(fieldView(ep.driver.driverName), u"新人P");
    EXPECT_EQ(fieldView(ep.driver.licenseNum), u"L-P");
    EXPECT_EQ(fieldView(ep.driver.licenseType), u"中型");
    EXPECT_EQ(fieldView(ep.driver.useFlag), u"1");
    EXPECT_EQ(fieldView(ep.driver.registDate), u"2023-04-01 09:00:00");
    EXPECT_EQ(ep.driver.groupSeq, 3);

    // The reused driver carries the KSV row, its group included.
    const _tagDriverToAddDB& eq = form.vecDriverToAdd[1];
    EXPECT_EQ(eq.driver.seq, 7);
    EXPECT_EQ(eq.driver.groupSeq, 1);
    // orgSeq is DTG SEQ 1 and changeSeq is KSV SEQ 7; insertFlag 0 means the row is not written
    // again.
    EXPECT_EQ(eq.orgSeq, 1);
    EXPECT_EQ(eq.changeSeq, 7);
    EXPECT_EQ(eq.insertFlag, 0);

    const _tagDriverToAddDB& er = form.vecDriverToAdd[2];
    EXPECT_EQ(er.driver.seq, 22);
    EXPECT_EQ(er.orgSeq, 2);
    EXPECT_EQ(er.changeSeq, -1);
    EXPECT_EQ(er.insertFlag, 1);

    // Two inserts moved the counter from 21 to 23.
    EXPECT_EQ(form.nextDriverSeq, 23);
}

TEST_F(DriverCarReconciliationTest, DriverMatchNeedsNameAndLicenceExactly) {
    struct Case {
        const char* name;
        _tagDriverFromDB dtg;
        int32_t changeSeq;  // -1: new
    };
    // Only the first case matches both fields character for character; full-width digits, a
    // trailing space or a licence one digit short each make a new driver.
    const Case cases[] = {
        {"name and licence", driver(50, u"山田太郎", u"123456789012"), 12},
        {"other licence", driver(50, u"山田太郎", u"123456789013"), -1},
        {"other name", driver(50, u"山田次郎", u"123456789012"), -1},
        {"full-width digits", driver(50, u"山田太郎", u"１２３４５６７８９０１２"), -1},
        {"trailing space", driver(50, u"山田太郎 ", u"123456789012"), -1},
        {"licence only a prefix", driver(50, u"山田太郎", u"12345678901"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset and clear for each case, so every case sees exactly one entry and a counter of 13.
        form.resetRunState();
        form.vecDriverToAdd.clear();
        // Read by registration date: SEQ 12 was registered before SEQ 5 and wins.
        form.vecKsvDriver = {driver(12, u"山田太郎", u"123456789012"),
                             driver(5, u"山田太郎", u"123456789012")};
        // One past the highest KSV SEQ, which is 12.
        form.nextDriverSeq = 13;
        ASSERT_TRUE(form.reconcileDriver(c.dtg));
        ASSERT_EQ(form.vecDriverToAdd.size(), 1u);
        const _tagDriverToAddDB& e = form.vecDriverToAdd[0];
        EXPECT_EQ(e.orgSeq, 50);
        EXPECT_EQ(e.changeSeq, c.changeSeq);
        // A match is reused under KSV SEQ 12 and leaves the counter at 13; a miss takes 13 and
        // moves the counter to 14.
        EXPECT_EQ(e.insertFlag, c.changeSeq == -1 ? 1 : 0);
        EXPECT_EQ(e.driver.seq, c.changeSeq == -1 ? 13 : c.changeSeq);
        EXPECT_EQ(form.nextDriverSeq, c.changeSeq == -1 ? 14 : 13);
    }
}

TEST_F(DriverCarReconciliationTest, CarMatchNeedsTypeAndNameExactly) {
    struct Case {
        const char* name;
        _tagCarFromDB dtg;
        int32_t changeSeq;  // -1: new
    };
    // Only an exact, case-sensitive match on both type and name reuses a row; when both KSV rows
    // match, SEQ 4, listed first, is the one taken.
    const Case cases[] = {
        {"type and name, lowest SEQ wins", car(30, u"4t", u"品川100あ1234"), 4},
        {"other type", car(30, u"2t", u"品川100あ1234"), -1},
        {"other name", car(30, u"4t", u"品川100あ1235"), -1},
        {"type differs in case", car(30, u"4T", u"品川100あ1234"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.resetRunState();
        form.vecCarToAdd.clear();
        form.vecGroupToAdd.clear();
        // Two KSV cars with the same type and name but groups 2 and 3, so the group of a reused
        // entry shows which row was taken.
        form.vecKsvCar = {car(4, u"4t", u"品川100あ1234", 2), car(9, u"4t", u"品川100あ1234", 3)};
        // One past the highest KSV car SEQ, 9.
        form.nextCarSeq = 10;
        ASSERT_TRUE(form.reconcileCar(c.dtg));
        ASSERT_EQ(form.vecCarToAdd.size(), 1u);
        const _tagCarToAddDB& e = form.vecCarToAdd[0];
        EXPECT_EQ(e.insertFlag, c.changeSeq == -1 ? 1 : 0);
        if (c.changeSeq == -1) {
            EXPECT_EQ(e.car.seq, 10);
            // The new entry keeps the DTG text as given, "4T" included.
            EXPECT_EQ(fieldView(e.car.carType), fieldView(c.dtg.carType));
            EXPECT_EQ(form.nextCarSeq, 11);
        } else {
            // Reused: the KSV row, DTG SEQ to KSV SEQ.
            EXPECT_EQ(e.car.seq, 4);
            // Group 2 comes from KSV SEQ 4, not from SEQ 9 with group 3.
            EXPECT_EQ(e.car.groupSeq, 2);
            EXPECT_EQ(e.orgSeq, 30);
            EXPECT_EQ(e.changeSeq, 4);
            EXPECT_EQ(form.nextCarSeq, 10);
        }
    }
}

// Groups of one run: 本社 (DTG SEQ 3) is reused as KSV SEQ 4, 支社 (DTG SEQ 8) is new and gets 5.
class NewRowGroupTest : public DriverCarReconciliationTest {
  protected:
    void SetUp() override {
        DriverCarReconciliationTest::SetUp();
        // SEQ 4, thread 1000, depth 1; the name is set below.
        _tagGroupFromDB ksv{4, 1000, 1, {}};
        setField(ksv.groupName, u"本社");
        form.vecKsvGroup = {ksv};
        form.nextGroupSeq = 5;
        form.nextGroupThread = 2000;
        _tagGroupFromDB head{3, 2000, 1, {}};
        setField(head.groupName, u"本社");
        _tagGroupFromDB branch{8, 1000, 1, {}};
        setField(branch.groupName, u"支社");
        // 本社 at depth 1 matches the KSV row, which maps DTG 3 to KSV 4; 支社 matches nothing and
        // takes SEQ 5.
        ASSERT_TRUE(form.reconcileGroup(head));
        ASSERT_TRUE(form.reconcileGroup(branch));
        ASSERT_EQ(form.findNewGroupSeq(3), 4);
        ASSERT_EQ(form.findNewGroupSeq(8), 5);
    }
};

TEST_F(NewRowGroupTest, NewCarCarriesItsGroupMappingAndKeepsTheDtgValue) {
    struct Case {
        const char* name;
        int32_t dtgGroupSeq;
        int32_t ksvGroupSeq;
    };
    // For a new car, orgSeq and changeSeq record the DTG group SEQ and its KSV mapping, while
    // car.groupSeq keeps the DTG value; DTG group 0 was never reconciled, so its mapping is -1.
    const Case cases[] = {
        {"reused group", 3, 4},
        {"new group", 8, 5},
        {"no such DTG group", 0, -1},
    };
    // The three new cars take 100, 101 and 102 in turn.
    form.nextCarSeq = 100;
    int32_t dtgSeq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case name gives a distinct car name, so no car matches another, and dtgSeq runs 1,
        // 2, 3.
        _tagCarFromDB dtg = car(dtgSeq++, u"4t", u"車" + test::utf16(c.name), c.dtgGroupSeq);
        // Checks that the driver SEQ passes through unchanged.
        dtg.driverSeq = 77;
        ASSERT_TRUE(form.reconcileCar(dtg));
        const _tagCarToAddDB& e = form.vecCarToAdd.back();
        EXPECT_EQ(e.insertFlag, 1);
        EXPECT_EQ(e.orgSeq, c.dtgGroupSeq);
        EXPECT_EQ(e.changeSeq, c.ksvGroupSeq);
        EXPECT_EQ(e.car.groupSeq, c.dtgGroupSeq);
        EXPECT_EQ(e.car.driverSeq, 77);
    }
    ASSERT_EQ(form.vecCarToAdd.size(), 3u);
    EXPECT_EQ(form.vecCarToAdd[0].car.seq, 100);
    EXPECT_EQ(form.vecCarToAdd[1].car.seq, 101);
    EXPECT_EQ(form.vecCarToAdd[2].car.seq, 102);
    EXPECT_EQ(form.nextCarSeq, 103);
}

TEST_F(NewRowGroupTest, NewDriverKeepsItsDtgGroupSeq) {
    form.nextDriverSeq = 1;
    // Unlike a car's entry, a new driver keeps group 3 as read; the mapping of 3 to 4 from SetUp
    // is not applied.
    ASSERT_TRUE(form.reconcileDriver(driver(40, u"佐藤", u"L-1", 3)));
    ASSERT_EQ(form.vecDriverToAdd.size(), 1u);
    EXPECT_EQ(form.vecDriverToAdd[0].insertFlag, 1);
    EXPECT_EQ(form.vecDriverToAdd[0].driver.groupSeq, 3);  // not 4, the group's KSV SEQ
}

TEST_F(DriverCarReconciliationTest, DtgRowsAreNeverMatchedAgainstEachOther) {
    form.nextDriverSeq = 1;
    form.nextCarSeq = 1;
    // Two identical drivers and two identical cars under DTG SEQ 1 and 2, with no KSV rows: only
    // KSV rows are searched, so the second of each is new as well.
    for (int32_t seq : {1, 2}) {
        ASSERT_TRUE(form.reconcileDriver(driver(seq, u"同姓同名", u"L-0")));
        ASSERT_TRUE(form.reconcileCar(car(seq, u"4t", u"同一車")));
    }
    ASSERT_EQ(form.vecDriverToAdd.size(), 2u);
    ASSERT_EQ(form.vecCarToAdd.size(), 2u);
    EXPECT_EQ(form.vecDriverToAdd[1].driver.seq, 2);
    EXPECT_EQ(form.vecDriverToAdd[1].insertFlag, 1);
    EXPECT_EQ(form.vecCarToAdd[1].car.seq, 2);
    EXPECT_EQ(form.vecCarToAdd[1].insertFlag, 1);
    // Each counter moved twice, from 1 to 3.
    EXPECT_EQ(form.nextDriverSeq, 3);
    EXPECT_EQ(form.nextCarSeq, 3);
}

}  // namespace
}  // namespace dtg
