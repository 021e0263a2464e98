// The ten row writers: their exact INSERT texts, the values that land in each column of the KSV
// database, long and awkward texts arriving whole, and failures that answer 0 with their reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "model/Text.h"
#include "shell/TfrmMain.h"
#include "writers/Statements.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::Rows;
using test::TempDir;
using test::utf16;
using test::utf8;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// "e01" .. "e19" style values, one per column of the nineteen-column location tables.
std::u16string numbered(char16_t prefix, int number) {
    // The "%02d" format pads to two digits, so 5 with prefix 'e' gives "e05"; the four-unit buffer
    // holds up to three digits plus the terminator.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::u16string(1, prefix) + utf16(digits);
}

// Builds the expected read-back texts in UTF-8: prefix 'e' and count 3 give {"e01","e02","e03"},
// the same values fillLocationColumns puts into the first three columns.
std::vector<std::string> numberedRow(char16_t prefix, int count) {
    std::vector<std::string> row;
    for (int i = 1; i <= count; ++i) {
        row.push_back(utf8(numbered(prefix, i)));
    }
    return row;
}

// Fills the nineteen text columns shared by eco locations and locations, VIN_NUM to ADDRESS.
template <typename Record>
void fillLocationColumns(Record& r, char16_t prefix) {
    // n is incremented before each call, so VIN_NUM gets 01 and ADDRESS, the nineteenth, gets 19;
    // the calls follow the INSERT column order, which is why the expected statements list the
    // values in ascending order.
    int n = 0;
    setField(r.vinNum, numbered(prefix, ++n));
    setField(r.carType, numbered(prefix, ++n));
    setField(r.carName, numbered(prefix, ++n));
    setField(r.licenseNum, numbered(prefix, ++n));
    setField(r.productNum, numbered(prefix, ++n));
    setField(r.longitude, numbered(prefix, ++n));
    setField(r.longitudePoint, numbered(prefix, ++n));
    setField(r.latitude, numbered(prefix, ++n));
    setField(r.latitudePoint, numbered(prefix, ++n));
    setField(r.angle, numbered(prefix, ++n));
    setField(r.velocity, numbered(prefix, ++n));
    setField(r.rpm, numbered(prefix, ++n));
    setField(r.sumDistance, numbered(prefix, ++n));
    setField(r.dayDistance, numbered(prefix, ++n));
    setField(r.minDistance, numbered(prefix, ++n));
    setField(r.eventCode, numbered(prefix, ++n));
    setField(r.gpsTime, numbered(prefix, ++n));
    setField(r.receiveTime, numbered(prefix, ++n));
    setField(r.address, numbered(prefix, ++n));
}

// seq and changeSeq are both 12, so the expected SEQ of 12 holds whichever of the two the writer
// uses.
_tagGroupToAddDB sampleGroup() {
    _tagGroupToAddDB entry{};
    entry.group.seq = 12;
    entry.group.gThread = 300;
    entry.group.gDepth = 2;
    setField(entry.group.groupName, u"営業部");
    entry.orgSeq = 5;
    entry.changeSeq = 12;
    entry.insertFlag = 1;
    return entry;
}

// useFlag is "0" so that the read-back can show the column default '1' in its place; changeSeq is
// -1.
_tagDriverToAddDB sampleDriver() {
    _tagDriverToAddDB entry{};
    _tagDriverFromDB& d = entry.driver;
    d.seq = 31;
    setField(d.driverName, u"山田 太郎");
    setField(d.licenseNum, u"L-100");
    setField(d.licenseRegDate, u"2010-04-01");
    setField(d.licenseLimitDate, u"2025-04-01");
    setField(d.licenseType, u"大型");
    d.groupSeq = 4;
    setField(d.useFlag, u"0");
    setField(d.registDate, u"2015-01-01 09:00:00");
    setField(d.updateDate, u"2015-02-01 09:00:00");
    entry.orgSeq = 6;
    entry.changeSeq = -1;
    entry.insertFlag = 1;
    return entry;
}

// groupSeq (3) and changeSeq (14) differ, so the expected statement shows which one reaches
// GROUP_SEQ; driverSeq 77 is set, but the expected row reads -1 for DRIVER_SEQ.
_tagCarToAddDB sampleCar() {
    _tagCarToAddDB entry{};
    _tagCarFromDB& c = entry.car;
    c.seq = 21;
    setField(c.carType, u"T1");
    setField(c.carName, u"CAR-02");
    setField(c.stopSpeed, u"5");
    setField(c.stopTime, u"10");
    setField(c.accelSpeed, u"8");
    setField(c.decelSpeed, u"9");
    setField(c.echoSpeed, u"80");
    setField(c.echoTime, u"60");
    c.groupSeq = 3;  // the DTG group key: never written
    c.driverSeq = 77;
    setField(c.registDate, u"2015-01-03");
    setField(c.updateDate, u"2015-01-04");
    entry.orgSeq = 3;
    entry.changeSeq = 14;  // the group's KSV key
    entry.insertFlag = 1;
    return entry;
}

