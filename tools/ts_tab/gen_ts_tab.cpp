// Writes the traditional/simplified character table "ts.tab" (the format is described in
// src/core/OBCConvertor.h) from OpenCC's character dictionaries, as text dumps made by opencc_dict
// (make_ts_tab.sh beside this file makes them and runs this program):
//
//   simplified to traditional: a character's first, commonest form in STCharacters, then the
//     Taiwan form of that (TWVariants): 为 → 爲 → 為, 着 → 著, 里 → 裏 → 裡;
//   traditional to simplified: a character's first form in TSCharacters. Traditional variants that
//     OpenCC's table leaves out (砲, 瞇, 姪, …) keep what ICU's Traditional-Simplified
//     transliteration, which the table was made from before, does with them, unless OpenCC knows
//     the character as a simplified one;
//   CHOICES (choices.txt) overrides both for the characters whose commonest form depends on the
//     word, each with its reason.
//
// The converter reads the pairs in order and the last pair naming a character decides, separately
// for the traditional and the simplified member. A pair sets both directions at once, so the pairs
// are ordered such that each character's own pair comes after every other pair that names it in
// the same place; the result is read back the way the converter reads it and checked.
//
// Usage: gen_ts_tab OPENCC_TEXT_DIR CHOICES OUTPUT
#include <unicode/translit.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kUnits = 0x10000;
using Map = std::array<char16_t, kUnits>;
// A dictionary's forms of each character, in its order; 0 stands for a form that is not one unit
// of the Basic Multilingual Plane (the table cannot hold it).
using Dict = std::map<char16_t, std::vector<char16_t>>;
using Pair = std::pair<char16_t, char16_t>;  // (traditional, simplified)

bool isSurrogate(UChar32 c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The one BMP unit that `text` is, or 0.
char16_t unitOf(const icu::UnicodeString& text) {
    if (text.length() != 1 || isSurrogate(text.charAt(0))) {
        return 0;
    }
    return text.charAt(0);
}

std::string utf8(char16_t unit) {
    std::string out;
    icu::UnicodeString(static_cast<UChar>(unit)).toUTF8String(out);
    return out;
}

std::string utf8(Pair p) {
    return utf8(p.first) + utf8(p.second);
}

// Lines "KEY<TAB>FORM FORM …", as opencc_dict writes a dictionary as text.
bool readDict(const std::string& path, Dict& dict) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(line);
        int tab = text.indexOf(u'\t');
        if (tab < 0) {
            continue;
        }
        char16_t key = unitOf(text.tempSubString(0, tab));
        if (key == 0) {
            continue;
        }
        std::vector<char16_t> forms;
        int start = tab + 1;
        while (start <= text.length()) {
            int space = text.indexOf(u' ', start);
            int end = space < 0 ? text.length() : space;
            forms.push_back(unitOf(text.tempSubString(start, end - start)));
            start = end + 1;
        }
        dict[key] = std::move(forms);
    }
    return true;
}

char16_t first(const Dict& dict, char16_t c) {
    auto it = dict.find(c);
    return it == dict.end() || it->second.empty() ? 0 : it->second.front();
}

bool isHan(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// Traditional characters that OpenCC's TSCharacters lacks, with the one character ICU's
// Traditional-Simplified transliteration makes of each.
bool icuVariants(const Dict& ts, Dict& out) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t2s(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Traditional-Simplified"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t2s) {
        std::fprintf(stderr, "ICU has no Traditional-Simplified transliterator\n");
        return false;
    }
    for (UChar32 c = 0x2E80; c < static_cast<UChar32>(kUnits); ++c) {
        if (isSurrogate(c) || !isHan(c) || ts.count(static_cast<char16_t>(c))) {
            continue;
        }
        icu::UnicodeString s(c);
        t2s->transliterate(s);
        char16_t simplified = unitOf(s);
        if (simplified != 0 && simplified != c) {
            out[static_cast<char16_t>(c)] = {simplified};
        }
    }
    return true;
}

struct Choice {
    bool toTraditional = false;
    char16_t character = 0;
    char16_t form = 0;
    int line = 0;
};

// Lines "s2t CHARACTER FORM REASON…" or "t2s CHARACTER FORM REASON…"; "#" starts a comment line.
bool readChoices(const std::string& path, std::vector<Choice>& choices) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string direction, character, form, reason;
        words >> direction >> character >> form;
        std::getline(words >> std::ws, reason);
        Choice c;
        c.toTraditional = direction == "s2t";
        c.character = unitOf(icu::UnicodeString::fromUTF8(character));
        c.form = unitOf(icu::UnicodeString::fromUTF8(form));
        c.line = number;
        if ((direction != "s2t" && direction != "t2s") || c.character == 0 || c.form == 0 || reason.empty()) {
            std::fprintf(stderr, "%s:%d: expected \"s2t|t2s CHARACTER FORM REASON\"\n", path.c_str(), number);
            return false;
        }
        choices.push_back(c);
    }
    return true;
}

bool contains(const Dict& dict, char16_t key, char16_t form) {
    auto it = dict.find(key);
    return it != dict.end() && std::find(it->second.begin(), it->second.end(), form) != it->second.end();
}

