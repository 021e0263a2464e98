// The thirteen record types of an integration run: ten mirror one row of a table (three of them
// also serve for the KSV database's groups, cars and drivers) and three wrap a group, driver or
// car queued for the KSV database with its key mapping. Plain fixed-layout structures of signed
// 32-bit integers and fixed UTF-16 arrays (N units: at most N - 1 characters and a terminating
// 0); value-initialise them ({}) so that they start zero-filled.
#pragma once

#include <cstdint>
#include <type_traits>

namespace dtg {

struct _tagGroupFromDB {
    int32_t seq;
    int32_t gThread;
    int32_t gDepth;
    char16_t groupName[100];
};

struct _tagCarFromDB {
    int32_t seq;
    char16_t carType[50];
    char16_t carName[50];
    char16_t stopSpeed[10];
    char16_t stopTime[30];
    char16_t accelSpeed[10];
    char16_t decelSpeed[10];
    char16_t echoSpeed[10];
    char16_t echoTime[10];
    int32_t groupSeq;
    int32_t driverSeq;
    char16_t registDate[30];
    char16_t updateDate[30];
};

struct _tagDriverFromDB {
    int32_t seq;
    char16_t driverName[100];
    char16_t licenseNum[50];
    char16_t licenseRegDate[30];
    char16_t licenseLimitDate[30];
    char16_t licenseType[50];
    int32_t groupSeq;
    char16_t useFlag[10];
    char16_t registDate[30];
    char16_t updateDate[30];
};

struct _tagWorkFromDB {
    int32_t seq;
    char16_t carName[50];
    char16_t workName[50];
    char16_t registDate[30];
    int32_t newSeq;  // the SEQ this work receives in the KSV database
};

struct _tagDrvFileFromDB {
    char16_t carName[50];
    char16_t licenseNum[50];
    char16_t startTime[30];
    char16_t stopTime[30];
    char16_t fileCreateTime[30];
    char16_t productNum[30];
    int32_t workSeq;
    int32_t newWorkSeq;  // WORK_SEQ translated to the KSV work key, or -1
};

struct _tagEcoLocationFromDB {
    char16_t vinNum[50];
    char16_t carType[10];
    char16_t carName[50];
    char16_t licenseNum[50];
    char16_t productNum[30];
    char16_t longitude[30];
    char16_t longitudePoint[10];
    char16_t latitude[30];
    char16_t latitudePoint[10];
    char16_t angle[10];
    char16_t velocity[10];
    char16_t rpm[30];
    char16_t sumDistance[30];
    char16_t dayDistance[30];
    char16_t minDistance[30];
    char16_t eventCode[10];
    char16_t gpsTime[30];
    char16_t receiveTime[30];
    char16_t address[200];
    int32_t workSeq;
    int32_t newWorkSeq;
};

struct _tagEventFromDB {
    char16_t carName[50];
    char16_t licenseNum[50];
    char16_t startTime[30];
    char16_t stopTime[30];
    char16_t startAddress[200];
    char16_t endAddress[200];
    char16_t eventCode[10];
    char16_t dataValue1[30];
    char16_t dataValue2[30];
    char16_t dataValue3[30];
    char16_t sLatitude[30];
    char16_t sLongitude[30];
    char16_t eLatitude[30];
    char16_t eLongitude[30];
    int32_t workSeq;
    char16_t productNum[30];
    int32_t newWorkSeq;
};

struct _tagFuelFromDB {
    int32_t seq;
    char16_t carName[50];
    char16_t fuelDate[30];
    char16_t fuelTime[30];
    char16_t fuelAmount[10];
    char16_t registDate[30];
    char16_t updateDate[30];
    int32_t newSeq;  // the SEQ this row receives in the KSV database
};

struct _tagLogCorrectFromDB {
    char16_t carName[50];
    char16_t beforeGpsTime[30];
    char16_t afterGpsTime[30];
    int32_t workSeq;
    char16_t fileName[100];
    int32_t newWorkSeq;
};

struct _tagLocationFromDB {
    char16_t vinNum[50];
    char16_t carType[10];
    char16_t carName[50];
    char16_t licenseNum[50];
    char16_t productNum[30];
    char16_t longitude[30];
    char16_t longitudePoint[10];
    char16_t latitude[30];
    char16_t latitudePoint[10];
    char16_t angle[10];
    char16_t velocity[10];
    char16_t rpm[30];
    char16_t sumDistance[30];
    char16_t dayDistance[30];
    char16_t minDistance[30];
    char16_t eventCode[10];
    char16_t gpsTime[30];
    char16_t receiveTime[30];
    char16_t address[200];
    int32_t workSeq;
    char16_t brake[10];
    char16_t secondData[1500];
    char16_t fileStatus[10];
    int32_t newWorkSeq;
};

// A DTG group after reconciliation: the row to insert (insertFlag 1) or a copy of the matching
// KSV row (insertFlag 0); orgSeq is the DTG SEQ, changeSeq the SEQ in the KSV database.
struct _tagGroupToAddDB {
    _tagGroupFromDB group;
    int32_t orgSeq;
    int32_t changeSeq;
    int32_t insertFlag;
};

// A DTG driver after reconciliation: changeSeq is the matched KSV SEQ, or -1 for a driver to
// insert (whose new SEQ is driver.seq).
struct _tagDriverToAddDB {
    _tagDriverFromDB driver;
    int32_t orgSeq;
    int32_t changeSeq;
    int32_t insertFlag;
};

// A DTG car after reconciliation. Reused car: orgSeq = DTG SEQ, changeSeq = KSV SEQ. Car to
// insert: orgSeq = DTG GROUP_SEQ, changeSeq = its KSV group SEQ (-1 when none), which the car
// writer stores as GROUP_SEQ.
struct _tagCarToAddDB {
    _tagCarFromDB car;
    int32_t orgSeq;
    int32_t changeSeq;
    int32_t insertFlag;
};

static_assert(std::is_trivially_copyable_v<_tagLocationFromDB>);
static_assert(std::is_standard_layout_v<_tagCarToAddDB>);

}  // namespace dtg
