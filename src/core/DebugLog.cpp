/*
 * Holds the process-wide debug level in a relaxed atomic that any thread may read or set, and
 * hands traced lines to the system log.
 */
#include "core/DebugLog.h"

#include "platform/foundation/Log.h"

#include <atomic>

namespace {
std::atomic<std::int32_t> g_debugLevel{0};
}

std::int32_t debugLevel() {
    return g_debugLevel.load(std::memory_order_relaxed);
}

void setDebugLevel(std::int32_t level) {
    g_debugLevel.store(level, std::memory_order_relaxed);
}

namespace debug_log {
void writeLine(const std::string& line) {
    ns::logLine(line);
}
}  // namespace debug_log
