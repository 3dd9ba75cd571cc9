/*
 * Formats, parses and compares dates in the local time zone through ICU. localZone() keeps one
 * shared zone object for the current $TZ value and builds a new one whenever that value changes.
 * format() and parse() get their SimpleDateFormat from formatter(), a per-thread cache keyed by
 * pattern that also remembers which zone object each formatter was built for. A $TZ change
 * therefore yields a new zone pointer, and the next formatter() call rebuilds that entry. ICU
 * works in milliseconds since 1970, so each method converts to and from seconds at its edges.
 */
#include "platform/foundation/Date.h"

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/foundation/Clock.h"

namespace ns {

namespace {

// The $TZ value the cached zone was made for.
struct ZoneCache {
    std::mutex mutex;
    std::string tzVariable = "\x01";  // never a real value: forces the first lookup
    std::shared_ptr<const icu::TimeZone> zone;
};

std::string currentTzVariable() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

// Strips a leading ':' and everything up to and including "zoneinfo/" (9 characters), so
// ":/usr/share/zoneinfo/Asia/Shanghai" becomes "Asia/Shanghai" before ICU looks the name up.
std::unique_ptr<icu::TimeZone> makeZone(std::string id) {
    if (!id.empty() && id.front() == ':') {
        id.erase(0, 1);
    }
    if (const auto at = id.find("zoneinfo/"); at != std::string::npos) {
        id = id.substr(at + 9);
    }
    if (!id.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        // ICU hands back its unknown zone instead of null for names it does not know, so that case
        // also falls through to host detection.
        if (zone && *zone != icu::TimeZone::getUnknown()) {
            return zone;
        }
    }
    // Unset, or a POSIX rule ICU does not name: ask the system as ICU sees it.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

// The local zone, re-read whenever $TZ changes (tests set it).
std::shared_ptr<const icu::TimeZone> localZone() {
    static ZoneCache cache;
    // $TZ is read before the lock is taken. The cached pointer is shared out, so a caller keeps
    // its zone alive even after a later $TZ change replaces the cache.
    const std::string tz = currentTzVariable();
    std::lock_guard lock(cache.mutex);
    if (!cache.zone || cache.tzVariable != tz) {
        cache.zone = makeZone(tz);
        cache.tzVariable = tz;
    }
    return cache.zone;
}

// Formatters are costly to build and not safe to share between threads: one per thread, pattern
// and zone.
icu::SimpleDateFormat* formatter(std::string_view pattern, const std::shared_ptr<const icu::TimeZone>& zone) {
    struct Entry {
        std::shared_ptr<const icu::TimeZone> zone;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    thread_local std::map<std::string, Entry, std::less<>> cache;
    auto it = cache.find(pattern);
    // Compares pointers, not zone contents: a $TZ change makes localZone() return a new object, so
    // the stale entry is rebuilt and overwritten below.
    if (it != cache.end() && it->second.zone == zone) {
        return it->second.format.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(std::string(pattern)),
                                                          icu::Locale("zh_CN"), status);
    if (U_FAILURE(status)) {
        // A pattern ICU rejects gives nullptr, which format() turns into an empty string and
        // parse() into nullopt.
        return nullptr;
    }
    format->setTimeZone(*zone);
    format->setLenient(false);
    // Bounds the per-thread cache: once it holds more than 64 patterns it is emptied wholesale
    // rather than evicting one entry.
    if (cache.size() > 64) {
        cache.clear();
    }
    auto& entry = cache[std::string(pattern)];
    entry.zone = zone;
    entry.format = std::move(format);
    return entry.format.get();
}

}  // namespace

double Date::now() {
    return Clock::wall();
}

std::string Date::format(double secondsSince1970, std::string_view pattern) {
    // NaN and infinities give an empty string without reaching ICU.
    if (!std::isfinite(secondsSince1970)) {
        return {};
    }
    auto* format = formatter(pattern, localZone());
    if (format == nullptr) {
        return {};
    }
    icu::UnicodeString out;
    format->format(static_cast<UDate>(secondsSince1970 * 1000.0), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<double> Date::parse(std::string_view text, std::string_view pattern) {
    auto* format = formatter(pattern, localZone());
    if (format == nullptr) {
        return std::nullopt;
    }
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    icu::ParsePosition position(0);
    const UDate date = format->parse(input, position);
    // Rejects text with an error index or with characters left over, so "2016-03-21x" fails
    // against "yyyy-MM-dd".
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return date / 1000.0;
}

bool Date::isSameDay(double a, double b) {
    UErrorCode status = U_ZERO_ERROR;
    // A fresh calendar per call, given a clone of the shared zone.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(localZone()->clone(), icu::Locale("zh_CN"), status));
    if (U_FAILURE(status)) {
        return false;
    }
    // Era, year and day of year together name one local day. Both lookups share one status, so a
    // failure in either makes the result false.
    auto day = [&](double t) {
        calendar->setTime(static_cast<UDate>(t * 1000.0), status);
        return std::make_tuple(calendar->get(UCAL_ERA, status), calendar->get(UCAL_YEAR, status),
                               calendar->get(UCAL_DAY_OF_YEAR, status));
    };
    const auto first = day(a);
    const auto second = day(b);
    return U_SUCCESS(status) && first == second;
}

std::string Date::localTimeZoneName() {
    icu::UnicodeString id;
    localZone()->getID(id);
    std::string name;
    id.toUTF8String(name);
    return name;
}

}  // namespace ns
