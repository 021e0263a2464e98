// The local time of the system's time zone, on the platform's thread-safe calls.
#pragma once

#include <ctime>

namespace dtg {

// The local time of `when`. Never throws.
std::tm localTimeOf(std::time_t when) noexcept;

// How far that local time is ahead of UTC, in seconds (negative west of Greenwich). Never throws.
long utcOffsetOf(std::time_t when) noexcept;

}  // namespace dtg
