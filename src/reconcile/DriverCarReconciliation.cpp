// Driver and car reconciliation: a DTG driver or car that the KSV database already holds is
// reused, every other one is queued for insertion under the next free SEQ. Matching is by text,
// because the other tables name drivers and cars by text and never by key.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

// Exact UTF-16 comparison up to the terminator: case, width and spaces all count.
template <std::size_t N>
bool sameText(const char16_t (&a)[N], const char16_t (&b)[N]) {
    return fieldView(a) == fieldView(b);
}

}  // namespace

bool TfrmMain::reconcileDriver(const _tagDriverFromDB& driver) {
    try {
        // First match in reading order: the earliest registered KSV driver wins.
        for (const _tagDriverFromDB& ksv : vecKsvDriver) {
            if (sameText(ksv.driverName, driver.driverName) &&
                sameText(ksv.licenseNum, driver.licenseNum)) {
                _tagDriverToAddDB entry{};
                entry.driver = ksv;
                entry.orgSeq = driver.seq;
                entry.changeSeq = ksv.seq;
                entry.insertFlag = 0;
                vecDriverToAdd.push_back(entry);
                return true;
            }
        }
        // A new driver keeps its DTG GROUP_SEQ as it is.
        _tagDriverToAddDB entry{};
        entry.driver = driver;
        entry.driver.seq = nextDriverSeq;
        entry.orgSeq = driver.seq;
        entry.changeSeq = -1;
        entry.insertFlag = 1;
        vecDriverToAdd.push_back(entry);
        ++nextDriverSeq;
        return true;
    } catch (...) {
        return false;
    }
}

bool TfrmMain::reconcileCar(const _tagCarFromDB& car) {
    try {
        // First match in reading order: the KSV cars are read by SEQ, so the lowest SEQ wins.
        for (const _tagCarFromDB& ksv : vecKsvCar) {
            if (sameText(ksv.carType, car.carType) && sameText(ksv.carName, car.carName)) {
                _tagCarToAddDB entry{};
                entry.car = ksv;
                entry.orgSeq = car.seq;
                entry.changeSeq = ksv.seq;
                entry.insertFlag = 0;
                vecCarToAdd.push_back(entry);
                return true;
            }
        }
        // A car to insert carries its group mapping in orgSeq/changeSeq; the car writer takes
        // GROUP_SEQ from changeSeq, so car.groupSeq keeps the DTG value.
        _tagCarToAddDB entry{};
        entry.car = car;
        entry.car.seq = nextCarSeq;
        entry.orgSeq = car.groupSeq;
        entry.changeSeq = findNewGroupSeq(car.groupSeq);
        entry.insertFlag = 1;
        vecCarToAdd.push_back(entry);
        ++nextCarSeq;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace dtg
