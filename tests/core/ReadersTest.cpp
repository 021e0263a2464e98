// The table readers: every column into its own field, row order, the integer and text rules,
// columns found by exact name, failing statements, the not-connected messages and what each read
// records in the run report.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "model/Text.h"
#include "run/Messages.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::insertRow;
using test::OpenedForm;
using test::sqlText;
using test::TempDir;
using test::utf16;
using test::utf8;

namespace fs = std::filesystem;

// Which database a reader works on. It decides which side of an OpenedForm gets the fixture rows
// and whether queryIsEmpty looks at qryDtg or qryKsv.
enum class Side { Dtg, Ksv };

// ---- what each reader is: its call, its side, its vector and its report entry

struct Reader {
    // Used both as the SCOPED_TRACE label and as the name of each case's own folder under the
    // shared TempDir, so every reader needs a distinct name.
    const char* name;
    // Called as (form.*read)(), so one table of readers can drive every read method through the
    // same loop.
    void (TfrmMain::*read)();
    Side side;
    // Function pointers rather than lambdas with captures, so the macros below can fill them with
    // plain template instances chosen at compile time.
    std::size_t (*rowCount)(const TfrmMain&);
    // Appends a default-constructed record. Tests use this to tell a read that replaces the vector
    // from one that keeps or appends to earlier rows.
    void (*addBlankRow)(TfrmMain&);
    // Points into the form's last run report, so it must be read after the reader has run.
    const ReadStats& (*stats)(const TfrmMain&);
};

// Vector is a pointer to a data member of TfrmMain, passed as an auto non-type parameter. Each
// vector therefore gets its own function whose type matches Reader::rowCount exactly.
template <auto Vector>
std::size_t rowCountOf(const TfrmMain& form) {
    return (form.*Vector).size();
}

template <auto Vector>
void addBlankRowTo(TfrmMain& form) {
    (form.*Vector).emplace_back();
}

// The DTG side of a table is reported under table(Id).dtg.
template <TableId Id>
const ReadStats& dtgStats(const TfrmMain& form) {
    return form.lastReport().table(Id).dtg;
}

// KSV tables are reported separately, by KsvTableId, and their entry is the ReadStats itself.
template <KsvTableId Id>
const ReadStats& ksvStats(const TfrmMain& form) {
    return form.lastReport().ksvTable(Id);
}

// Stringizes the method name for Reader::name and instantiates the three templates for the given
// vector and table id. The spaces before each "<" are only formatting and do not change the
// meaning.
#define DTG_READER(reader, vector, id)                                          \
    Reader {                                                                    \
#reader, &TfrmMain::reader, Side::Dtg, rowCountOf < &TfrmMain::vector>, \
            addBlankRowTo < &TfrmMain::vector>, dtgStats < TableId::id>         \
    }
// The same as DTG_READER, but with Side::Ksv and the KsvTableId of the KSV report.
#define KSV_READER(reader, vector, id)                                          \
    Reader {                                                                    \
#reader, &TfrmMain::reader, Side::Ksv, rowCountOf < &TfrmMain::vector>, \
            addBlankRowTo < &TfrmMain::vector>, ksvStats < KsvTableId::id>      \
    }

// One reader for each of the ten DTG tables.
const Reader kGroups = DTG_READER(readDtgGroups, vecDtgGroup, Group);
const Reader kCars = DTG_READER(readDtgCars, vecDtgCar, Car);
const Reader kDrivers = DTG_READER(readDtgDrivers, vecDtgDriver, Driver);
const Reader kWorks = DTG_READER(readDtgWorks, vecDtgWork, Work);
const Reader kDriveFiles = DTG_READER(readDtgDriveFiles, vecDtgDrvFile, DriveFile);
const Reader kEcoLocations = DTG_READER(readDtgEcoLocations, vecDtgEcoLocation, EcoLocation);
const Reader kEvents = DTG_READER(readDtgEvents, vecDtgEvent, Event);
const Reader kFuels = DTG_READER(readDtgFuels, vecDtgFuel, Fuel);
const Reader kLogCorrections = DTG_READER(readDtgLogCorrections, vecDtgLogCorrect, LogCorrection);
const Reader kLocations = DTG_READER(readDtgLocations, vecDtgLocation, Location);
// The KSV readers fill their own vectors, yet later checks reuse the DTG record types and field
// lists for them.
const Reader kKsvGroups = KSV_READER(readKsvGroups, vecKsvGroup, Group);
const Reader kKsvCars = KSV_READER(readKsvCars, vecKsvCar, Car);
const Reader kKsvDrivers = KSV_READER(readKsvDrivers, vecKsvDriver, Driver);

// All thirteen readers, used by the tests that must hold for every reader alike.
const Reader kAllReaders[] = {kGroups,       kCars,    kDrivers,   kWorks,          kDriveFiles,
                              kEcoLocations, kEvents,  kFuels,     kLogCorrections, kLocations,
                              kKsvGroups,    kKsvCars, kKsvDrivers};

// The side's query holds no statement once a reader has returned.
bool queryIsEmpty(const TfrmMain& form, Side side) {
    // If atEnd returns normally, the query still holds a statement. A SqliteException with
    // kDbLayerError means no statement is held, and any other code counts as "not empty". An
    // exception of any other type is not caught here.
    const SqliteQuery& query = side == Side::Dtg ? form.qryDtg : form.qryKsv;
    try {
        query.atEnd();
        return false;
    } catch (const SqliteException& e) {
        return e.errorCode() == kDbLayerError;
    }
}

// ---- the fields of each record, in the order of its columns, as the test expects them

template <class R>
struct Field {
    // Used both as the column of the fixture INSERT and as the SCOPED_TRACE label.
    std::string column;
    // Left null for integer fields. Only the branch that integer selects is ever used.
    std::function<std::u16string(const R&)> text;  // text fields
    // A non-null value marks the field as an integer. fullRow and expectFullRow both branch on
    // this member, so they always agree on the field's kind.
    int32_t R::*integer = nullptr;                 // integer fields
};