// seq 7 and newSeq 58 differ, and the expected SEQ is 58, so the row is keyed by newSeq and not by
// the DTG seq.
_tagWorkFromDB sampleWork() {
    _tagWorkFromDB work{};
    work.seq = 7;
    setField(work.carName, u"CAR-01");
    setField(work.workName, u"W1");
    setField(work.registDate, u"2015-01-02 10:00:00");
    work.newSeq = 58;
    return work;
}

// workSeq 3 and newWorkSeq -1 differ; the expected WORK_SEQ is -1, read back with typeof integer,
// so the writer takes newWorkSeq and sends it unquoted.
_tagDrvFileFromDB sampleDriveFile() {
    _tagDrvFileFromDB file{};
    setField(file.carName, u"CAR-01");
    setField(file.licenseNum, u"L-100");
    setField(file.startTime, u"2015-01-02 08:00:00");
    setField(file.stopTime, u"2015-01-02 17:00:00");
    setField(file.fileCreateTime, u"2015-01-02 17:05:00");
    setField(file.productNum, u"P-1");
    file.workSeq = 3;
    file.newWorkSeq = -1;
    return file;
}

// WORK_SEQ must come out as 60, from newWorkSeq, and not as workSeq 5.
_tagEcoLocationFromDB sampleEcoLocation() {
    _tagEcoLocationFromDB location{};
    fillLocationColumns(location, u'e');
    location.workSeq = 5;
    location.newWorkSeq = 60;
    return location;
}

// The fourteen text fields get t01..t14 in INSERT order; PRODUCT_NUM follows WORK_SEQ in the
// statement, and WORK_SEQ is newWorkSeq 61.
_tagEventFromDB sampleEvent() {
    _tagEventFromDB e{};
    int n = 0;
    setField(e.carName, numbered(u't', ++n));
    setField(e.licenseNum, numbered(u't', ++n));
    setField(e.startTime, numbered(u't', ++n));
    setField(e.stopTime, numbered(u't', ++n));
    setField(e.startAddress, numbered(u't', ++n));
    setField(e.endAddress, numbered(u't', ++n));
    setField(e.eventCode, numbered(u't', ++n));
    setField(e.dataValue1, numbered(u't', ++n));
    setField(e.dataValue2, numbered(u't', ++n));
    setField(e.dataValue3, numbered(u't', ++n));
    setField(e.sLatitude, numbered(u't', ++n));
    setField(e.sLongitude, numbered(u't', ++n));
    setField(e.eLatitude, numbered(u't', ++n));
    setField(e.eLongitude, numbered(u't', ++n));
    e.workSeq = 6;
    setField(e.productNum, u"P-2");
    e.newWorkSeq = 61;
    return e;
}

// The expected SEQ is newSeq 40, not seq 2.
_tagFuelFromDB sampleFuel() {
    _tagFuelFromDB fuel{};
    fuel.seq = 2;
    setField(fuel.carName, u"CAR-01");
    setField(fuel.fuelDate, u"2015-01-05");
    setField(fuel.fuelTime, u"12:30");
    setField(fuel.fuelAmount, u"45.5");
    setField(fuel.registDate, u"2015-01-05 12:31:00");
    setField(fuel.updateDate, u"2015-01-06 08:00:00");
    fuel.newSeq = 40;
    return fuel;
}

// The expected WORK_SEQ is newWorkSeq 62, not workSeq 9.
_tagLogCorrectFromDB sampleLogCorrection() {
    _tagLogCorrectFromDB correction{};
    setField(correction.carName, u"CAR-01");
    setField(correction.beforeGpsTime, u"2015-01-02 08:00:00");
    setField(correction.afterGpsTime, u"2015-01-02 08:00:09");
    correction.workSeq = 9;
    setField(correction.fileName, u"log_0102.dat");
    correction.newWorkSeq = 62;
    return correction;
}

// brake, secondData and fileStatus hold three different texts, so any swap among their columns
// shows in the read-back. The statement lists them as BRAKE, FILE_STATUS, SECOND_DATA, which is
// not the order in which they are set here.
_tagLocationFromDB sampleLocation() {
    _tagLocationFromDB location{};
    fillLocationColumns(location, u'l');
    location.workSeq = 7;
    setField(location.brake, u"BRK");
    setField(location.secondData, u"SEC");
    setField(location.fileStatus, u"FST");
    location.newWorkSeq = 63;
    return location;
}

