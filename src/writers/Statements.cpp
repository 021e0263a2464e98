#include "writers/Statements.h"

#include <utf8.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/Text.h"

namespace dtg {
namespace {

// Each format is the table's fixed texts joined with nothing between them; "%d" stands for an
// integer and "%s" for a text value (its quotes are part of the format).
constexpr std::string_view kGroupFormat =
    "INSERT INTO TBL_GROUP_INFO (SEQ, G_THREAD, G_DEPTH, GROUP_NAME) VALUES ( "
    "%d, %d, %d, '%s' "
    ")";
constexpr std::string_view kDriverFormat =
    "INSERT INTO TBL_DRIVER_INFO ( "
    "SEQ,DRIVER_NAME,LICENSE_NUM,LICENSE_REG_DATE,LICENSE_LIMIT_DATE,LICENSE_TYPE,GROUP_SEQ,"
    "REGIST_DATE,UPDATE_DATE ) VALUES ("
    "%d,'%s','%s','%s','%s','%s',%d,'%s','%s'"
    ")";
constexpr std::string_view kCarFormat =
    "INSERT INTO TBL_CAR_INFO ( "
    "SEQ,CAR_TYPE,CAR_NAME,STOP_SPEED,STOP_TIME,ACCEL_SPEED,DECEL_SPEED,ECHO_SPEED,ECHO_TIME,"
    "GROUP_SEQ,REGIST_DATE,UPDATE_DATE ) VALUES ("
    "%d,'%s','%s','%s','%s','%s','%s','%s','%s',%d,'%s','%s'"
    ")";
constexpr std::string_view kWorkFormat =
    "INSERT INTO TBL_WORK_INFO ( SEQ,CAR_NAME,WORK_NAME, REGIST_DATE) VALUES ( "
    "%d,'%s','%s','%s' "
    ")";
constexpr std::string_view kDriveFileFormat =
    "INSERT INTO TBL_DRIVE_INFO_FILE ( CAR_NAME,LICENSE_NUM,START_TIME,STOP_TIME,"
    "FILE_CREATE_TIME,PRODUCT_NUM,WORK_SEQ) VALUES ("
    "'%s','%s','%s','%s','%s','%s',%d "
    ")";
constexpr std::string_view kEcoLocationFormat =
    "INSERT INTO TBL_ECO_LOCATION ( "
    "VIN_NUM,CAR_TYPE,CAR_NAME,LICENSE_NUM,PRODUCT_NUM,LONGITUDE,LONGITUDE_POINT,"
    "LATITUDE,LATITUDE_POINT,ANGLE,VELOCITY,RPM,SUM_DISTANCE,DAY_DISTANCE,MIN_DISTANCE,EVENT_CODE,"
    "GPS_TIME,RECEIVE_TIME,ADDRESS,WORK_SEQ) VALUES ("
    "'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',"
    "'%s',%d "
    ")";
constexpr std::string_view kEventFormat =
    "INSERT INTO TBL_EVENT_DATA ( "
    "CAR_NAME,LICENSE_NUM,START_TIME,STOP_TIME,START_ADDRESS,END_ADDRESS,"
    "EVENT_CODE,DATA_VALUE1,DATA_VALUE2,DATA_VALUE3,S_LATITUDE,S_LONGITUDE,E_LATITUDE,E_LONGITUDE,"
    "WORK_SEQ, PRODUCT_NUM) VALUES ("
    "'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',%d,'%s' "
    ")";
constexpr std::string_view kFuelFormat =
    "INSERT INTO TBL_FUEL_AMOUNT ( "
    "SEQ,CAR_NAME,FUEL_DATE,FUEL_TIME,FUEL_AMOUNT,REGIST_DATE,UPDATE_DATE ) VALUES ("
    "%d,'%s','%s','%s','%s','%s','%s'"
    ")";
constexpr std::string_view kLogCorrectionFormat =
    "INSERT INTO TBL_LOG_CORRECTION ( CAR_NAME,BEFORE_GPS_TIME,AFTER_GPS_TIME,WORK_SEQ, FILE_NAME"
    ") VALUES ("
    "'%s','%s','%s',%d,'%s' "
    ")";
constexpr std::string_view kLocationFormat =
    "INSERT INTO TBL_LOG_LOCATION ( "
    "VIN_NUM,CAR_TYPE,CAR_NAME,LICENSE_NUM,PRODUCT_NUM,LONGITUDE,LONGITUDE_POINT,"
    "LATITUDE,LATITUDE_POINT,ANGLE,VELOCITY,RPM,SUM_DISTANCE,DAY_DISTANCE,MIN_DISTANCE,EVENT_CODE,"
    "GPS_TIME,RECEIVE_TIME,ADDRESS,WORK_SEQ, BRAKE, FILE_STATUS, SECOND_DATA) VALUES ("
    "'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',"
    "'%s',%d, '%s', '%s', '%s'"
    ")";

// Each format is checked at compile time against the kinds of the values its function passes
// ('d' or 's', in order).
constexpr bool hasKinds(std::string_view format, std::string_view kinds) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 >= format.size() || next >= kinds.size() || format[i + 1] != kinds[next]) {
            return false;
        }
        ++next;
        ++i;
    }
    return next == kinds.size();
}