// Declared but never defined, so any F that is not a pointer to a data member fails to compile
// instead of yielding a wrong record type.
template <class T>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
};

// The record type is deduced from F, so a call names only the member and its column. The text is
// whatever fieldView gives of the member, copied into a u16string.
template <auto F>
auto text(const char* column) {
    using R = typename MemberOf<decltype(F)>::Record;
    return Field<R>{column, [](const R& r) { return std::u16string(fieldView(r.*F)); }};
}

// F must be an int32_t member of R, because Field::integer has that type. Any other member type
// fails to compile here.
template <auto F>
auto integer(const char* column) {
    using R = typename MemberOf<decltype(F)>::Record;
    return Field<R>{column, nullptr, F};
}

// Column i of a fixture row holds "v<i>値" when it is text and 100 + i when it is an integer:
// a different value in every column, short enough for the narrowest field.
std::string textValue(std::size_t i) {
    return "v" + std::to_string(i) + "値";
}
// For example, index 0 (SEQ) gets 100, and in the car fields index 9 (GROUP_SEQ) gets 109.
int32_t integerValue(std::size_t i) {
    return 100 + static_cast<int32_t>(i);
}

// A value depends only on its field's index in the vector. expectFullRow must therefore be given
// the same vector for its expectations to match.
template <class R>
std::string fullRow(const char* table, const std::vector<Field<R>>& fields) {
    // Integers go in unquoted and text through sqlText, so each column gets a value of its
    // declared kind.
    test::ColumnValues values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values.emplace_back(fields[i].column, fields[i].integer != nullptr
                                                  ? std::to_string(integerValue(i))
                                                  : sqlText(textValue(i)));
    }
    // A single-row INSERT naming each column explicitly. Columns not in the list are not set.
    return insertRow(table, values);
}

// Integers are compared as int32_t. Text is compared in UTF-8, so a failure prints readably.
template <class R>
void expectFullRow(const R& record, const std::vector<Field<R>>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].column);
        if (fields[i].integer != nullptr) {
            // Both sides use the same index i, which is how the value written by fullRow is found
            // again.
            EXPECT_EQ(record.*fields[i].integer, integerValue(i));
        } else {
            EXPECT_EQ(utf8(fields[i].text(record)), textValue(i));
        }
    }
}

using G = _tagGroupFromDB;
using C = _tagCarFromDB;
using D = _tagDriverFromDB;
using W = _tagWorkFromDB;
using F = _tagDrvFileFromDB;
using E = _tagEcoLocationFromDB;
using V = _tagEventFromDB;
using U = _tagFuelFromDB;
using L = _tagLogCorrectFromDB;
using P = _tagLocationFromDB;

// The order here only decides which value each column receives, since readers look columns up by
// name. Both group readers share this list.
const std::vector<Field<G>> kGroupFields = {
    integer<&G::seq>("SEQ"),
    integer<&G::gThread>("G_THREAD"),
    integer<&G::gDepth>("G_DEPTH"),
    text<&G::groupName>("GROUP_NAME"),
};

// Also reused by the column-order test, whose table declares these columns in reverse.
const std::vector<Field<C>> kCarFields = {
    integer<&C::seq>("SEQ"),
    text<&C::carType>("CAR_TYPE"),
    text<&C::carName>("CAR_NAME"),
    text<&C::stopSpeed>("STOP_SPEED"),
    text<&C::stopTime>("STOP_TIME"),
    text<&C::accelSpeed>("ACCEL_SPEED"),
    text<&C::decelSpeed>("DECEL_SPEED"),
    text<&C::echoSpeed>("ECHO_SPEED"),
    text<&C::echoTime>("ECHO_TIME"),
    integer<&C::groupSeq>("GROUP_SEQ"),
    integer<&C::driverSeq>("DRIVER_SEQ"),
    text<&C::registDate>("REGIST_DATE"),
    text<&C::updateDate>("UPDATE_DATE"),
};

// Only SEQ and GROUP_SEQ are integers here. Every other column is read as text.
const std::vector<Field<D>> kDriverFields = {
    integer<&D::seq>("SEQ"),
    text<&D::driverName>("DRIVER_NAME"),
    text<&D::licenseNum>("LICENSE_NUM"),
    text<&D::licenseRegDate>("LICENSE_REG_DATE"),
    text<&D::licenseLimitDate>("LICENSE_LIMIT_DATE"),
    text<&D::licenseType>("LICENSE_TYPE"),
    integer<&D::groupSeq>("GROUP_SEQ"),
    text<&D::useFlag>("USE_FLAG"),
    text<&D::registDate>("REGIST_DATE"),
    text<&D::updateDate>("UPDATE_DATE"),
};

// The work record's SEQ is its only integer column.
const std::vector<Field<W>> kWorkFields = {
    integer<&W::seq>("SEQ"),
    text<&W::carName>("CAR_NAME"),
    text<&W::workName>("WORK_NAME"),
    text<&W::registDate>("REGIST_DATE"),
};

// WORK_SEQ is last, so its value is 106.
const std::vector<Field<F>> kDriveFileFields = {
    text<&F::carName>("CAR_NAME"),
    text<&F::licenseNum>("LICENSE_NUM"),
    text<&F::startTime>("START_TIME"),
    text<&F::stopTime>("STOP_TIME"),
    text<&F::fileCreateTime>("FILE_CREATE_TIME"),
    text<&F::productNum>("PRODUCT_NUM"),
    integer<&F::workSeq>("WORK_SEQ"),
};