// One record, the statement its writer must build, and what the KSV database holds afterwards.
struct WriterCase {
    // Used as the instance name through PrintTo and the name generator, so it must be unique and
    // contain only letters, digits or underscores.
    std::string name;
    // Builds the statement text alone, with no database involved.
    std::function<std::string()> statement;
    // Runs the real insert on a form; it answers 1 on success.
    std::function<int(TfrmMain&)> write;
    std::string expectedStatement;
    // The SELECT whose result is compared with expectedRows; some cases select typeof() to prove a
    // value went in as an integer.
    std::string readBack;
    Rows expectedRows;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const WriterCase& c, std::ostream* out) {
    *out << c.name;
}

// The statement function and the writer member take the same Record type, so a case that pairs a
// record with the wrong writer does not compile.
template <typename Record>
WriterCase makeCase(std::string name, Record record, std::string (*statement)(const Record&),
                    int (TfrmMain::*writer)(const Record&), std::string expectedStatement,
                    std::string readBack, Rows expectedRows) {
    // Both lambdas copy the record by value, so each case owns its own record and the tests can
    // run in any order.
    return WriterCase{std::move(name),
                      [=] { return statement(record); },
                      [=](TfrmMain& form) { return (form.*writer)(record); },
                      std::move(expectedStatement),
                      std::move(readBack),
                      std::move(expectedRows)};
}

