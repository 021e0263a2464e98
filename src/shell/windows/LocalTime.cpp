#include "shell/LocalTime.h"

#include <time.h>

namespace dtg {

std::tm localTimeOf(std::time_t when) noexcept {
    std::tm local{};
    ::localtime_s(&local, &when);
    return local;
}

long utcOffsetOf(std::time_t when) noexcept {
    // The local fields read as if they were UTC, less the moment itself.
    std::tm local = localTimeOf(when);
    const std::time_t asUtc = ::_mkgmtime(&local);
    return asUtc == static_cast<std::time_t>(-1) ? 0 : static_cast<long>(asUtc - when);
}

}  // namespace dtg