// Both position records must have every one of these members by name. Each instantiation forms
// member pointers of its own record type, so one list serves two structs.
template <class R>
std::vector<Field<R>> positionFields() {
    return {
        text<&R::vinNum>("VIN_NUM"),
        text<&R::carType>("CAR_TYPE"),
        text<&R::carName>("CAR_NAME"),
        text<&R::licenseNum>("LICENSE_NUM"),
        text<&R::productNum>("PRODUCT_NUM"),
        text<&R::longitude>("LONGITUDE"),
        text<&R::longitudePoint>("LONGITUDE_POINT"),
        text<&R::latitude>("LATITUDE"),
        text<&R::latitudePoint>("LATITUDE_POINT"),
        text<&R::angle>("ANGLE"),
        text<&R::velocity>("VELOCITY"),
        text<&R::rpm>("RPM"),
        text<&R::sumDistance>("SUM_DISTANCE"),
        text<&R::dayDistance>("DAY_DISTANCE"),
        text<&R::minDistance>("MIN_DISTANCE"),
        text<&R::eventCode>("EVENT_CODE"),
        text<&R::gpsTime>("GPS_TIME"),
        text<&R::receiveTime>("RECEIVE_TIME"),
        text<&R::address>("ADDRESS"),
        integer<&R::workSeq>("WORK_SEQ"),
    };
}

// The eco location record takes the shared twenty columns unchanged.
const std::vector<Field<E>> kEcoLocationFields = positionFields<E>();

// The three extra columns go at indices 20 to 22, so they hold "v20値" to "v22値".
const std::vector<Field<P>> kLocationFields = [] {
    std::vector<Field<P>> fields = positionFields<P>();
    fields.push_back(text<&P::brake>("BRAKE"));
    fields.push_back(text<&P::secondData>("SECOND_DATA"));
    fields.push_back(text<&P::fileStatus>("FILE_STATUS"));
    return fields;
}();

// WORK_SEQ sits at index 14 among text fields, which checks that a lone integer column in the
// middle is still found by name.
const std::vector<Field<V>> kEventFields = {
    text<&V::carName>("CAR_NAME"),           text<&V::licenseNum>("LICENSE_NUM"),
    text<&V::startTime>("START_TIME"),       text<&V::stopTime>("STOP_TIME"),
    text<&V::startAddress>("START_ADDRESS"), text<&V::endAddress>("END_ADDRESS"),
    text<&V::eventCode>("EVENT_CODE"),       text<&V::dataValue1>("DATA_VALUE1"),
    text<&V::dataValue2>("DATA_VALUE2"),     text<&V::dataValue3>("DATA_VALUE3"),
    text<&V::sLatitude>("S_LATITUDE"),       text<&V::sLongitude>("S_LONGITUDE"),
    text<&V::eLatitude>("E_LATITUDE"),       text<&V::eLongitude>("E_LONGITUDE"),
    integer<&V::workSeq>("WORK_SEQ"),        text<&V::productNum>("PRODUCT_NUM"),
};

// The fuel record's only integer is SEQ.
const std::vector<Field<U>> kFuelFields = {
    integer<&U::seq>("SEQ"),
    text<&U::carName>("CAR_NAME"),
    text<&U::fuelDate>("FUEL_DATE"),
    text<&U::fuelTime>("FUEL_TIME"),
    text<&U::fuelAmount>("FUEL_AMOUNT"),
    text<&U::registDate>("REGIST_DATE"),
    text<&U::updateDate>("UPDATE_DATE"),
};

// WORK_SEQ is at index 3 here, so its value is 103.
const std::vector<Field<L>> kLogCorrectionFields = {
    text<&L::carName>("CAR_NAME"),
    text<&L::beforeGpsTime>("BEFORE_GPS_TIME"),
    text<&L::afterGpsTime>("AFTER_GPS_TIME"),
    integer<&L::workSeq>("WORK_SEQ"),
    text<&L::fileName>("FILE_NAME"),
};

// One reader with a fixture row for its table and the check of the record it must give.
struct FullRowCase {
    // Carries the method, side, vector accessors and report entry for this case.
    Reader reader;
    // The INSERT for the reader's own side only.
    std::string sql;
    // Checks the reader's vector once the read has run.
    std::function<void(const TfrmMain&)> check;
};

// The lambda captures fields by value, so the check keeps its own copy after this call returns.
template <class R>
FullRowCase fullRowCase(const Reader& reader, const char* table, std::vector<R> TfrmMain::*vector,
                        const std::vector<Field<R>>& fields) {
    // The returned case pairs the reader with the INSERT built from fields and a check over the
    // vector it fills.
    return {reader, fullRow(table, fields), [vector, fields](const TfrmMain& form) {
                // Dereferences the vector pointer on the form being checked, not on any form known
                // when the case was built.
                const std::vector<R>& rows = form.*vector;
                // An ASSERT inside the lambda ends only the lambda. The caller's loop still goes
                // on to the stats checks.
                ASSERT_EQ(rows.size(), 1u);
                // Checks every field of the single record against the values fullRow wrote.
                expectFullRow(rows[0], fields);
            }};
}