// Twelve cases: one per writer, plus a car with no group and a work with only empty texts.
std::vector<WriterCase> writerCases() {
    // SELECT * returns the nineteen texts followed by WORK_SEQ, read back as "60".
    std::vector<std::string> ecoRow = numberedRow(u'e', 19);
    ecoRow.push_back("60");
    // In table order the fourteen texts are followed by WORK_SEQ 61 and PRODUCT_NUM "P-2".
    std::vector<std::string> eventRow = numberedRow(u't', 14);
    eventRow.insert(eventRow.end(), {"61", "P-2"});
    // Appended in the order of the explicit SELECT below: WORK_SEQ, BRAKE, FILE_STATUS,
    // SECOND_DATA.
    std::vector<std::string> locationRow = numberedRow(u'l', 19);
    locationRow.insert(locationRow.end(), {"63", "BRK", "FST", "SEC"});

    // Every text is empty, so each one is written as ''. changeSeq -1 must land as the integer -1
    // in GROUP_SEQ, and groupSeq 8 must not appear anywhere.
    _tagCarToAddDB homelessCar{};
    homelessCar.car.seq = 22;
    homelessCar.car.groupSeq = 8;
    homelessCar.changeSeq = -1;

    // All three texts are empty and must be read back as empty strings.
    _tagWorkFromDB emptyWork{};
    emptyWork.seq = 1;
    emptyWork.newSeq = 58;

    return {
        makeCase("Group", sampleGroup(), &groupStatement, &TfrmMain::insertGroup,
                 "INSERT INTO TBL_GROUP_INFO (SEQ, G_THREAD, G_DEPTH, GROUP_NAME) VALUES "
                 "( 12, 300, 2, '営業部' )",
                 "SELECT * FROM TBL_GROUP_INFO", {{"12", "300", "2", "営業部"}}),
        // USE_FLAG is not written: the column keeps its default '1', not the record's "0".
        makeCase("Driver", sampleDriver(), &driverStatement, &TfrmMain::insertDriver,
                 "INSERT INTO TBL_DRIVER_INFO ( SEQ,DRIVER_NAME,LICENSE_NUM,LICENSE_REG_DATE,"
                 "LICENSE_LIMIT_DATE,LICENSE_TYPE,GROUP_SEQ,REGIST_DATE,UPDATE_DATE ) VALUES "
                 "(31,'山田 太郎','L-100','2010-04-01','2025-04-01','大型',4,"
                 "'2015-01-01 09:00:00','2015-02-01 09:00:00')",
                 "SELECT * FROM TBL_DRIVER_INFO",
                 {{"31", "山田 太郎", "L-100", "2010-04-01", "2025-04-01", "大型", "4", "1",
                   "2015-01-01 09:00:00", "2015-02-01 09:00:00"}}),
        // GROUP_SEQ is the entry's changeSeq (14), not the DTG key 3; DRIVER_SEQ keeps -1.
        makeCase("Car", sampleCar(), &carStatement, &TfrmMain::insertCar,
                 "INSERT INTO TBL_CAR_INFO ( SEQ,CAR_TYPE,CAR_NAME,STOP_SPEED,STOP_TIME,"
                 "ACCEL_SPEED,DECEL_SPEED,ECHO_SPEED,ECHO_TIME,GROUP_SEQ,REGIST_DATE,UPDATE_DATE "
                 ") VALUES (21,'T1','CAR-02','5','10','8','9','80','60',14,'2015-01-03',"
                 "'2015-01-04')",
                 "SELECT * FROM TBL_CAR_INFO",
                 {{"21", "T1", "CAR-02", "5", "10", "8", "9", "80", "60", "14", "-1", "2015-01-03",
                   "2015-01-04"}}),
        makeCase("CarWithoutGroup", homelessCar, &carStatement, &TfrmMain::insertCar,
                 "INSERT INTO TBL_CAR_INFO ( SEQ,CAR_TYPE,CAR_NAME,STOP_SPEED,STOP_TIME,"
                 "ACCEL_SPEED,DECEL_SPEED,ECHO_SPEED,ECHO_TIME,GROUP_SEQ,REGIST_DATE,UPDATE_DATE "
                 ") VALUES (22,'','','','','','','','',-1,'','')",
                 "SELECT SEQ, GROUP_SEQ, typeof(GROUP_SEQ) FROM TBL_CAR_INFO",
                 {{"22", "-1", "integer"}}),
        makeCase("Work", sampleWork(), &workStatement, &TfrmMain::insertWork,
                 "INSERT INTO TBL_WORK_INFO ( SEQ,CAR_NAME,WORK_NAME, REGIST_DATE) VALUES "
                 "( 58,'CAR-01','W1','2015-01-02 10:00:00' )",
                 "SELECT * FROM TBL_WORK_INFO", {{"58", "CAR-01", "W1", "2015-01-02 10:00:00"}}),
        makeCase("WorkWithEmptyTexts", emptyWork, &workStatement, &TfrmMain::insertWork,
                 "INSERT INTO TBL_WORK_INFO ( SEQ,CAR_NAME,WORK_NAME, REGIST_DATE) VALUES "
                 "( 58,'','','' )",
                 "SELECT * FROM TBL_WORK_INFO", {{"58", "", "", ""}}),
        makeCase("DriveFileWithoutWork", sampleDriveFile(), &driveFileStatement,
                 &TfrmMain::insertDriveFile,
                 "INSERT INTO TBL_DRIVE_INFO_FILE ( CAR_NAME,LICENSE_NUM,START_TIME,STOP_TIME,"
                 "FILE_CREATE_TIME,PRODUCT_NUM,WORK_SEQ) VALUES ('CAR-01','L-100',"
                 "'2015-01-02 08:00:00','2015-01-02 17:00:00','2015-01-02 17:05:00','P-1',-1 )",
                 "SELECT CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, FILE_CREATE_TIME, "
                 "PRODUCT_NUM, WORK_SEQ, typeof(WORK_SEQ) FROM TBL_DRIVE_INFO_FILE",
                 {{"CAR-01", "L-100", "2015-01-02 08:00:00", "2015-01-02 17:00:00",
                   "2015-01-02 17:05:00", "P-1", "-1", "integer"}}),
        makeCase("EcoLocation", sampleEcoLocation(), &ecoLocationStatement,
                 &TfrmMain::insertEcoLocation,
                 "INSERT INTO TBL_ECO_LOCATION ( VIN_NUM,CAR_TYPE,CAR_NAME,LICENSE_NUM,"
                 "PRODUCT_NUM,LONGITUDE,LONGITUDE_POINT,LATITUDE,LATITUDE_POINT,ANGLE,VELOCITY,"
                 "RPM,SUM_DISTANCE,DAY_DISTANCE,MIN_DISTANCE,EVENT_CODE,GPS_TIME,RECEIVE_TIME,"
                 "ADDRESS,WORK_SEQ) VALUES ('e01','e02','e03','e04','e05','e06','e07','e08',"
                 "'e09','e10','e11','e12','e13','e14','e15','e16','e17','e18','e19',60 )",
                 "SELECT * FROM TBL_ECO_LOCATION", {ecoRow}),
        makeCase("Event", sampleEvent(), &eventStatement, &TfrmMain::insertEvent,
                 "INSERT INTO TBL_EVENT_DATA ( CAR_NAME,LICENSE_NUM,START_TIME,STOP_TIME,"
                 "START_ADDRESS,END_ADDRESS,EVENT_CODE,DATA_VALUE1,DATA_VALUE2,DATA_VALUE3,"
                 "S_LATITUDE,S_LONGITUDE,E_LATITUDE,E_LONGITUDE,WORK_SEQ, PRODUCT_NUM) VALUES "
                 "('t01','t02','t03','t04','t05','t06','t07','t08','t09','t10','t11','t12',"
                 "'t13','t14',61,'P-2' )",
                 "SELECT * FROM TBL_EVENT_DATA", {eventRow}),
        makeCase("Fuel", sampleFuel(), &fuelStatement, &TfrmMain::insertFuel,
                 "INSERT INTO TBL_FUEL_AMOUNT ( SEQ,CAR_NAME,FUEL_DATE,FUEL_TIME,FUEL_AMOUNT,"
                 "REGIST_DATE,UPDATE_DATE ) VALUES (40,'CAR-01','2015-01-05','12:30','45.5',"
                 "'2015-01-05 12:31:00','2015-01-06 08:00:00')",
                 "SELECT * FROM TBL_FUEL_AMOUNT",
                 {{"40", "CAR-01", "2015-01-05", "12:30", "45.5", "2015-01-05 12:31:00",
                   "2015-01-06 08:00:00"}}),
        makeCase("LogCorrection", sampleLogCorrection(), &logCorrectionStatement,
                 &TfrmMain::insertLogCorrection,
                 "INSERT INTO TBL_LOG_CORRECTION ( CAR_NAME,BEFORE_GPS_TIME,AFTER_GPS_TIME,"
                 "WORK_SEQ, FILE_NAME) VALUES ('CAR-01','2015-01-02 08:00:00',"
                 "'2015-01-02 08:00:09',62,'log_0102.dat' )",
                 "SELECT * FROM TBL_LOG_CORRECTION",
                 {{"CAR-01", "2015-01-02 08:00:00", "2015-01-02 08:00:09", "62", "log_0102.dat"}}),
        // The record holds brake, secondData, fileStatus; each must reach its own column.
        makeCase("Location", sampleLocation(), &locationStatement, &TfrmMain::insertLocation,
                 "INSERT INTO TBL_LOG_LOCATION ( VIN_NUM,CAR_TYPE,CAR_NAME,LICENSE_NUM,"
                 "PRODUCT_NUM,LONGITUDE,LONGITUDE_POINT,LATITUDE,LATITUDE_POINT,ANGLE,VELOCITY,"
                 "RPM,SUM_DISTANCE,DAY_DISTANCE,MIN_DISTANCE,EVENT_CODE,GPS_TIME,RECEIVE_TIME,"
                 "ADDRESS,WORK_SEQ, BRAKE, FILE_STATUS, SECOND_DATA) VALUES ('l01','l02','l03',"
                 "'l04','l05','l06','l07','l08','l09','l10','l11','l12','l13','l14','l15','l16',"
                 "'l17','l18','l19',63, 'BRK', 'FST', 'SEC')",
                 "SELECT VIN_NUM, CAR_TYPE, CAR_NAME, LICENSE_NUM, PRODUCT_NUM, LONGITUDE, "
                 "LONGITUDE_POINT, LATITUDE, LATITUDE_POINT, ANGLE, VELOCITY, RPM, SUM_DISTANCE, "
                 "DAY_DISTANCE, MIN_DISTANCE, EVENT_CODE, GPS_TIME, RECEIVE_TIME, ADDRESS, "
                 "WORK_SEQ, BRAKE, FILE_STATUS, SECOND_DATA FROM TBL_LOG_LOCATION",
                 {locationRow}),
    };
}

