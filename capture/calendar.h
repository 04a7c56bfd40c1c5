#pragma once

// The calendar of frame times: dates of the proleptic Gregorian calendar counted in days from
// 1970-01-01, leap years and the lengths of months, and the local time of a time_t, so that row
// times can be written and read back without any platform extension.

#include <cstdint>
#include <ctime>

namespace veskar {

// Days from 1970-01-01 to a civil date; `month` 1 to 12.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
bool IsLeapYear(std::int64_t year);
// The days of `month` (1 to 12) in `year`.
int DaysInMonth(std::int64_t year, int month);

// The local time of `when` (thread-safe); false when the system cannot convert it.
bool ToLocalTime(std::time_t when, std::tm& local);

}  // namespace veskar