// Each reader reads one row with a distinct value in every column. This catches a field filled
// from the wrong column, a wrong integer/text rule, or a reader that leaves a statement behind.
TEST(ReadersTest, EveryReaderFillsEachFieldFromTheColumnOfItsName) {
    // The KSV readers reuse the DTG table names and field lists.
    const FullRowCase cases[] = {
        fullRowCase(kGroups, "TBL_GROUP_INFO", &TfrmMain::vecDtgGroup, kGroupFields),
        fullRowCase(kCars, "TBL_CAR_INFO", &TfrmMain::vecDtgCar, kCarFields),
        fullRowCase(kDrivers, "TBL_DRIVER_INFO", &TfrmMain::vecDtgDriver, kDriverFields),
        fullRowCase(kWorks, "TBL_WORK_INFO", &TfrmMain::vecDtgWork, kWorkFields),
        fullRowCase(kDriveFiles, "TBL_DRIVE_INFO_FILE", &TfrmMain::vecDtgDrvFile, kDriveFileFields),
        fullRowCase(kEcoLocations, "TBL_ECO_LOCATION", &TfrmMain::vecDtgEcoLocation,
                    kEcoLocationFields),
        fullRowCase(kEvents, "TBL_EVENT_DATA", &TfrmMain::vecDtgEvent, kEventFields),
        fullRowCase(kFuels, "TBL_FUEL_AMOUNT", &TfrmMain::vecDtgFuel, kFuelFields),
        fullRowCase(kLogCorrections, "TBL_LOG_CORRECTION", &TfrmMain::vecDtgLogCorrect,
                    kLogCorrectionFields),
        fullRowCase(kLocations, "TBL_LOG_LOCATION", &TfrmMain::vecDtgLocation, kLocationFields),
        fullRowCase(kKsvGroups, "TBL_GROUP_INFO", &TfrmMain::vecKsvGroup, kGroupFields),
        fullRowCase(kKsvCars, "TBL_CAR_INFO", &TfrmMain::vecKsvCar, kCarFields),
        fullRowCase(kKsvDrivers, "TBL_DRIVER_INFO", &TfrmMain::vecKsvDriver, kDriverFields),
    };
    // A single TempDir is shared, and each case opens its databases in a subfolder named after its
    // reader.
    TempDir dir;
    // Each case gets a fresh OpenedForm, so nothing carries over between readers.
    for (const FullRowCase& c : cases) {
        // Labels any failure with the reader's name.
        SCOPED_TRACE(c.reader.name);
        // The row goes only into the reader's own database: the other side holds nothing.
        const bool dtg = c.reader.side == Side::Dtg;
        // The DTG SQL comes first and the KSV SQL second.
        OpenedForm opened(dir.path() / c.reader.name, dtg ? c.sql : "", dtg ? "" : c.sql);
        // The form whose reader runs and whose vector and report are checked.
        TfrmMain& form = opened.form;
        c.reader.addBlankRow(form);  // a row of an earlier read, to be replaced
        // Two earlier rows: a read that appended instead of replacing would leave three, and the
        // check's size of 1 would fail.
        c.reader.addBlankRow(form);

        (form.*c.reader.read)();

        // Fails unless the vector holds exactly the one fixture row.
        c.check(form);
        // The stats the reader just recorded in the form's last report.
        const ReadStats& stats = c.reader.stats(form);
        // Exactly the one fixture row was counted.
        EXPECT_EQ(stats.rowsRead, 1);
        // Every fixture value is short enough for its field, so nothing may be counted as cut.
        EXPECT_EQ(stats.valuesCut, 0);
        // The read ran to its end.
        EXPECT_FALSE(stats.stoppedEarly);
        // The reader must finish its statement even after a complete read.
        EXPECT_TRUE(queryIsEmpty(form, c.reader.side));
        // A good read shows nothing to the user.
        EXPECT_TRUE(opened.view.messages().empty());
    }
}

// Every reader is run on empty tables. The test expects no exception and no message, so the tables
// must exist and only their rows be missing.
TEST(ReadersTest, AnEmptyTableGivesAnEmptyVectorAndNoFailure) {
    // One TempDir for all readers.
    TempDir dir;
    // Covers all thirteen readers.
    for (const Reader& reader : kAllReaders) {
        // Labels each failure with the reader's name.
        SCOPED_TRACE(reader.name);
        // No fixture rows are given.
        OpenedForm opened(dir.path() / reader.name, "");
        // A stale row that the read must clear even though it finds nothing.
        reader.addBlankRow(opened.form);

        (opened.form.*reader.read)();

        // The stale row is gone.
        EXPECT_EQ(reader.rowCount(opened.form), 0u);
        // This reader's entry in the form's last report.
        const ReadStats& stats = reader.stats(opened.form);
        // Nothing was read.
        EXPECT_EQ(stats.rowsRead, 0);
        // Running out of rows at once is not a stop.
        EXPECT_FALSE(stats.stoppedEarly);
        // The statement is finished after an empty result too.
        EXPECT_TRUE(queryIsEmpty(opened.form, reader.side));
        // An empty table shows nothing to the user.
        EXPECT_TRUE(opened.view.messages().empty());
    }
}

// ---- row order: each statement's ORDER BY (and the drive files' WHERE) decides the vector order

template <class R, std::size_t N>
std::vector<std::string> labels(const std::vector<R>& rows, char16_t (R::*field)[N]) {
    // Collects one label per record, in vector order.
    std::vector<std::string> out;
    for (const R& row : rows) {
        // The field is a fixed char16_t array of size N, deduced by the template. Converting it to
        // UTF-8 lets it be compared with plain string expectations.
        out.push_back(utf8(std::u16string(fieldView(row.*field))));
    }
    return out;
}

// Rows of a table with CAR_NAME as label and the given ordering columns.
std::string labelled(const char* table, const char* label, test::ColumnValues values) {
    // The label goes into CAR_NAME, the field that the order checks read back.
    values.emplace_back("CAR_NAME", sqlText(label));
    // One INSERT holding the ordering columns and the label.
    return insertRow(table, values);
}