static_assert(hasKinds(kGroupFormat, "ddds"));
static_assert(hasKinds(kDriverFormat, "dsssssdss"));
static_assert(hasKinds(kCarFormat, "dssssssssdss"));
static_assert(hasKinds(kWorkFormat, "dsss"));
static_assert(hasKinds(kDriveFileFormat, "ssssssd"));
static_assert(hasKinds(kEcoLocationFormat, "sssssssssssssssssssd"));
static_assert(hasKinds(kEventFormat, "ssssssssssssssds"));
static_assert(hasKinds(kFuelFormat, "dssssss"));
static_assert(hasKinds(kLogCorrectionFormat, "sssds"));
static_assert(hasKinds(kLocationFormat, "sssssssssssssssssssdsss"));

// One value for a placeholder: an integer for %d, the text of a record field for %s.
struct Value {
    std::u16string_view text;
    int32_t number = 0;
    bool isText = false;
};

Value integer(int32_t number) {
    return Value{{}, number, false};
}

template <std::size_t N>
Value text(const char16_t (&field)[N]) {
    return Value{fieldView(field), 0, true};
}

// Longest decimal form of a 32-bit integer: -2147483648.
constexpr std::size_t kIntegerDigits = 11;

char* putInteger(char* out, int32_t number) {
    return std::to_chars(out, out + kIntegerDigits, number).ptr;
}

// UTF-16 straight to UTF-8 inside a literal: a quote is doubled so it cannot end the literal,
// everything else goes in as it is. Fields come from SQLite as UTF-8, so an unpaired surrogate
// is rare; it becomes U+FFFD like anywhere else in the core. Writes at most three bytes per
// unit.
char* putText(char* out, std::u16string_view value) {
    const std::size_t size = value.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = value[i];
        if (unit < 0x80) {
            if (unit == u'\'') {
                *out++ = '\'';
            }
            *out++ = static_cast<char>(unit);
            continue;
        }
        uint32_t codePoint = unit;
        if ((unit & 0xFC00) == 0xD800 && i + 1 < size && (value[i + 1] & 0xFC00) == 0xDC00) {
            codePoint = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                        (static_cast<uint32_t>(value[i + 1]) - 0xDC00);
            ++i;
        } else if ((unit & 0xF800) == 0xD800) {
            codePoint = 0xFFFD;
        }
        out = utf8::unchecked::append(codePoint, out);
    }
    return out;
}

constexpr std::size_t placeholderCount(std::string_view format) {
    std::size_t count = 0;
    for (char c : format) {
        count += c == '%' ? 1 : 0;
    }
    return count;
}

// Copies the format, putting each value in place of its placeholder. The string is sized once
// for the longest possible result (three bytes per UTF-16 unit covers doubled quotes and
// surrogate pairs), written through a cursor and cut to what was written: one allocation and
// no per-byte bookkeeping, which counts on a table of millions of rows.
template <const std::string_view& format, std::size_t N>
std::string build(const Value (&values)[N]) {
    static_assert(placeholderCount(format) == N, "one value per placeholder");
    std::size_t capacity = format.size();
    for (const Value& value : values) {
        capacity += value.isText ? value.text.size() * 3 : kIntegerDigits;
    }
    std::string out(capacity, '\0');
    char* cursor = out.data();

    const Value* value = values;
    std::size_t position = 0;
    for (std::size_t mark = format.find('%'); mark != std::string_view::npos;
         mark = format.find('%', position)) {
        cursor = std::copy(format.begin() + position, format.begin() + mark, cursor);
        assert(value->isText == (format[mark + 1] == 's'));
        cursor = value->isText ? putText(cursor, value->text) : putInteger(cursor, value->number);
        ++value;
        position = mark + 2;
    }
    cursor = std::copy(format.begin() + position, format.end(), cursor);
    out.resize(static_cast<std::size_t>(cursor - out.data()));
    return out;
}

}  // namespace

