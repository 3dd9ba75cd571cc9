#pragma once

// A deliberately plain cleaner to hold the fast one against, and sample chapters for both the tests
// and the benchmark. Header-only so that bench/bench_clean.cpp can include it too.

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Strings.h"
#include "sources/text/AdvertisingLines.h"

namespace cleaner_reference {

inline const icu::Normalizer2& nfd() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFDInstance(status);
}

inline std::u16string decompose(std::u16string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    nfd().normalize(icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size())), out, status);
    return std::u16string(out.getBuffer(), static_cast<std::size_t>(out.length()));
}

// One row after the other, each a full walk over the text. The text is cut into normalisation
// segments (a character with its combining marks); a row matches where the decompositions of whole
// consecutive segments spell it exactly.
inline std::u16string clean(std::u16string_view text) {
    std::vector<std::size_t> start;
    for (std::size_t i = 0; i < text.size();) {
        UChar32 cp = 0;
        std::size_t next = i;
        U16_NEXT(text.data(), next, text.size(), cp);
        if (i == 0 || nfd().hasBoundaryBefore(cp)) {
            start.push_back(i);
        }
        i = next;
    }
    start.push_back(text.size());
    const std::size_t segments = start.size() - 1;
    std::vector<std::u16string> decomposed(segments);
    std::vector<std::size_t> alive(segments);
    for (std::size_t s = 0; s < segments; ++s) {
        decomposed[s] = decompose(text.substr(start[s], start[s + 1] - start[s]));
        alive[s] = s;
    }
    for (const std::string_view line : AdvertisingLines::rows()) {
        const std::u16string row = decompose(ns::toUtf16(line));
        std::vector<std::size_t> kept;
        kept.reserve(alive.size());
        for (std::size_t i = 0; i < alive.size();) {
            std::size_t matched = 0;
            std::size_t j = i;
            while (j < alive.size() && matched < row.size()) {
                const std::u16string& d = decomposed[alive[j]];
                if (d.size() > row.size() - matched || row.compare(matched, d.size(), d) != 0) {
                    break;
                }
                matched += d.size();
                ++j;
            }
            if (matched == row.size()) {
                i = j;
            } else {
                kept.push_back(alive[i]);
                ++i;
            }
        }
        alive.swap(kept);
    }
    std::u16string out;
    for (const std::size_t s : alive) {
        out.append(text.substr(start[s], start[s + 1] - start[s]));
    }
    return out;
}

// Ordinary chapter prose: common characters, punctuation and paragraph markup.
inline std::u16string prose(std::mt19937& rng, std::size_t units) {
    static const std::u16string kCharacters =
        u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说"
        u"产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点"
        u"从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原"
        u"又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革"
        u"位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强"
        u"放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交"
        u"受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八"
        u"离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布";
    static const std::u16string_view kPunctuation[] = {u"，", u"。", u"！", u"？", u"“", u"”", u"：", u"……"};
    std::u16string out;
    std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
    std::uniform_int_distribution<int> roll(0, 99);
    while (out.size() < units) {
        const int r = roll(rng);
        if (r < 8) {
            out += kPunctuation[static_cast<std::size_t>(r)];
        } else if (r == 8) {
            out += u"<br><br>&nbsp;&nbsp;&nbsp;&nbsp;";
        } else if (r == 9) {
            out += u"@@@";
        } else {
            out += kCharacters[pick(rng)];
        }
    }
    return out;
}

// A chapter made to trip the cleaner: prose mixed with whole rows, rows cut in two around other rows
// (so that deleting the inner row joins the outer one again), stray pieces of rows, paragraph markers
// and combining marks. Unless `decomposedOnly`, also precomposed letters and characters that are only
// canonically equivalent to those of the rows, which make the text one the cleaner must segment.
inline std::u16string trickyChapter(std::uint32_t seed, std::size_t units, bool decomposedOnly = false) {
    std::mt19937 rng(seed);
    const auto rows = AdvertisingLines::rows();
    std::uniform_int_distribution<std::size_t> anyRow(0, rows.size() - 1);
    std::uniform_int_distribution<int> roll(0, 99);
    static const std::vector<std::u16string_view> kDecomposed = {
        u"\u0301", u"\u0308", u"e\u0301", u"@@@", u"@",      u"∷", u"/", u"(",  u")",
        u"《",     u"》",     u"〗",      u" ",   u"\u00A0", u"!", u"|", u"读", u"\U0001F600"};
    static const std::vector<std::u16string_view> kAll = [] {
        std::vector<std::u16string_view> all = kDecomposed;
        all.insert(all.end(), {u"\u0327\u0301", u"\u00E9", u"\u212B", u"가",
                               u"\uF92D",    // 來 as a compatibility ideograph
                               u"\u037E"});  // the Greek question mark, equal to ";"
        return all;
    }();
    const std::vector<std::u16string_view>& kOddities = decomposedOnly ? kDecomposed : kAll;
    std::uniform_int_distribution<std::size_t> anyOddity(0, std::size(kOddities) - 1);
    std::u16string out(decomposedOnly ? u"" : u"\u00E9");  // one precomposed letter at least
    while (out.size() < units) {
        const int r = roll(rng);
        const std::u16string row = ns::toUtf16(rows[anyRow(rng)]);
        if (r < 30) {
            out += prose(rng, 1 + static_cast<std::size_t>(roll(rng)));
        } else if (r < 45) {
            out += row;
        } else if (r < 50 && !decomposedOnly) {
            // A row spelled with characters that only decompose to its own.
            static const std::vector<std::u16string> kSpelledOtherwise = [] {
                std::vector<std::u16string> spelled;
                for (const std::string_view line : AdvertisingLines::rows()) {
                    std::u16string text = ns::toUtf16(line);
                    bool changed = false;
                    for (char16_t& c : text) {
                        if (c == u';' || c == u'來') {
                            c = c == u';' ? u'\u037E' : u'\uF92D';
                            changed = true;
                        }
                    }
                    if (changed) {
                        spelled.push_back(text);
                    }
                }
                return spelled;
            }();
            out += kSpelledOtherwise[rng() % kSpelledOtherwise.size()];
        } else if (r < 65) {
            std::uniform_int_distribution<std::size_t> cut(1, row.size() > 1 ? row.size() - 1 : 1);
            const std::size_t at = cut(rng);
            out += row.substr(0, at);
            out += ns::toUtf16(rows[anyRow(rng)]);
            out += row.substr(at);
        } else if (r < 80) {
            std::uniform_int_distribution<std::size_t> from(0, row.size() - 1);
            const std::size_t a = from(rng);
            out += row.substr(a, 1 + static_cast<std::size_t>(roll(rng)) % 4);
        } else {
            out += kOddities[anyOddity(rng)];
        }
    }
    return out;
}

// What a site's chapter looks like to the reader: prose in HTML with a few advertising lines.
inline std::u16string realisticChapter(std::uint32_t seed, std::size_t units) {
    std::mt19937 rng(seed);
    const auto rows = AdvertisingLines::rows();
    std::uniform_int_distribution<std::size_t> anyRow(0, rows.size() - 1);
    std::u16string out = u"<div id=\"content\">";
    out += ns::toUtf16(rows[anyRow(rng)]);
    while (out.size() < units) {
        out += u"@@@&nbsp;&nbsp;&nbsp;&nbsp;";
        out += prose(rng, 300);
        if (rng() % 8 == 0) {
            out += ns::toUtf16(rows[anyRow(rng)]);
        }
    }
    out.resize(units);
    out += u"</div>";
    return out;
}

}  // namespace cleaner_reference