// Rows are always inserted in an order different from the expected one, so only the statement's
// ORDER BY can produce the expected order.
TEST(ReadersTest, RowsComeInTheOrderOfTheirStatement) {
    // One reader, its SQL, how to read back its labels, and the order expected.
    struct Case {
        Reader reader;
        std::string sql;
        std::function<std::vector<std::string>(const TfrmMain&)> order;
        std::vector<std::string> expected;
    };
    // G_THREAD 1000, 3000, 2000 read back as b, c, a, so groups come by G_THREAD descending.
    const std::string groups = test::groupRow(1, 1000, 1, "a") + test::groupRow(2, 3000, 1, "b") +
                               test::groupRow(3, 2000, 1, "c");
    // Inserted with SEQ 3, 1, 2, and expected as c1, c2, c3.
    auto car = [](int seq, const char* label) {
        return labelled("TBL_CAR_INFO", label, {{"SEQ", std::to_string(seq)}});
    };
    // The name repeats the date, so the label shows REGIST_DATE. Ordering by SEQ would give
    // 2024-03 first, which the expected order rules out.
    auto driver = [](int seq, const char* date) {
        return insertRow("TBL_DRIVER_INFO", {{"SEQ", std::to_string(seq)},
                                             {"DRIVER_NAME", sqlText(date)},
                                             {"REGIST_DATE", sqlText(date)}});
    };
    // SEQ 1, 2, 3 carry the dates 03, 01, 02, so SEQ order and date order differ.
    const std::string drivers = driver(1, "2024-03") + driver(2, "2024-01") + driver(3, "2024-02");
    // WORK_SEQ inserted as 3, 1, 2 and expected ascending. All values are positive, so the drive
    // files' WHERE keeps every row.
    auto byWork = [](const char* table) {
        return test::workSeqRow(table, 3, "w3") + test::workSeqRow(table, 1, "w1") +
               test::workSeqRow(table, 2, "w2");
    };
    // Two rows share GPS_TIME t1, so the expected t1/1 before t1/2 shows that WORK_SEQ breaks the
    // tie after GPS_TIME.
    auto byTime = [](const char* table) {
        return labelled(table, "t2/1", {{"GPS_TIME", "'t2'"}, {"WORK_SEQ", "1"}}) +
               labelled(table, "t1/2", {{"GPS_TIME", "'t1'"}, {"WORK_SEQ", "2"}}) +
               labelled(table, "t1/1", {{"GPS_TIME", "'t1'"}, {"WORK_SEQ", "1"}});
    };
    // G_THREAD descending.
    const std::vector<std::string> threadsDown = {"b", "c", "a"};
    // REGIST_DATE ascending.
    const std::vector<std::string> byDate = {"2024-01", "2024-02", "2024-03"};
    // WORK_SEQ ascending.
    const std::vector<std::string> works = {"w1", "w2", "w3"};
    // GPS_TIME, then WORK_SEQ.
    const std::vector<std::string> times = {"t1/1", "t1/2", "t2/1"};
    // Works are inserted with SEQ 9, 5, 7 and expected ascending. Fuels are labelled by
    // REGIST_DATE and expected in date order rather than in SEQ order.
    const Case cases[] = {
        {kGroups, groups, [](const TfrmMain& f) { return labels(f.vecDtgGroup, &G::groupName); },
         threadsDown},
        {kKsvGroups, groups, [](const TfrmMain& f) { return labels(f.vecKsvGroup, &G::groupName); },
         threadsDown},
        {kCars,
         car(3, "c3") + car(1, "c1") + car(2, "c2"),
         [](const TfrmMain& f) { return labels(f.vecDtgCar, &C::carName); },
         {"c1", "c2", "c3"}},
        {kKsvCars,
         car(3, "c3") + car(1, "c1") + car(2, "c2"),
         [](const TfrmMain& f) { return labels(f.vecKsvCar, &C::carName); },
         {"c1", "c2", "c3"}},
        {kDrivers, drivers,
         [](const TfrmMain& f) { return labels(f.vecDtgDriver, &D::driverName); }, byDate},
        {kKsvDrivers, drivers,
         [](const TfrmMain& f) { return labels(f.vecKsvDriver, &D::driverName); }, byDate},
        {kWorks,
         test::workRow(9, "w9") + test::workRow(5, "w5") + test::workRow(7, "w7"),
         [](const TfrmMain& f) { return labels(f.vecDtgWork, &W::workName); },
         {"w5", "w7", "w9"}},
        {kDriveFiles, byWork("TBL_DRIVE_INFO_FILE"),
         [](const TfrmMain& f) { return labels(f.vecDtgDrvFile, &F::carName); }, works},
        {kEvents, byWork("TBL_EVENT_DATA"),
         [](const TfrmMain& f) { return labels(f.vecDtgEvent, &V::carName); }, works},
        {kLogCorrections, byWork("TBL_LOG_CORRECTION"),
         [](const TfrmMain& f) { return labels(f.vecDtgLogCorrect, &L::carName); }, works},
        {kEcoLocations, byTime("TBL_ECO_LOCATION"),
         [](const TfrmMain& f) { return labels(f.vecDtgEcoLocation, &E::carName); }, times},
        {kLocations, byTime("TBL_LOG_LOCATION"),
         [](const TfrmMain& f) { return labels(f.vecDtgLocation, &P::carName); }, times},
        {kFuels,
         test::fuelRow(1, "2024-03") + test::fuelRow(2, "2024-01") + test::fuelRow(3, "2024-02"),
         [](const TfrmMain& f) { return labels(f.vecDtgFuel, &U::registDate); }, byDate},
    };
    // One TempDir for all cases.
    TempDir dir;
    // A fresh form for each case.
    for (const Case& c : cases) {
        // Labels each failure with the reader's name.
        SCOPED_TRACE(c.reader.name);
        // Picks which database gets the rows.
        const bool dtg = c.reader.side == Side::Dtg;
        // The rows go only to the reader's own side.
        OpenedForm opened(dir.path() / c.reader.name, dtg ? c.sql : "", dtg ? "" : c.sql);
        (opened.form.*c.reader.read)();
        // Compares the whole sequence of labels at once.
        EXPECT_EQ(c.order(opened.form), c.expected);
    }
}

// ---- the integer and text rules

