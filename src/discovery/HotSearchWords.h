#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The search screen's built-in hot words: 94 entries in their stored order (some words stand there
// more than once), of which the screen shows the first few as chips.
namespace hot_search_words {

const std::vector<std::string>& builtIn();

// A source of 32-bit random numbers (arc4random by default; tests give a seeded one).
using RandomSource = std::function<std::uint32_t()>;
RandomSource systemRandom();

// Forward Fisher–Yates over the whole list: for i from 0 with n words left, the word at i trades
// places with the word at i + (r mod n).
void shuffle(std::vector<std::string>& words, const RandomSource& random);

// How many chips a screen of that height shows: 480 and 568 points 12, 667 and 736 points 14, any
// other height 18 on a pad and 12 on a phone.
int shownCount(double screenHeight, bool pad);

}  // namespace hot_search_words
