// Writes the traditional/simplified character table "ts.tab" from ICU's transliterators: UTF-8 text
// of UTF-16 units taken two at a time, (traditional, simplified), with no separators.
//
// Every Han character of the Basic Multilingual Plane that Traditional-Simplified turns into one
// other character gives a pair. Then, for the simplified characters, the pairs that
// Simplified-Traditional chooses are written again at the end, where they win the reverse lookup
// (the last pair of a character decides), provided they map back to the same simplified character.
//
// Usage: gen_ts_tab OUTPUT
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<icu::Transliterator> open(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return t;
}

bool isHan(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// The single BMP character the transliterator makes of c, or 0.
char16_t convert(icu::Transliterator& t, UChar32 c) {
    icu::UnicodeString s(c);
    t.transliterate(s);
    if (s.length() != 1 || s.charAt(0) == c || U16_IS_SURROGATE(s.charAt(0))) {
        return 0;
    }
    return s.charAt(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    auto t2s = open("Traditional-Simplified");
    auto s2t = open("Simplified-Traditional");
    if (!t2s || !s2t) {
        std::fprintf(stderr, "ICU has no Traditional-Simplified transliterator\n");
        return 1;
    }
    std::vector<char16_t> toSimplified(0x10000, 0);
    std::vector<std::pair<char16_t, char16_t>> pairs;
    for (UChar32 c = 0x2E80; c <= 0xFFFF; ++c) {
        if (U16_IS_SURROGATE(c) || !isHan(c)) {
            continue;
        }
        if (char16_t s = convert(*t2s, c)) {
            toSimplified[c] = s;
            pairs.emplace_back(static_cast<char16_t>(c), s);
        }
    }
    size_t forward = pairs.size();
    for (UChar32 c = 0x2E80; c <= 0xFFFF; ++c) {
        if (U16_IS_SURROGATE(c) || !isHan(c)) {
            continue;
        }
        char16_t t = convert(*s2t, c);
        if (t && toSimplified[t] == c) {
            pairs.emplace_back(t, static_cast<char16_t>(c));
        }
    }

    icu::UnicodeString units;
    for (auto [t, s] : pairs) {
        units.append(t);
        units.append(s);
    }
    std::string utf8;
    units.toUTF8String(utf8);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << utf8;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "ts.tab: %zu pairs (%zu preferred for the reverse direction)\n", pairs.size(),
                 pairs.size() - forward);
    t2s.reset();
    s2t.reset();
    u_cleanup();
    return 0;
}
