/*
 * Hands gmtime_r a zeroed local tm and returns it by value.
 */
#include "platform/os/UtcTime.h"

namespace korvex {

std::tm UtcCalendarTime(std::time_t moment) {
  std::tm utc{};
  gmtime_r(&moment, &utc);
  return utc;
}

}  // namespace korvex
