#pragma once

#include <cstdint>

// Day and minute comparisons of dates (seconds since 1970) for the earlier reader views.
namespace E_Date {

// Whether the date falls on the current day (local time zone).
bool isToday(double date);
// Whether both dates fall on the same calendar day in the local time zone; the time of day does not
// count.
bool isEqualToDateTime(double date, double other);
// Whole minutes from `other` to `date`, truncated toward zero (negative when `date` is earlier).
std::int64_t minutesAfterDate(double date, double other);
// Whole minutes from `date` to `other`, truncated toward zero.
std::int64_t minutesBeforeDate(double date, double other);

}  // namespace E_Date
