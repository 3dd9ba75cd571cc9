#pragma once

// One fuzz target: MOYE_FUZZ_TARGET(name) { ... use data, size ...; return 0; }
//
// Built with libFuzzer (MOYE_FUZZ) the body is LLVMFuzzerTestOneInput of the target's own program.
// Otherwise the targets are registered by name in one replay program (ReplayMain.cpp) that runs
// every file of the given corpus folders once, which is what the test run does with the seed
// corpora and the inputs that once crashed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

using TargetFunction = int (*)(const std::uint8_t* data, std::size_t size);

struct Registration {
    Registration(const char* name, TargetFunction function);
};

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property the reader promises: a violation ends the run like a crash, so the fuzzer keeps the
// input.
[[noreturn]] inline void violated(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, condition);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                 \
    do {                                                      \
        if (!(condition)) {                                   \
            ::fuzz::violated(#condition, __FILE__, __LINE__); \
        }                                                     \
    } while (false)

#ifdef MOYE_LIBFUZZER
#define MOYE_FUZZ_TARGET(name)                                                          \
    static int fuzzTarget_##name(const std::uint8_t* data, std::size_t size);           \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return fuzzTarget_##name(data, size);                                           \
    }                                                                                   \
    static int fuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#else
#define MOYE_FUZZ_TARGET(name)                                                           \
    static int fuzzTarget_##name(const std::uint8_t* data, std::size_t size);            \
    static const ::fuzz::Registration fuzzRegistration_##name(#name, fuzzTarget_##name); \
    static int fuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#endif
