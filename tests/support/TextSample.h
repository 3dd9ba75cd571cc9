/*
 * Produces the same Chinese-style text for the same seed. Random supplies the numbers,
 * commonCharacters decodes the character set once through ICU, and Generator builds words,
 * clauses, sentences, paragraphs and chapters, drawing characters by Zipf weight. Every choice
 * comes from the Generator's single Random, so each call advances it and the output depends on the
 * order of calls.
 */
#pragma once

// Deterministic Chinese novel text for the text engine's tests and benchmarks: common characters
// with Zipf weights (the GB2312 level-1 set), clauses joined by ，、；：, sentence ends 。！？……——,
// dialogue in “…” and ‘…’, 《书名》, （注）, Latin words, numbers, a few supplementary-plane
// ideographs, paragraphs indented with "　　" and ended by "\n".
#include <unicode/ucnv.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace textsample {

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next() {
        // The state only grows by a fixed constant before two xor-shift-multiply rounds, so a seed
        // always yields the same sequence.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
    // Keeps the top 53 bits of next() and scales them, so the result lies in [0, 1) and chance(p)
    // is true with probability p.
    double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t m_state;
};

// The 3,755 characters of GB2312 level 1, in code order.
inline const std::u16string& commonCharacters() {
    static const std::u16string chars = [] {
        std::string bytes;
        // Rows 0xB0 to 0xD7 times columns 0xA1 to 0xFE give 40 × 94 = 3,760 pairs. The last row
        // stops after 0xF9, which drops 5 and leaves 3,755 characters.
        for (int row = 0xB0; row <= 0xD7; ++row) {
            for (int col = 0xA1; col <= 0xFE; ++col) {
                if (row == 0xD7 && col > 0xF9) {
                    break;
                }
                bytes += static_cast<char>(row);
                bytes += static_cast<char>(col);
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter* conv = ucnv_open("GB2312", &status);
        // Each two-byte pair decodes to one UTF-16 unit, so the buffer is twice the size needed.
        // After a failed conversion the string ends up empty.
        std::u16string out(bytes.size(), u'\0');
        int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
        ucnv_close(conv);
        out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
        return out;
    }();
    return chars;
}

class Generator {
public:
    explicit Generator(uint64_t seed, bool rareIdeographs = true) : m_rng(seed), m_rare(rareIdeographs) {
        const auto& chars = commonCharacters();
        // Zipf weights over a shuffled order, so frequent characters spread over the whole set.
        m_order.assign(chars.begin(), chars.end());
        for (size_t i = m_order.size(); i > 1; --i) {
            std::swap(m_order[i - 1], m_order[m_rng.below(i)]);
        }
        double sum = 0;
        for (size_t i = 0; i < m_order.size(); ++i) {
            // Rank i+1 gets weight 1/(i+1)^0.9, so the first two shuffled characters weigh 1 and
            // about 0.536. m_cumulative holds the running sums.
            sum += 1.0 / std::pow(static_cast<double>(i + 1), 0.9);
            m_cumulative.push_back(sum);
        }
    }

    char16_t character() {
        double r = m_rng.unit() * m_cumulative.back();
        size_t lo = 0, hi = m_cumulative.size() - 1;
        // Binary search for the first running sum not below r. With sums 1 and 1.536, r = 1.2
        // picks index 1.
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (m_cumulative[mid] < r) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return m_order[lo];
    }

    std::u16string word(size_t min, size_t max) {
        std::u16string w;
        // The length is uniform over min..max inclusive, e.g. word(3, 12) gives 3 to 12
        // characters.
        size_t n = min + m_rng.below(max - min + 1);
        for (size_t i = 0; i < n; ++i) {
            w += character();
        }
        return w;
    }

    std::u16string clause() {
        std::u16string c = word(3, 12);
        // Cases 0 to 9 each have a 1 in 40 chance, and the other 30 values leave the clause plain.
        // With rareIdeographs off, case 8 skips its chance() draw, so the two settings give
        // different text from that clause on.
        switch (m_rng.below(40)) {
            case 0:
                c += u"iPhone";
                break;
            case 1:
                c.insert(m_rng.below(c.size() + 1), u"KTV");
                break;
            case 2:
                c += u"NPC" + word(1, 3);
                break;
            case 3:
                c.insert(0, u"GPS");
                break;
            case 4:
                c += u"2023年";
                break;
            case 5:
                c += u"99.9%";
                break;
            case 6:
                c += u"《" + word(2, 6) + u"》";
                break;
            case 7:
                c += u"（" + word(2, 8) + u"）";
                break;
            case 8:
                if (m_rare) {
                    c.insert(m_rng.below(c.size() + 1), m_rng.chance(0.5) ? u"𠮷" : u"𡈼");
                }
                break;
            case 9:
                c += u" App ";
                c += word(1, 4);
                break;
            default:
                break;
        }
        return c;
    }

    std::u16string sentence() {
        std::u16string s;
        size_t clauses = 1 + m_rng.below(4);
        static const char16_t joins[] = {u'，', u'，', u'，', u'、', u'；', u'：'};
        for (size_t i = 0; i < clauses; ++i) {
            if (i) {
                // Three of the six joins are commas, so half of all joins are ，.
                s += joins[m_rng.below(6)];
            }
            s += clause();
        }
        static const char16_t* ends[] = {u"。", u"。", u"。", u"！", u"？", u"……", u"——"};
        s += ends[m_rng.below(7)];
        return s;
    }

    std::u16string paragraph() {
        std::u16string p = u"　　";
        // Three paragraphs in ten are a speaker's quoted speech of 1 to 3 sentences. The rest are
        // 1 to 7 plain sentences.
        if (m_rng.chance(0.3)) {
            p += word(1, 3) + u"说：“";
            size_t n = 1 + m_rng.below(3);
            for (size_t i = 0; i < n; ++i) {
                p += sentence();
            }
            if (m_rng.chance(0.2)) {
                p += u"‘" + word(2, 5) + u"’";
            }
            p += u"”";
            if (m_rng.chance(0.5)) {
                p += word(2, 6) + u"。";
            }
        } else {
            size_t n = 1 + m_rng.below(7);
            for (size_t i = 0; i < n; ++i) {
                p += sentence();
            }
        }
        return p + u"\n";
    }

    // Paragraphs until at least `units` UTF-16 units, then cut to exactly `units` (never inside a
    // surrogate pair: one unit short instead).
    std::u16string text(size_t units) {
        std::u16string t;
        while (t.size() < units) {
            t += paragraph();
        }
        t.resize(units);
        // A cut right after a high surrogate would leave half a pair, so that unit is dropped too
        // and the text is one unit short.
        if (!t.empty() && t.back() >= 0xD800 && t.back() <= 0xDBFF) {
            t.pop_back();
        }
        return t;
    }

    // Chapters of 2,500 to 4,500 units, each opened by a "第N章　标题" line.
    std::vector<std::u16string> book(size_t units) {
        std::vector<std::u16string> chapters;
        size_t total = 0;
        for (size_t n = 1; total < units; ++n) {
            std::u16string c = u"第" + toDigits(n) + u"章　" + word(2, 6) + u"\n";
            // Whole paragraphs are appended until the chapter reaches this length, so a chapter
            // can run past it. The outer loop stops once the total reaches units, which gives no
            // chapters for 0.
            size_t length = 2500 + m_rng.below(2001);
            while (c.size() < length) {
                c += paragraph();
            }
            total += c.size();
            chapters.push_back(std::move(c));
        }
        return chapters;
    }

    Random& random() { return m_rng; }

private:
    static std::u16string toDigits(size_t n) {
        std::u16string s;
        for (char ch : std::to_string(n)) {
            s += static_cast<char16_t>(ch);
        }
        return s;
    }

    Random m_rng;
    bool m_rare;
    std::u16string m_order;
    std::vector<double> m_cumulative;
};

}  // namespace textsample
