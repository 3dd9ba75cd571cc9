#pragma once

#include <cstdint>
#include <string>

namespace services {

// A small PNG cover (RGB, 8 bits) in a colour taken from the seed, with a darker band where a
// title would stand, so that every book has a cover that decodes and differs from the others.
std::string coverPng(std::uint64_t seed, int width = 90, int height = 120);

}  // namespace services
