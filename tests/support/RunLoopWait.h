#pragma once

#include <chrono>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

// Turns the main run loop until `done`, for at most `seconds` of real time. It also looks between
// turns, since some conditions (what a server received, a file an engine wrote) change on other
// threads without posting anything to the main queue. The default limit is generous: it only ends
// a wait for something that is not coming, and a busy machine under the sanitizers is slow.
inline bool runUntil(const std::function<bool()>& done, double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ns::RunLoop::main().runUntil(done, 0.01);
    }
    return true;
}

}  // namespace testsupport
