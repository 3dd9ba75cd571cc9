/*
 * Day tests go through the platform date helpers; minute differences are computed from the
 * seconds.
 */
#include "reader/E_Date.h"

#include "platform/foundation/Date.h"

namespace E_Date {

bool isToday(double date) {
    return isEqualToDateTime(date, ns::Date::now());
}

bool isEqualToDateTime(double date, double other) {
    return ns::Date::isSameDay(date, other);
}

std::int64_t minutesAfterDate(double date, double other) {
    // For example, dates 150 s apart give 2, and −90 s gives −1.
    return static_cast<std::int64_t>((date - other) / 60.0);
}

std::int64_t minutesBeforeDate(double date, double other) {
    return static_cast<std::int64_t>((other - date) / 60.0);
}

}  // namespace E_Date
