/*
 * Builds each log line from a timestamp with milliseconds, the process name, pid and thread id,
 * then hands it to the installed sink or writes it to stderr. One mutex serializes both delivery
 * and sink replacement, so a sink is never swapped during a call.
 */
#include "platform/foundation/Log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/foundation/Date.h"

namespace ns {

namespace {

std::mutex g_mutex;

std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s;
    return s;
}

}  // namespace

void logLine(std::string_view text) {
    const double now = Date::now();
    // Takes the fractional part of `now` times 1000: 12.3456 gives 345. A negative result is
    // clamped to 0 when the line is formatted.
    const int millis = static_cast<int>(std::fmod(now, 1.0) * 1000.0);
    const std::string line = fmt::format("{}.{:03d} {}[{}:{}] {}", Date::format(now, "yyyy-MM-dd HH:mm:ss"),
                                         millis < 0 ? 0 : millis, program_invocation_short_name, getpid(),
                                         static_cast<long>(syscall(SYS_gettid)), text);
    std::lock_guard lock(g_mutex);
    if (sink()) {
        sink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void setLogSink(std::function<void(std::string_view line)> sink_) {
    std::lock_guard lock(g_mutex);
    sink() = std::move(sink_);
}

}  // namespace ns
