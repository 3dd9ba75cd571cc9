#pragma once

#include <cstdint>
#include <cstdlib>

namespace ns {

// A uniformly distributed 32-bit random number, as arc4random() (glibc's, seeded by the kernel;
// safe from any thread).
inline std::uint32_t random32() {
    return ::arc4random();
}

// A random number in [0, upperBound) without modulo bias, as arc4random_uniform(); 0 when
// upperBound is below 2.
inline std::uint32_t randomUniform(std::uint32_t upperBound) {
    return upperBound < 2 ? 0 : ::arc4random_uniform(upperBound);
}

}  // namespace ns
