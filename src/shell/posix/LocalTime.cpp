#include "shell/LocalTime.h"

namespace dtg {

std::tm localTimeOf(std::time_t when) noexcept {
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

long utcOffsetOf(std::time_t when) noexcept {
    return localTimeOf(when).tm_gmtoff;
}

}  // namespace dtg
