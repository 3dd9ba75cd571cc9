// The search screen's hot words: the built-in list shuffled with random numbers taken from the
// input, and the number of chips a screen of any height shows. (The keyword service's answer is
// dropped unread, so nothing from outside reaches them.)
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "discovery/HotSearchWords.h"

MOYE_FUZZ_TARGET(hot_words) {
    std::size_t at = 0;
    const hot_search_words::RandomSource random = [&]() -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && size > 0; ++i, ++at) {
            value = value << 8 | data[at % size];
        }
        return value;
    };
    std::vector<std::string> words = hot_search_words::builtIn();
    hot_search_words::shuffle(words, random);
    std::vector<std::string> sorted = words;
    std::vector<std::string> stored = hot_search_words::builtIn();
    std::sort(sorted.begin(), sorted.end());
    std::sort(stored.begin(), stored.end());
    FUZZ_CHECK(sorted == stored);

    for (std::size_t i = 0; i + sizeof(double) <= size; i += sizeof(double)) {
        double height = 0;
        std::memcpy(&height, data + i, sizeof height);
        for (const bool pad : {false, true}) {
            const int shown = hot_search_words::shownCount(height, pad);
            FUZZ_CHECK(shown == 12 || shown == 14 || shown == 18);
            FUZZ_CHECK(static_cast<std::size_t>(shown) <= words.size());
        }
    }
    return 0;
}