std::string groupStatement(const _tagGroupToAddDB& entry) {
    const _tagGroupFromDB& g = entry.group;
    return build<kGroupFormat>(
        {integer(g.seq), integer(g.gThread), integer(g.gDepth), text(g.groupName)});
}

std::string driverStatement(const _tagDriverToAddDB& entry) {
    const _tagDriverFromDB& d = entry.driver;
    return build<kDriverFormat>({integer(d.seq), text(d.driverName), text(d.licenseNum),
                                 text(d.licenseRegDate), text(d.licenseLimitDate),
                                 text(d.licenseType), integer(d.groupSeq), text(d.registDate),
                                 text(d.updateDate)});
}

std::string carStatement(const _tagCarToAddDB& entry) {
    const _tagCarFromDB& c = entry.car;
    // GROUP_SEQ is the group's key in the KSV database, which reconciliation put in changeSeq;
    // c.groupSeq is still the DTG key.
    return build<kCarFormat>({integer(c.seq), text(c.carType), text(c.carName), text(c.stopSpeed),
                              text(c.stopTime), text(c.accelSpeed), text(c.decelSpeed),
                              text(c.echoSpeed), text(c.echoTime), integer(entry.changeSeq),
                              text(c.registDate), text(c.updateDate)});
}

std::string workStatement(const _tagWorkFromDB& work) {
    return build<kWorkFormat>(
        {integer(work.newSeq), text(work.carName), text(work.workName), text(work.registDate)});
}

std::string driveFileStatement(const _tagDrvFileFromDB& file) {
    return build<kDriveFileFormat>({text(file.carName), text(file.licenseNum), text(file.startTime),
                                    text(file.stopTime), text(file.fileCreateTime),
                                    text(file.productNum), integer(file.newWorkSeq)});
}

std::string ecoLocationStatement(const _tagEcoLocationFromDB& l) {
    return build<kEcoLocationFormat>(
        {text(l.vinNum),         text(l.carType),      text(l.carName),
         text(l.licenseNum),     text(l.productNum),   text(l.longitude),
         text(l.longitudePoint), text(l.latitude),     text(l.latitudePoint),
         text(l.angle),          text(l.velocity),     text(l.rpm),
         text(l.sumDistance),    text(l.dayDistance),  text(l.minDistance),
         text(l.eventCode),      text(l.gpsTime),      text(l.receiveTime),
         text(l.address),        integer(l.newWorkSeq)});
}

std::string eventStatement(const _tagEventFromDB& e) {
    return build<kEventFormat>(
        {text(e.carName), text(e.licenseNum), text(e.startTime), text(e.stopTime),
         text(e.startAddress), text(e.endAddress), text(e.eventCode), text(e.dataValue1),
         text(e.dataValue2), text(e.dataValue3), text(e.sLatitude), text(e.sLongitude),
         text(e.eLatitude), text(e.eLongitude), integer(e.newWorkSeq), text(e.productNum)});
}

std::string fuelStatement(const _tagFuelFromDB& fuel) {
    return build<kFuelFormat>({integer(fuel.newSeq), text(fuel.carName), text(fuel.fuelDate),
                               text(fuel.fuelTime), text(fuel.fuelAmount), text(fuel.registDate),
                               text(fuel.updateDate)});
}

std::string logCorrectionStatement(const _tagLogCorrectFromDB& correction) {
    return build<kLogCorrectionFormat>({text(correction.carName), text(correction.beforeGpsTime),
                                        text(correction.afterGpsTime),
                                        integer(correction.newWorkSeq), text(correction.fileName)});
}

std::string locationStatement(const _tagLocationFromDB& l) {
    // The column list names BRAKE, FILE_STATUS, SECOND_DATA; the record holds brake,
    // secondData, fileStatus. Each value follows its column.
    return build<kLocationFormat>(
        {text(l.vinNum),        text(l.carType),     text(l.carName),        text(l.licenseNum),
         text(l.productNum),    text(l.longitude),   text(l.longitudePoint), text(l.latitude),
         text(l.latitudePoint), text(l.angle),       text(l.velocity),       text(l.rpm),
         text(l.sumDistance),   text(l.dayDistance), text(l.minDistance),    text(l.eventCode),
         text(l.gpsTime),       text(l.receiveTime), text(l.address),        integer(l.newWorkSeq),
         text(l.brake),         text(l.fileStatus),  text(l.secondData)});
}

}  // namespace dtg
