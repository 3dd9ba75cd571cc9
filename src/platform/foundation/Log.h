#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>

namespace ns {

// NSLog: writes one line to stderr, prefixed with the local time, the process name and the
// process and thread ids: "2016-03-21 16:00:00.000 moye[4242:4243] text". Safe from any thread;
// lines never interleave. The text is formatted with fmt's "{}" syntax; outside text goes in as
// an argument, never as the format.
void logLine(std::string_view text);

template <class... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
    logLine(fmt::format(format, std::forward<Args>(args)...));
}

// Where log lines go instead of stderr (tests capture them); an empty function restores stderr.
// The sink gets the whole line without its newline.
void setLogSink(std::function<void(std::string_view line)> sink);

}  // namespace ns
