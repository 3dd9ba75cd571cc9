#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// Dates are seconds since 1970 (UTC) as double, as -[NSDate timeIntervalSince1970]. Formatting and
// parsing use ICU's SimpleDateFormat with NSDateFormatter's pattern syntax ("yyyyMMddHHmmss",
// "yyyy-MM-dd HH:mm:ss", "MM-dd hh:mm", "YYYY-MM-dd" week-year included) in the local time zone:
// $TZ when set (an Olson name such as "Asia/Shanghai", optionally ":"-prefixed or a zoneinfo path),
// else the system's. Digits are always ASCII.
class Date {
public:
    // The current time on the run loop's clock (a virtual clock sets it in tests).
    static double now();

    static std::string format(double secondsSince1970, std::string_view pattern);
    // Reads `text` entirely with `pattern` (strictly, as a non-lenient NSDateFormatter does).
    static std::optional<double> parse(std::string_view text, std::string_view pattern);
    // Whether both times fall on the same calendar day in the local time zone.
    static bool isSameDay(double a, double b);
    // The Olson name of the local time zone in use.
    static std::string localTimeZoneName();
};

}  // namespace ns