// Orders `pairs` so that, for every character, the pair that `st`/`ts` want for it is the last one
// naming it as the simplified/traditional member. False when the wishes go round in a circle.
bool order(const std::vector<Pair>& pairs, const Map& st, const Map& ts, std::vector<Pair>& out) {
    std::map<Pair, std::size_t> index;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        index[pairs[i]] = i;
    }
    std::vector<std::vector<std::size_t>> after(pairs.size());
    std::vector<int> before(pairs.size(), 0);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [t, s] = pairs[i];
        for (const Pair& own : {Pair{st[s], s}, Pair{t, ts[t]}}) {
            if (own != pairs[i]) {
                std::size_t j = index.at(own);
                after[i].push_back(j);
                ++before[j];
            }
        }
    }
    // Smallest index first, so that the output depends on nothing but the input.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (before[i] == 0) {
            ready.push(i);
        }
    }
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        out.push_back(pairs[i]);
        for (std::size_t j : after[i]) {
            if (--before[j] == 0) {
                ready.push(j);
            }
        }
    }
    if (out.size() == pairs.size()) {
        return true;
    }
    std::fprintf(stderr, "no order satisfies these pairs:");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (before[i] > 0) {
            std::fprintf(stderr, " %s", utf8(pairs[i]).c_str());
        }
    }
    std::fprintf(stderr, "\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OPENCC_TEXT_DIR CHOICES OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    Dict stChars, tsChars, twVariants, variants;
    std::vector<Choice> choices;
    if (!readDict(dir + "/STCharacters.txt", stChars) || !readDict(dir + "/TSCharacters.txt", tsChars) ||
        !readDict(dir + "/TWVariants.txt", twVariants) || !icuVariants(tsChars, variants) ||
        !readChoices(argv[2], choices)) {
        return 1;
    }
    auto taiwan = [&](char16_t c) {
        char16_t tw = first(twVariants, c);
        return tw != 0 ? tw : c;
    };

    Map st, ts;
    for (std::size_t c = 0; c < kUnits; ++c) {
        st[c] = ts[c] = static_cast<char16_t>(c);
    }
    // Simplified to traditional; a character with no entry of its own may still have a Taiwan form
    // (污 → 汙).
    for (const auto& [simplified, forms] : twVariants) {
        st[simplified] = taiwan(simplified);
    }
    for (const auto& [simplified, forms] : stChars) {
        if (char16_t f = forms.front()) {
            st[simplified] = taiwan(f);
        }
    }
    // Traditional to simplified.
    std::set<char16_t> simplifiedOfOpenCC;
    for (const auto& [traditional, forms] : tsChars) {
        simplifiedOfOpenCC.insert(forms.begin(), forms.end());
    }
    for (const auto& [simplified, forms] : stChars) {
        simplifiedOfOpenCC.insert(simplified);
    }
    for (const auto& [traditional, forms] : variants) {
        if (!simplifiedOfOpenCC.count(traditional)) {
            ts[traditional] = forms.front();
        }
    }
    for (const auto& [traditional, forms] : tsChars) {
        if (char16_t f = forms.front()) {
            ts[traditional] = f;
        }
    }

    int changed = 0;
    std::set<std::pair<bool, char16_t>> chosen;
    for (const Choice& c : choices) {
        if (!chosen.insert({c.toTraditional, c.character}).second) {
            std::fprintf(stderr, "%s:%d: %s is chosen twice\n", argv[2], c.line, utf8(c.character).c_str());
            return 1;
        }
        // A choice picks one of the forms the dictionaries give, never a character of its own.
        bool known = c.form == c.character;
        if (c.toTraditional) {
            auto it = stChars.find(c.character);
            if (it != stChars.end()) {
                for (char16_t f : it->second) {
                    known = known || (f != 0 && (c.form == f || c.form == taiwan(f)));
                }
            }
            known = known || c.form == taiwan(c.character);
        } else {
            known =
                known || contains(tsChars, c.character, c.form) || contains(variants, c.character, c.form);
        }
        if (!known) {
            std::fprintf(stderr, "%s:%d: %s is no form of %s\n", argv[2], c.line, utf8(c.form).c_str(),
                         utf8(c.character).c_str());
            return 1;
        }
        Map& map = c.toTraditional ? st : ts;
        changed += map[c.character] != c.form;
        map[c.character] = c.form;
    }

    // Every mapping that is not the identity is a pair; a character named by a pair that is not
    // its own needs its own pair as well, even when that maps it to itself (扇 after 搧 → 扇).
    std::set<Pair> wanted;
    for (std::size_t c = 0; c < kUnits; ++c) {
        if (st[c] != c) {
            wanted.insert({st[c], static_cast<char16_t>(c)});
        }
        if (ts[c] != c) {
            wanted.insert({static_cast<char16_t>(c), ts[c]});
        }
    }
    for (bool grown = true; grown;) {
        grown = false;
        for (Pair p : std::vector<Pair>(wanted.begin(), wanted.end())) {
            grown |= wanted.insert({st[p.second], p.second}).second;
            grown |= wanted.insert({p.first, ts[p.first]}).second;
        }
    }
    std::vector<Pair> pairs;
    if (!order(std::vector<Pair>(wanted.begin(), wanted.end()), st, ts, pairs)) {
        return 1;
    }

    // Read back as the converter reads the table.
    Map readTs, readSt;
    for (std::size_t c = 0; c < kUnits; ++c) {
        readSt[c] = readTs[c] = static_cast<char16_t>(c);
    }
    icu::UnicodeString units;
    for (auto [t, s] : pairs) {
        readTs[t] = s;
        readSt[s] = t;
        units.append(static_cast<UChar>(t));
        units.append(static_cast<UChar>(s));
    }
    if (readTs != ts || readSt != st) {
        std::fprintf(stderr, "the ordered table does not read back as intended\n");
        return 1;
    }

    std::string bytes;
    units.toUTF8String(bytes);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    std::fprintf(stderr, "ts.tab: %zu pairs; %zu choices, %d of them differing from the dictionaries\n",
                 pairs.size(), choices.size(), changed);
    u_cleanup();
    return 0;
}