// A fresh KSV database, opened on the form as the run opens it.
class KsvFixture {
  public:
    // The schema is created before the database is opened. The open result is stored rather than
    // asserted, so each test can ASSERT on it where gtest can report the failure.
    KsvFixture() {
        test::createDatabase(ksv);
        opened = form.openKsvDatabase(utf16(ksv.string()));
    }

    // Members are initialised in declaration order: dir before ksv, because ksv uses dir.path(),
    // and view before form, because form is built on view.
    TempDir dir;
    fs::path ksv = dir.path() / "KSV_DTG.DB";
    RecordingView view;
    TfrmMain form{view, FormEnvironment{}};
    bool opened = false;
};

class WriterCaseTest : public ::testing::TestWithParam<WriterCase> {};

// Compares the whole text exactly, spacing included; no database is opened for this.
TEST_P(WriterCaseTest, BuildsTheExactStatement) {
    EXPECT_EQ(GetParam().statement(), GetParam().expectedStatement);
}

// Each case gets a fresh database, so its rows never mix with another case's. An empty
// lastInsertError and no view calls mean the success left no reason behind and showed nothing to
// the user.
TEST_P(WriterCaseTest, WritesTheRowAndShowsNothing) {
    KsvFixture ksv;
    ASSERT_TRUE(ksv.opened);
    EXPECT_EQ(GetParam().write(ksv.form), 1);
    EXPECT_EQ(test::queryRows(ksv.ksv, GetParam().readBack), GetParam().expectedRows);
    EXPECT_EQ(ksv.form.lastInsertError(), "");
    EXPECT_TRUE(ksv.view.calls.empty());
}

