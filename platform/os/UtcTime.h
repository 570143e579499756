// A moment's calendar time in UTC, made without the shared buffer of std::gmtime, so any thread
// may ask (gmtime_r on POSIX, gmtime_s on Windows).
#pragma once

#include <ctime>

namespace korvex {

std::tm UtcCalendarTime(std::time_t moment);

}  // namespace korvex
