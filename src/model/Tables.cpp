#include "model/Tables.h"

#include <array>
#include <string_view>

namespace dtg {

namespace {

using Group = _tagGroupFromDB;
using Car = _tagCarFromDB;
using Driver = _tagDriverFromDB;
using Work = _tagWorkFromDB;
using DrvFile = _tagDrvFileFromDB;
using Eco = _tagEcoLocationFromDB;
using Event = _tagEventFromDB;
using Fuel = _tagFuelFromDB;
using LogCorrect = _tagLogCorrectFromDB;
using Location = _tagLocationFromDB;

constexpr Column<Group> kGroupColumns[] = {
    integerColumn<&Group::seq>("SEQ"),
    integerColumn<&Group::gThread>("G_THREAD"),
    integerColumn<&Group::gDepth>("G_DEPTH"),
    textColumn<&Group::groupName>("GROUP_NAME"),
};

constexpr Column<Car> kCarColumns[] = {
    integerColumn<&Car::seq>("SEQ"),
    textColumn<&Car::carType>("CAR_TYPE"),
    textColumn<&Car::carName>("CAR_NAME"),
    textColumn<&Car::stopSpeed>("STOP_SPEED"),
    textColumn<&Car::stopTime>("STOP_TIME"),
    textColumn<&Car::accelSpeed>("ACCEL_SPEED"),
    textColumn<&Car::decelSpeed>("DECEL_SPEED"),
    textColumn<&Car::echoSpeed>("ECHO_SPEED"),
    textColumn<&Car::echoTime>("ECHO_TIME"),
    integerColumn<&Car::groupSeq>("GROUP_SEQ"),
    integerColumn<&Car::driverSeq>("DRIVER_SEQ"),
    textColumn<&Car::registDate>("REGIST_DATE"),
    textColumn<&Car::updateDate>("UPDATE_DATE"),
};

constexpr Column<Driver> kDriverColumns[] = {
    integerColumn<&Driver::seq>("SEQ"),
    textColumn<&Driver::driverName>("DRIVER_NAME"),
    textColumn<&Driver::licenseNum>("LICENSE_NUM"),
    textColumn<&Driver::licenseRegDate>("LICENSE_REG_DATE"),
    textColumn<&Driver::licenseLimitDate>("LICENSE_LIMIT_DATE"),
    textColumn<&Driver::licenseType>("LICENSE_TYPE"),
    integerColumn<&Driver::groupSeq>("GROUP_SEQ"),
    textColumn<&Driver::useFlag>("USE_FLAG"),
    textColumn<&Driver::registDate>("REGIST_DATE"),
    textColumn<&Driver::updateDate>("UPDATE_DATE"),
};

constexpr Column<Work> kWorkColumns[] = {
    integerColumn<&Work::seq>("SEQ"),
    textColumn<&Work::carName>("CAR_NAME"),
    textColumn<&Work::workName>("WORK_NAME"),
    textColumn<&Work::registDate>("REGIST_DATE"),
};

constexpr Column<DrvFile> kDriveFileColumns[] = {
    textColumn<&DrvFile::carName>("CAR_NAME"),
    textColumn<&DrvFile::licenseNum>("LICENSE_NUM"),
    textColumn<&DrvFile::startTime>("START_TIME"),
    textColumn<&DrvFile::stopTime>("STOP_TIME"),
    textColumn<&DrvFile::fileCreateTime>("FILE_CREATE_TIME"),
    textColumn<&DrvFile::productNum>("PRODUCT_NUM"),
    integerColumn<&DrvFile::workSeq>("WORK_SEQ"),
};

// The eco-location and location tables share their first twenty columns, in the same order.
template <class R>
constexpr std::array<Column<R>, 20> positionColumns() {
    return {{
        textColumn<&R::vinNum>("VIN_NUM"),
        textColumn<&R::carType>("CAR_TYPE"),
        textColumn<&R::carName>("CAR_NAME"),
        textColumn<&R::licenseNum>("LICENSE_NUM"),
        textColumn<&R::productNum>("PRODUCT_NUM"),
        textColumn<&R::longitude>("LONGITUDE"),
        textColumn<&R::longitudePoint>("LONGITUDE_POINT"),
        textColumn<&R::latitude>("LATITUDE"),
        textColumn<&R::latitudePoint>("LATITUDE_POINT"),
        textColumn<&R::angle>("ANGLE"),
        textColumn<&R::velocity>("VELOCITY"),
        textColumn<&R::rpm>("RPM"),
        textColumn<&R::sumDistance>("SUM_DISTANCE"),
        textColumn<&R::dayDistance>("DAY_DISTANCE"),
        textColumn<&R::minDistance>("MIN_DISTANCE"),
        textColumn<&R::eventCode>("EVENT_CODE"),
        textColumn<&R::gpsTime>("GPS_TIME"),
        textColumn<&R::receiveTime>("RECEIVE_TIME"),
        textColumn<&R::address>("ADDRESS"),
        integerColumn<&R::workSeq>("WORK_SEQ"),
    }};
}

constexpr std::array<Column<Eco>, 20> kEcoLocationColumns = positionColumns<Eco>();

constexpr std::array<Column<Location>, 23> kLocationColumns = [] {
    std::array<Column<Location>, 23> columns{};
    const std::array<Column<Location>, 20> shared = positionColumns<Location>();
    for (std::size_t i = 0; i < shared.size(); ++i) {
        columns[i] = shared[i];
    }
    columns[20] = textColumn<&Location::brake>("BRAKE");
    columns[21] = textColumn<&Location::secondData>("SECOND_DATA");
    columns[22] = textColumn<&Location::fileStatus>("FILE_STATUS");
    return columns;
}();

constexpr Column<Event> kEventColumns[] = {
    textColumn<&Event::carName>("CAR_NAME"),
    textColumn<&Event::licenseNum>("LICENSE_NUM"),
    textColumn<&Event::startTime>("START_TIME"),
    textColumn<&Event::stopTime>("STOP_TIME"),
    textColumn<&Event::startAddress>("START_ADDRESS"),
    textColumn<&Event::endAddress>("END_ADDRESS"),
    textColumn<&Event::eventCode>("EVENT_CODE"),
    textColumn<&Event::dataValue1>("DATA_VALUE1"),
    textColumn<&Event::dataValue2>("DATA_VALUE2"),
    textColumn<&Event::dataValue3>("DATA_VALUE3"),
    textColumn<&Event::sLatitude>("S_LATITUDE"),
    textColumn<&Event::sLongitude>("S_LONGITUDE"),
    textColumn<&Event::eLatitude>("E_LATITUDE"),
    textColumn<&Event::eLongitude>("E_LONGITUDE"),
    integerColumn<&Event::workSeq>("WORK_SEQ"),
    textColumn<&Event::productNum>("PRODUCT_NUM"),
};

constexpr Column<Fuel> kFuelColumns[] = {
    integerColumn<&Fuel::seq>("SEQ"),
    textColumn<&Fuel::carName>("CAR_NAME"),
    textColumn<&Fuel::fuelDate>("FUEL_DATE"),
    textColumn<&Fuel::fuelTime>("FUEL_TIME"),
    textColumn<&Fuel::fuelAmount>("FUEL_AMOUNT"),
    textColumn<&Fuel::registDate>("REGIST_DATE"),
    textColumn<&Fuel::updateDate>("UPDATE_DATE"),
};

constexpr Column<LogCorrect> kLogCorrectionColumns[] = {
    textColumn<&LogCorrect::carName>("CAR_NAME"),
    textColumn<&LogCorrect::beforeGpsTime>("BEFORE_GPS_TIME"),
    textColumn<&LogCorrect::afterGpsTime>("AFTER_GPS_TIME"),
    integerColumn<&LogCorrect::workSeq>("WORK_SEQ"),
    textColumn<&LogCorrect::fileName>("FILE_NAME"),
};

constexpr Table<Group> kGroupTable{
    "TBL_GROUP_INFO", "SELECT * FROM TBL_GROUP_INFO ORDER BY G_THREAD DESC", kGroupColumns};
constexpr Table<Car> kCarTable{"TBL_CAR_INFO", "SELECT * FROM TBL_CAR_INFO ORDER BY SEQ ASC",
                               kCarColumns};
constexpr Table<Driver> kDriverTable{
    "TBL_DRIVER_INFO", "SELECT * FROM TBL_DRIVER_INFO ORDER BY REGIST_DATE ASC", kDriverColumns};
constexpr Table<Work> kWorkTable{"TBL_WORK_INFO", "SELECT * FROM TBL_WORK_INFO ORDER BY SEQ ASC",
                                 kWorkColumns};
constexpr Table<DrvFile> kDriveFileTable{
    "TBL_DRIVE_INFO_FILE",
    "SELECT * FROM TBL_DRIVE_INFO_FILE WHERE WORK_SEQ <> -1 ORDER BY WORK_SEQ ASC",
    kDriveFileColumns};
constexpr Table<Eco> kEcoLocationTable{
    "TBL_ECO_LOCATION", "SELECT * FROM TBL_ECO_LOCATION ORDER BY GPS_TIME, WORK_SEQ ASC",
    kEcoLocationColumns};
constexpr Table<Event> kEventTable{
    "TBL_EVENT_DATA", "SELECT * FROM TBL_EVENT_DATA ORDER BY WORK_SEQ ASC", kEventColumns};
constexpr Table<Fuel> kFuelTable{
    "TBL_FUEL_AMOUNT", "SELECT * FROM TBL_FUEL_AMOUNT ORDER BY REGIST_DATE ASC", kFuelColumns};
constexpr Table<LogCorrect> kLogCorrectionTable{
    "TBL_LOG_CORRECTION", "SELECT * FROM TBL_LOG_CORRECTION ORDER BY WORK_SEQ ASC",
    kLogCorrectionColumns};
constexpr Table<Location> kLocationTable{
    "TBL_LOG_LOCATION", "SELECT * FROM TBL_LOG_LOCATION ORDER BY GPS_TIME, WORK_SEQ ASC",
    kLocationColumns};

// The readers copy each SELECT into a fixed buffer and keep one column index per column.
template <class R>
constexpr bool fitsReader(const Table<R>& table) {
    return std::string_view(table.selectSql).size() < kSelectBufferSize &&
           table.columns.size() <= kMaxTableColumns;
}
static_assert(fitsReader(kGroupTable) && fitsReader(kCarTable) && fitsReader(kDriverTable) &&
              fitsReader(kWorkTable) && fitsReader(kDriveFileTable) &&
              fitsReader(kEcoLocationTable) && fitsReader(kEventTable) && fitsReader(kFuelTable) &&
              fitsReader(kLogCorrectionTable) && fitsReader(kLocationTable));

}  // namespace

const Table<_tagGroupFromDB>& groupTable() {
    return kGroupTable;
}
const Table<_tagCarFromDB>& carTable() {
    return kCarTable;
}
const Table<_tagDriverFromDB>& driverTable() {
    return kDriverTable;
}
const Table<_tagWorkFromDB>& workTable() {
    return kWorkTable;
}
const Table<_tagDrvFileFromDB>& driveFileTable() {
    return kDriveFileTable;
}
const Table<_tagEcoLocationFromDB>& ecoLocationTable() {
    return kEcoLocationTable;
}
const Table<_tagEventFromDB>& eventTable() {
    return kEventTable;
}
const Table<_tagFuelFromDB>& fuelTable() {
    return kFuelTable;
}
const Table<_tagLogCorrectFromDB>& logCorrectionTable() {
    return kLogCorrectionTable;
}
const Table<_tagLocationFromDB>& locationTable() {
    return kLocationTable;
}

}  // namespace dtg