// The generator names each instance after its case, for example
// AllTables/WriterCaseTest.BuildsTheExactStatement/Car.
INSTANTIATE_TEST_SUITE_P(AllTables, WriterCaseTest, ::testing::ValuesIn(writerCases()),
                         [](const auto& test) { return test.param.name; });

// repeated(u"渡邊", 48) gives 96 UTF-16 units.
std::u16string repeated(std::u16string_view unit, std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Text that fills a field of `capacity` units, varying along its length so a cut shows.
std::u16string fullAscii(std::size_t capacity, char16_t first) {
    // Yields capacity minus one units cycling from first: capacity 100 with 'a' gives 99 units
    // a..z, a..z, and so on. Because the letters vary, a cut anywhere changes the tail.
    std::u16string text;
    for (std::size_t i = 0; i + 1 < capacity; ++i) {
        text.push_back(static_cast<char16_t>(first + i % 26));
    }
    return text;
}

class RowWritersTest : public ::testing::Test {
  protected:
    // Every test stops here if the fixture's database did not open.
    void SetUp() override { ASSERT_TRUE(db.opened); }

    Rows rows(const std::string& sql) { return test::queryRows(db.ksv, sql); }

    KsvFixture db;
    // Binds to db.form, which already exists because db is declared first.
    TfrmMain& form = db.form;
};

// 1499 digits cycling 0-9, with the last unit replaced by 'Z', so a cut at any length loses the Z.
// The read-back also checks that BRAKE and FILE_STATUS still reach their own columns beside the
// long text.
TEST_F(RowWritersTest, SecondDataOf1499CharactersIsWrittenWhole) {
    _tagLocationFromDB location = sampleLocation();
    std::u16string secondData;
    for (int i = 0; i < 1499; ++i) {
        secondData.push_back(static_cast<char16_t>(u'0' + i % 10));
    }
    secondData.back() = u'Z';
    setField(location.secondData, secondData);
    // Checks that the field kept all 1499 units before writing, so a mismatch later belongs to the
    // writer and not to setField.
    ASSERT_EQ(fieldView(location.secondData).size(), 1499u);

    EXPECT_EQ(form.insertLocation(location), 1);
    EXPECT_EQ(rows("SELECT SECOND_DATA, BRAKE, FILE_STATUS FROM TBL_LOG_LOCATION"),
              (Rows{{utf8(secondData), "BRK", "FST"}}));
}

TEST_F(RowWritersTest, DriverWithEveryFieldFullIsWrittenWhole) {
    _tagDriverToAddDB entry{};
    _tagDriverFromDB& d = entry.driver;
    // INT_MIN in both integer columns checks that the most negative int is formatted whole, as
    // "-2147483648".
    d.seq = INT_MIN;
    d.groupSeq = INT_MIN;
    setField(d.driverName, fullAscii(100, u'a'));
    setField(d.licenseNum, fullAscii(50, u'A'));
    setField(d.licenseRegDate, fullAscii(30, u'b'));
    setField(d.licenseLimitDate, fullAscii(30, u'B'));
    setField(d.licenseType, fullAscii(50, u'c'));
    setField(d.useFlag, fullAscii(10, u'C'));
    setField(d.registDate, fullAscii(30, u'd'));
    setField(d.updateDate, fullAscii(30, u'D'));
    // Shows that a field of capacity 100 holds the 99 units fullAscii gives it.
    ASSERT_EQ(fieldView(d.driverName).size(), 99u);

    EXPECT_EQ(form.insertDriver(entry), 1);
    // USE_FLAG reads "1" even though useFlag is filled, because the writer leaves that column to
    // its default.
    EXPECT_EQ(
        rows("SELECT SEQ, DRIVER_NAME, LICENSE_NUM, LICENSE_REG_DATE, LICENSE_LIMIT_DATE, "
             "LICENSE_TYPE, GROUP_SEQ, USE_FLAG, REGIST_DATE, UPDATE_DATE "
             "FROM TBL_DRIVER_INFO"),
        (Rows{{"-2147483648", utf8(fullAscii(100, u'a')), utf8(fullAscii(50, u'A')),
               utf8(fullAscii(30, u'b')), utf8(fullAscii(30, u'B')), utf8(fullAscii(50, u'c')),
               "-2147483648", "1", utf8(fullAscii(30, u'd')), utf8(fullAscii(30, u'D'))}}));
}

// Japanese text takes three bytes a character in UTF-8 (four for a surrogate pair), so these
// statements outgrow the 512 and 2048 bytes a fixed buffer would have cut them to.
TEST_F(RowWritersTest, LongJapaneseTextArrivesWhole) {
    // The name is 96 kanji plus one surrogate pair, 97 UTF-16 units. In UTF-8 that is 96×3+4 = 292
    // bytes, and the licence type adds 48×3 = 144, so the statement passes 512 bytes.
    _tagDriverToAddDB driver{};
    driver.driver.seq = 1;
    const std::u16string name = repeated(u"渡邊", 48) + u"𠮷";
    const std::u16string licenseType = repeated(u"大型特殊", 12);
    setField(driver.driver.driverName, name);
    setField(driver.driver.licenseType, licenseType);
    setField(driver.driver.registDate, u"２０１５年１月２日");
    // The field must hold the whole name, surrogate pair included, before the writer is blamed for
    // any loss.
    ASSERT_EQ(fieldView(driver.driver.driverName), name);
    EXPECT_GT(driverStatement(driver).size(), 512u);

    _tagEventFromDB event{};
    // The address is 28×7+3 = 199 units, 597 bytes in UTF-8. Two addresses (1194), ten 29-kanji
    // values (870) and the car and licence names (294) take the event statement past 2048 bytes.
    const std::u16string address = repeated(u"東京都千代田区", 28) + u"丸の内";
    const std::u16string value = repeated(u"値", 29);
    for (auto* field : {&event.startTime, &event.stopTime, &event.dataValue1, &event.dataValue2,
                        &event.dataValue3, &event.sLatitude, &event.sLongitude, &event.eLatitude,
                        &event.eLongitude, &event.productNum}) {
        setField(*field, value);
    }
    setField(event.carName, repeated(u"車", 49));
    setField(event.licenseNum, repeated(u"免", 49));
    setField(event.startAddress, address);
    setField(event.endAddress, address);
    setField(event.eventCode, repeated(u"急", 9));
    // Read back as WORK_SEQ "4".
    event.newWorkSeq = 4;
    ASSERT_EQ(fieldView(event.endAddress).size(), 199u);
    EXPECT_GT(eventStatement(event).size(), 2048u);

    EXPECT_EQ(form.insertDriver(driver), 1);
    EXPECT_EQ(form.insertEvent(event), 1);
    EXPECT_EQ(rows("SELECT DRIVER_NAME, LICENSE_TYPE, REGIST_DATE FROM TBL_DRIVER_INFO"),
              (Rows{{utf8(name), utf8(licenseType), "２０１５年１月２日"}}));
    EXPECT_EQ(rows("SELECT CAR_NAME, LICENSE_NUM, START_ADDRESS, END_ADDRESS, EVENT_CODE, "
                   "E_LONGITUDE, WORK_SEQ, PRODUCT_NUM FROM TBL_EVENT_DATA"),
              (Rows{{utf8(repeated(u"車", 49)), utf8(repeated(u"免", 49)), utf8(address),
                     utf8(address), utf8(repeated(u"急", 9)), utf8(value), "4", utf8(value)}}));
}

TEST_F(RowWritersTest, QuotesPercentSignsAndBackslashesArriveUnchanged) {
    // The quote cases check SQL quote doubling, the percent cases check that nothing runs the text
    // through printf-style formatting, and the backslash case checks that no escapes are
    // processed. The last value would end the statement if it were pasted in unquoted.
    const std::u16string values[] = {
        u"O'Brien",
        u"''",
        u"'",
        u"末尾'",
        u"50%",
        u"%s%d%n%%",
        u"C:\\data\\new\\t",
        u"'); DELETE FROM TBL_WORK_INFO; --",
    };
    // Gives each value its own SEQ from 1 to 8, so each row can be read back alone.
    int32_t seq = 0;
    for (const std::u16string& value : values) {
        SCOPED_TRACE(utf8(value));
        _tagWorkFromDB work{};
        work.newSeq = ++seq;
        setField(work.workName, value);
        setField(work.carName, value);
        EXPECT_EQ(form.insertWork(work), 1);
        EXPECT_EQ(rows("SELECT CAR_NAME, WORK_NAME FROM TBL_WORK_INFO WHERE SEQ = " +
                       std::to_string(seq)),
                  (Rows{{utf8(value), utf8(value)}}));
    }
    // A count of 8 shows every value became a row and no statement text removed any rows.
    EXPECT_EQ(test::queryValue(db.ksv, "SELECT COUNT(*) FROM TBL_WORK_INFO"), std::to_string(seq));

    // Within the statement the quote is doubled, and commas surround WORK_NAME because it sits
    // between CAR_NAME and REGIST_DATE.
    _tagWorkFromDB quoted{};
    setField(quoted.workName, u"O'Brien");
    EXPECT_THAT(workStatement(quoted), HasSubstr(",'O''Brien',"));
}

// A lone surrogate cannot be sent as UTF-8; it goes as U+FFFD and the rest of the text stays.
TEST(StatementTextTest, LoneSurrogateBecomesTheReplacementCharacter) {
    _tagWorkFromDB work{};
    // 0xD800 is a high surrogate followed by 'b' instead of a low one, and 0xDC00 is a low
    // surrogate standing alone at the end; the trailing 0 ends the view.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    setField(work.workName, std::u16string_view(lone));
    setField(work.carName, u"𠮷");
    // CAR_NAME, a valid pair, is encoded as four bytes. In WORK_NAME each lone surrogate becomes
    // the three-byte replacement character, and 'a' and 'b' stay in place.
    EXPECT_THAT(workStatement(work), HasSubstr("'\xF0\xA0\xAE\xB7','a\xEF\xBF\xBD"
                                               "b\xEF\xBF\xBD',"));
}

TEST_F(RowWritersTest, DuplicateSeqAnswersZeroAndTheBatchGoesOn) {
    _tagWorkFromDB work = sampleWork();
    // The inserts run inside an open transaction, so this test shows that a failed insert does not
    // abort it.
    form.dbKsv.executeStatement("BEGIN;");
    EXPECT_EQ(form.insertWork(work), 1);
    EXPECT_EQ(form.lastInsertError(), "");
    setField(work.workName, u"W2");
    // Same SEQ 58 as the first insert, so the unique key rejects it; the writer answers 0.
    EXPECT_EQ(form.insertWork(work), 0);
    // The reason kept is the database's own constraint message.
    EXPECT_THAT(form.lastInsertError(), HasSubstr("UNIQUE constraint failed: TBL_WORK_INFO.SEQ"));
    work.newSeq = 59;
    // With newSeq 59 the W2 record goes in within the same transaction.
    EXPECT_EQ(form.insertWork(work), 1);
    form.dbKsv.executeStatement("COMMIT;");

    // After COMMIT both rows exist, and row 58 still holds W1, not the W2 of the rejected attempt.
    EXPECT_EQ(rows("SELECT SEQ, WORK_NAME FROM TBL_WORK_INFO ORDER BY SEQ"),
              (Rows{{"58", "W1"}, {"59", "W2"}}));
    EXPECT_TRUE(db.view.calls.empty());
}

// Every writer answers 0, shows nothing and keeps the reason, whatever the failure.
TEST(RowWritersFailureTest, EveryWriterAnswersZeroWithItsReason) {
    // Each entry builds a fresh sample, so no writer sees a record another writer has used.
    struct Writer {
        const char* name;
        std::function<int(TfrmMain&)> write;
    };
    const Writer writers[] = {
        {"group", [](TfrmMain& f) { return f.insertGroup(sampleGroup()); }},
        {"driver", [](TfrmMain& f) { return f.insertDriver(sampleDriver()); }},
        {"car", [](TfrmMain& f) { return f.insertCar(sampleCar()); }},
        {"work", [](TfrmMain& f) { return f.insertWork(sampleWork()); }},
        {"drive file", [](TfrmMain& f) { return f.insertDriveFile(sampleDriveFile()); }},
        {"eco location", [](TfrmMain& f) { return f.insertEcoLocation(sampleEcoLocation()); }},
        {"event", [](TfrmMain& f) { return f.insertEvent(sampleEvent()); }},
        {"fuel", [](TfrmMain& f) { return f.insertFuel(sampleFuel()); }},
        {"log correction",
         [](TfrmMain& f) { return f.insertLogCorrection(sampleLogCorrection()); }},
        {"location", [](TfrmMain& f) { return f.insertLocation(sampleLocation()); }},
    };
    struct State {
        const char* name;
        bool open;  // an empty database file (no tables) when open, no connection otherwise
        const char* reason;
    };
    // One state with no connection at all, and one with a connection to a database that has no
    // tables.
    const State states[] = {
        {"closed connection", false, "Database not open"},
        {"no tables", true, "no such table"},
    };
    // Twenty runs in all, each with a new folder, view and form, so no connection and no stored
    // reason carries over from one to the next.
    for (const State& state : states) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(state.name) + ": " + writer.name);
            TempDir dir;
            RecordingView view;
            TfrmMain form{view, FormEnvironment{}};
            if (state.open) {
                const fs::path file = dir.path() / "KSV_DTG.DB";
                // The file is made and the open must succeed, so the failure comes at the insert,
                // as "no such table", and not at the open.
                test::execSql(file, "");
                ASSERT_TRUE(form.openKsvDatabase(utf16(file.string())));
            }
            EXPECT_EQ(writer.write(form), 0);
            EXPECT_THAT(form.lastInsertError(), HasSubstr(state.reason));
            // Failures are reported only through the return value and lastInsertError, never
            // through the view.
            EXPECT_TRUE(view.calls.empty());
        }
    }
}

}  // namespace
}  // namespace dtg