TEST(ReadersTest, IntegerColumnsAreParsedByTheStrtolRule) {
    // Each case names one stored form of G_DEPTH and the int32_t it must become.
    struct Case {
        const char* name;
        std::string literal;  // the stored value of G_DEPTH
        int32_t expected;
    };
    // Leading spaces are skipped and parsing stops at the first non-digit. Out-of-range values
    // clamp to the int32 limits, and 12.5 drops its fraction. The minimum is written as
    // -2147483647 - 1 because 2147483648 is not an int literal.
    const Case cases[] = {
        {"white space, digits, letters", "'  42abc'", 42},
        {"no digits", "'abc'", 0},
        {"above the 32-bit range", "99999999999", 2147483647},
        {"below the 32-bit range", "-99999999999", -2147483647 - 1},
        {"a real value", "12.5", 12},
        {"an explicit sign", "'+7'", 7},
        {"NULL", "NULL", 0},
    };
    // A group table without constraints, so that G_DEPTH may hold anything; G_THREAD orders the
    // rows (descending), so the first case comes first.
    std::string sql =
        "DROP TABLE TBL_GROUP_INFO;"
        "CREATE TABLE TBL_GROUP_INFO (SEQ INTEGER, G_THREAD INTEGER, G_DEPTH INTEGER, "
        "GROUP_NAME TEXT);";
    // G_THREAD counts down from 100, and the reader orders by it descending, so row i corresponds
    // to cases[i].
    int thread = 100;
    for (const Case& c : cases) {
        // Every row has SEQ 1, which the unconstrained table allows. GROUP_NAME carries the case
        // name, so a row paired with the wrong case shows up in the name check.
        sql += insertRow("TBL_GROUP_INFO", {{"SEQ", "1"},
                                            {"G_THREAD", std::to_string(thread--)},
                                            {"G_DEPTH", c.literal},
                                            {"GROUP_NAME", sqlText(c.name)}});
    }
    // One database for all cases.
    TempDir dir;
    // Only the DTG side gets the altered table and its rows.
    OpenedForm opened(dir.path(), sql);
    // Reads every case in one go.
    opened.form.readDtgGroups();

    // Records in G_THREAD descending order.
    const auto& rows = opened.form.vecDtgGroup;
    // One record per case.
    ASSERT_EQ(rows.size(), std::size(cases));
    // Walks the records and the cases by the same index.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Labels each failure with the case name.
        SCOPED_TRACE(cases[i].name);
        // Confirms row i is the row of case i.
        EXPECT_EQ(utf8(std::u16string(fieldView(rows[i].groupName))), cases[i].name);
        // The parsed G_DEPTH value.
        EXPECT_EQ(rows[i].gDepth, cases[i].expected);
    }
}

TEST(ReadersTest, TextIsStoredWholeUpToItsWidthAndCutAtACharacterBoundary) {
    // GROUP_NAME is 100 units wide: 99 characters and the terminating 0.
    const std::string emoji = "\xF0\x9F\x9A\x9A";  // U+1F69A, a surrogate pair in UTF-16
    // One GROUP_NAME value, the text it must leave, and whether it counts as cut.
    struct Case {
        // Label for SCOPED_TRACE.
        const char* name;
        // The SQL value stored.
        std::string literal;
        // The text the field must hold.
        std::u16string expected;
        // Whether the reader must count a cut.
        bool cut;
    };
    // The width counts UTF-16 units, not bytes. 99 characters of 日 are 297 UTF-8 bytes and still
    // fit. 97 c plus the emoji's two units is exactly 99 units. 98 d plus the pair would need unit
    // 100, so the whole pair is dropped instead of half of it.
    const Case cases[] = {
        {"NULL", "NULL", u"", false},
        {"empty", "''", u"", false},
        {"99 units", sqlText(std::string(99, 'a')), std::u16string(99, u'a'), false},
        {"99 three-byte characters", sqlText([] {
             // Builds the 99 three-byte characters one by one.
             std::string s;
             for (int i = 0; i < 99; ++i)
                 s += "日";
             // The finished string, quoted by the sqlText around it.
             return s;
         }()),
         std::u16string(99, u'日'), false},
        {"100 units", sqlText(std::string(100, 'b')), std::u16string(99, u'b'), true},
        {"pair ending at unit 99", sqlText(std::string(97, 'c') + emoji),
         std::u16string(97, u'c') + u"\U0001F69A", false},
        {"pair straddling the limit", sqlText(std::string(98, 'd') + emoji),
         std::u16string(98, u'd'), true},
        {"a number", "12.5", u"12.5", false},
    };
    // All cases' INSERTs, run as one script.
    std::string sql;
    // Distinct SEQ values for every row.
    int seq = 1;
    // G_THREAD counts down again, so the reader's descending order keeps the rows in case order.
    int thread = 100;
    // One row per case.
    for (const Case& c : cases) {
        // Only SEQ, G_THREAD and GROUP_NAME are set.
        sql += insertRow("TBL_GROUP_INFO", {{"SEQ", std::to_string(seq++)},
                                            {"G_THREAD", std::to_string(thread--)},
                                            {"GROUP_NAME", c.literal}});
    }
    // One database for all cases.
    TempDir dir;
    // Only the DTG side gets the rows.
    OpenedForm opened(dir.path(), sql);
    // Reads every case in one go.
    opened.form.readDtgGroups();

    // Records in G_THREAD descending order.
    const auto& rows = opened.form.vecDtgGroup;
    // One record per case.
    ASSERT_EQ(rows.size(), std::size(cases));
    // Ends at 2: the 100-unit case and the pair straddling the limit.
    int64_t cuts = 0;
    // Walks the records and the cases by the same index.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Labels each failure with the case name.
        SCOPED_TRACE(cases[i].name);
        // The kept text, compared in UTF-16.
        EXPECT_EQ(std::u16string(fieldView(rows[i].groupName)), cases[i].expected);
        // Index 99 is the last unit of the 100-unit array.
        EXPECT_EQ(rows[i].groupName[99], 0);  // the terminator is always there
        // Adds one for each case marked as cut.
        cuts += cases[i].cut ? 1 : 0;
    }
    // The group reader's stats from the form's last report.
    const ReadStats& stats = opened.form.lastReport().table(TableId::Group).dtg;
    // Every cut value is counted, and no other value is.
    EXPECT_EQ(stats.valuesCut, cuts);
    // The cut rows are still read and counted.
    EXPECT_EQ(stats.rowsRead, static_cast<int64_t>(std::size(cases)));
    // A cut value does not stop the read.
    EXPECT_FALSE(stats.stoppedEarly);
}

