#pragma once

#include "platform/foundation/Format.h"

#include <cstdint>
#include <string>

// The process-wide debug level; DebugLog prints only from 40 on. It starts at 0 and the program never
// raises it, so tracing stays silent unless a developer does.
std::int32_t debugLevel();
void setDebugLevel(std::int32_t level);

namespace debug_log {
// Writes one traced line (already prefixed) to the system log.
void writeLine(const std::string& line);
}  // namespace debug_log

// Conditional tracing: the format (a literal, checked against its arguments) and its values, printed
// with the prefix "CorvantheDebug:" when the debug level is at least 40. Values are always copied as
// text, never read as a format.
template <typename... Args>
void DebugLog(ns::FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
    if (debugLevel() < 40) {
        return;
    }
    debug_log::writeLine("CorvantheDebug:" + ns::format<Args...>(format, args...));
}