// SECOND_DATA holds 1499 units. ADDRESS keeps 199 of 250, so its field is 200 wide. The rows come
// back t1 then t2 by GPS_TIME.
TEST(ReadersTest, TheWidestFieldTakes1499UnitsOfALocation) {
    // Row t1 has a SECOND_DATA that just fits and an ADDRESS that is too long. Row t2 has a
    // SECOND_DATA one unit too long.
    const std::string sql =
        insertRow("TBL_LOG_LOCATION", {{"GPS_TIME", "'t1'"},
                                       {"SECOND_DATA", sqlText(std::string(1499, 'x'))},
                                       {"ADDRESS", sqlText(std::string(250, 'y'))}}) +
        insertRow("TBL_LOG_LOCATION",
                  {{"GPS_TIME", "'t2'"}, {"SECOND_DATA", sqlText(std::string(1500, 'z'))}});
    // One database for both rows.
    TempDir dir;
    // Only the DTG side gets the rows.
    OpenedForm opened(dir.path(), sql);
    // Reads both rows.
    opened.form.readDtgLocations();

    // Records in GPS_TIME order.
    const auto& rows = opened.form.vecDtgLocation;
    // Both rows are read.
    ASSERT_EQ(rows.size(), 2u);
    // 1499 units fit whole.
    EXPECT_EQ(std::u16string(fieldView(rows[0].secondData)), std::u16string(1499, u'x'));
    // 250 units are cut to 199.
    EXPECT_EQ(std::u16string(fieldView(rows[0].address)), std::u16string(199, u'y'));
    // 1500 units are cut to 1499.
    EXPECT_EQ(std::u16string(fieldView(rows[1].secondData)), std::u16string(1499, u'z'));
    // One cut per row: ADDRESS in t1 and SECOND_DATA in t2.
    EXPECT_EQ(opened.form.lastReport().table(TableId::Location).dtg.valuesCut, 2);
}

// ---- columns by exact name

TEST(ReadersTest, ColumnsAreFoundByNameInAnyOrderBesideExtraColumns) {
    // The car table turned round, with columns of its own before, between and after.
    const std::string sql =
        "DROP TABLE TBL_CAR_INFO;"
        "CREATE TABLE TBL_CAR_INFO (EXTRA_FIRST TEXT, UPDATE_DATE TEXT, REGIST_DATE TEXT, "
        "DRIVER_SEQ INTEGER, GROUP_SEQ INTEGER, NOTE TEXT, ECHO_TIME TEXT, ECHO_SPEED TEXT, "
        "DECEL_SPEED TEXT, ACCEL_SPEED TEXT, STOP_TIME TEXT, STOP_SPEED TEXT, CAR_NAME TEXT, "
        "CAR_TYPE TEXT, SEQ INTEGER, EXTRA_LAST INTEGER);" +
        fullRow("TBL_CAR_INFO", kCarFields) +
        "UPDATE TBL_CAR_INFO SET EXTRA_FIRST = 'x', NOTE = 'y', EXTRA_LAST = 999;";
    // One TempDir for both car readers.
    TempDir dir;
    // Both car readers face the same reordered table.
    for (const Reader& reader : {kCars, kKsvCars}) {
        // Labels each failure with the reader's name.
        SCOPED_TRACE(reader.name);
        // The same SQL goes to both sides, so whichever reader runs finds the reordered table on
        // its own side.
        OpenedForm opened(dir.path() / reader.name, sql, sql);
        (opened.form.*reader.read)();
        // Picks the vector the reader fills by its side.
        const auto& rows = reader.side == Side::Dtg ? opened.form.vecDtgCar : opened.form.vecKsvCar;
        // Exactly the one row.
        ASSERT_EQ(rows.size(), 1u);
        // Every field still comes from the column of its own name.
        expectFullRow(rows[0], kCarFields);
        // The extra columns do not stop the read.
        EXPECT_FALSE(reader.stats(opened.form).stoppedEarly);
    }
}

// The columns seem to be looked up only once a first row exists. That is why the empty case
// neither stops nor records a reason.
TEST(ReadersTest, AColumnNamedInOtherLetterCaseIsNotFound) {
    // "seq" is not "SEQ": with rows, the read stops before the first one, quietly, and says why;
    // without rows nothing is looked up and nothing fails.
    const std::string lowerSeq =
        "DROP TABLE TBL_GROUP_INFO;"
        "CREATE TABLE TBL_GROUP_INFO (seq INTEGER, G_THREAD INTEGER, G_DEPTH INTEGER, "
        "GROUP_NAME TEXT);";
    // One group table content and whether the read must stop.
    struct Case {
        // Also names the case's folder.
        const char* name;
        // The group rows, if any.
        std::string rows;
        // Whether the read must stop early.
        bool stopped;
    };
    // The same altered table, once with rows and once empty.
    const Case cases[] = {
        {"with rows", test::groupRow(1, 2000, 1, "a") + test::groupRow(2, 1000, 1, "b"), true},
        {"empty", "", false},
    };
    // One TempDir for both cases.
    TempDir dir;
    // A fresh form for each case.
    for (const Case& c : cases) {
        // Labels each failure with the case name.
        SCOPED_TRACE(c.name);
        // Both sides get the lower-case table, so both group readers meet it on the same form.
        OpenedForm opened(dir.path() / c.name, lowerSeq + c.rows, lowerSeq + c.rows);
        // Both group readers run on the one form.
        for (const Reader& reader : {kGroups, kKsvGroups}) {
            // Labels each failure with the reader's name.
            SCOPED_TRACE(reader.name);
            // Must be cleared in both cases, even by a read that stops.
            reader.addBlankRow(opened.form);
            // The name failure is kept in the report, not thrown.
            EXPECT_NO_THROW((opened.form.*reader.read)());
            // Nothing from the stale row or the table remains.
            EXPECT_EQ(reader.rowCount(opened.form), 0u);
            // This reader's entry in the form's last report.
            const ReadStats& stats = reader.stats(opened.form);
            // The stop comes before the first row is counted.
            EXPECT_EQ(stats.rowsRead, 0);
            // Stops only when there are rows.
            EXPECT_EQ(stats.stoppedEarly, c.stopped);
            // The reason is the DB layer's own text, not an SQLite error.
            EXPECT_EQ(stats.stopReason,
                      c.stopped ? "DB_LAYER_ERROR[1000]: Invalid field name requested" : "");
            // The statement is finished after the stop too.
            EXPECT_TRUE(queryIsEmpty(opened.form, reader.side));
        }
        // The stop is quiet: nothing is shown to the user.
        EXPECT_TRUE(opened.view.messages().empty());
    }
}

// ---- failing statements

TEST(ReadersTest, AFailingSelectEndsTheReaderWithNullStatementHandle) {
    // One broken table and the SQLite error the report must keep for it.
    struct Case {
        // Labels the case in failure messages.
        const char* name;
        // The reader that meets the broken table.
        Reader reader;
        // SQL run on the DTG side.
        std::string dtgSql;
        // SQL run on the KSV side.
        std::string ksvSql;
        std::string reason;  // the error that the report keeps
    };
    // Cover a missing table on either side and a missing column named only by the ORDER BY or only
    // by the WHERE. In each, the table is left without the column the error names.
    const Case cases[] = {
        {"DTG without TBL_LOG_CORRECTION", kLogCorrections, "DROP TABLE TBL_LOG_CORRECTION;", "",
         "SQLITE_ERROR[1]: no such table: TBL_LOG_CORRECTION"},
        {"KSV without TBL_CAR_INFO", kKsvCars, "", "DROP TABLE TBL_CAR_INFO;",
         "SQLITE_ERROR[1]: no such table: TBL_CAR_INFO"},
        {"ORDER BY column missing", kEcoLocations,
         "DROP TABLE TBL_ECO_LOCATION; CREATE TABLE TBL_ECO_LOCATION (WORK_SEQ INTEGER);", "",
         "SQLITE_ERROR[1]: no such column: GPS_TIME"},
        {"WHERE column missing", kDriveFiles,
         "DROP TABLE TBL_DRIVE_INFO_FILE; CREATE TABLE TBL_DRIVE_INFO_FILE (CAR_NAME TEXT);", "",
         "SQLITE_ERROR[1]: no such column: WORK_SEQ"},
    };
    // One TempDir for all cases.
    TempDir dir;
    // A fresh form for each case.
    for (const Case& c : cases) {
        // Labels each failure with the case name.
        SCOPED_TRACE(c.name);
        // Each side gets its own breaking SQL, or none.
        OpenedForm opened(dir.path() / c.reader.name, c.dtgSql, c.ksvSql);
        // A stale row the failed read must still clear.
        c.reader.addBlankRow(opened.form);
        // The read is expected to throw.
        try {
            (opened.form.*c.reader.read)();
            // Reached only if the read returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const SqliteException& e) {
            // What is thrown is the DB layer's null-statement error, code 1000.
            EXPECT_EQ(e.errorCode(), 1000);
            // The thrown message is not the SQLite error, which is kept in the report instead.
            EXPECT_STREQ(e.errorMessage(), "DB_LAYER_ERROR[1000]: Null statement handle");
        }
        // The stale row is gone even though the read failed.
        EXPECT_EQ(c.reader.rowCount(opened.form), 0u);
        // This reader's entry in the form's last report.
        const ReadStats& stats = c.reader.stats(opened.form);
        // A failed prepare counts as a stop.
        EXPECT_TRUE(stats.stoppedEarly);
        // The report keeps the SQLite error, with its code and text.
        EXPECT_EQ(stats.stopReason, c.reason);
        // The failure shows nothing to the user itself.
        EXPECT_TRUE(opened.view.messages().empty());
    }
}

// ---- not connected

TEST(ReadersTest, NotConnectedShowsTheMessageAndKeepsTheRows) {
    // One TempDir for all readers.
    TempDir dir;
    // Both databases hold one group row, so an open side is a real database.
    const auto folder = test::makeInstallFolder(dir.path(), test::groupRow(1, 1000, 1, "a"),
                                                test::groupRow(1, 1000, 1, "a"));
    // A fresh form for each reader.
    for (const Reader& reader : kAllReaders) {
        // Labels each failure with the reader's name.
        SCOPED_TRACE(reader.name);
        // A fresh view for each reader, so each one's messages are checked apart.
        test::RecordingView view;
        // No database is open when the form is made.
        TfrmMain form(view, FormEnvironment{});
        // Only the other side is open.
        if (reader.side == Side::Dtg) {
            // Opening the KSV side leaves the DTG readers unconnected.
            ASSERT_TRUE(form.openKsvDatabase(utf16(folder.ksv.string())));
        } else {
            // Opening the DTG side leaves the KSV readers unconnected.
            ASSERT_TRUE(form.openDtgDatabase(utf16(folder.dtg.string())));
        }
        // Two stale rows that must survive the read.
        reader.addBlankRow(form);
        reader.addBlankRow(form);
        // A marker value: the read must leave nextFuelSeq untouched.
        form.nextFuelSeq = 77;

        (form.*reader.read)();

        // The location reader has a message of its own. Every other reader shows the common one.
        const std::u16string expected = reader.read == &TfrmMain::readDtgLocations
                                            ? msg::kNotConnectedLocation
                                            : msg::kNotConnected;
        // Exactly one message is shown.
        EXPECT_EQ(view.messages(), std::vector<std::u16string>{expected});
        // The stale rows are kept.
        EXPECT_EQ(reader.rowCount(form), 2u);
        // The fuel sequence is unchanged.
        EXPECT_EQ(form.nextFuelSeq, 77);
    }
}

}  // namespace
}  // namespace dtg
