/*
 * Turns HTML into plain text in two in-place passes over a UTF-16 copy: stripTags drops tags and
 * comments and collapses white-space runs, then decodeReferences replaces character references,
 * each shrinking the buffer at the end. The order matters: references are decoded only after the
 * tags are gone, so a decoded "&lt;" is never read as the start of a tag. Named references are
 * found by binary search in a sorted table, and numeric ones are read by readNumber. The UTF-8
 * overload wraps the same passes in conversions to and from UTF-16.
 */
#include "sources/text/HtmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/foundation/Strings.h"

namespace {

// One row of the named-reference table; every decoded character fits in a single UTF-16 unit.
struct Entity {
    const char* name;  // without "&" and ";"
    char16_t value;
};

// The character entity references of HTML 4.01 and "apos", sorted by name (case-sensitive).
constexpr Entity kEntities[] = {
    {"AElig", 198},    {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},
    {"Aring", 197},    {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},
    {"Chi", 935},      {"Dagger", 8225}, {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},
    {"Ecirc", 202},    {"Egrave", 200},  {"Epsilon", 917}, {"Eta", 919},     {"Euml", 203},
    {"Gamma", 915},    {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},  {"Iota", 921},
    {"Iuml", 207},     {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
    {"Nu", 925},       {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},
    {"Omega", 937},    {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},
    {"Phi", 934},      {"Pi", 928},      {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},
    {"Scaron", 352},   {"Sigma", 931},   {"THORN", 222},   {"Tau", 932},     {"Theta", 920},
    {"Uacute", 218},   {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933}, {"Uuml", 220},
    {"Xi", 926},       {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
    {"acirc", 226},    {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501},
    {"alpha", 945},    {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"apos", 39},
    {"aring", 229},    {"asymp", 8776},  {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},
    {"beta", 946},     {"brvbar", 166},  {"bull", 8226},   {"cap", 8745},    {"ccedil", 231},
    {"cedil", 184},    {"cent", 162},    {"chi", 967},     {"circ", 710},    {"clubs", 9827},
    {"cong", 8773},    {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},
    {"dArr", 8659},    {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},
    {"diams", 9830},   {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},
    {"empty", 8709},   {"emsp", 8195},   {"ensp", 8194},   {"epsilon", 949}, {"equiv", 8801},
    {"eta", 951},      {"eth", 240},     {"euml", 235},    {"euro", 8364},   {"exist", 8707},
    {"fnof", 402},     {"forall", 8704}, {"frac12", 189},  {"frac14", 188},  {"frac34", 190},
    {"frasl", 8260},   {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},
    {"harr", 8596},    {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},
    {"iexcl", 161},    {"igrave", 236},  {"image", 8465},  {"infin", 8734},  {"int", 8747},
    {"iota", 953},     {"iquest", 191},  {"isin", 8712},   {"iuml", 239},    {"kappa", 954},
    {"lArr", 8656},    {"lambda", 955},  {"lang", 9001},   {"laquo", 171},   {"larr", 8592},
    {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727},
    {"loz", 9674},     {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
    {"macr", 175},     {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},
    {"mu", 956},       {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},
    {"ni", 8715},      {"not", 172},     {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},
    {"nu", 957},       {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},
    {"oline", 8254},   {"omega", 969},   {"omicron", 959}, {"oplus", 8853},  {"or", 8744},
    {"ordf", 170},     {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},
    {"ouml", 246},     {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},
    {"phi", 966},      {"pi", 960},      {"piv", 982},     {"plusmn", 177},  {"pound", 163},
    {"prime", 8242},   {"prod", 8719},   {"prop", 8733},   {"psi", 968},     {"quot", 34},
    {"rArr", 8658},    {"radic", 8730},  {"rang", 9002},   {"raquo", 187},   {"rarr", 8594},
    {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971},
    {"rho", 961},      {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
    {"scaron", 353},   {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},
    {"sigmaf", 962},   {"sim", 8764},    {"spades", 9824}, {"sub", 8834},    {"sube", 8838},
    {"sum", 8721},     {"sup", 8835},    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},
    {"supe", 8839},    {"szlig", 223},   {"tau", 964},     {"there4", 8756}, {"theta", 952},
    {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},
    {"trade", 8482},   {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},
    {"ugrave", 249},   {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},
    {"weierp", 8472},  {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},
    {"zeta", 950},     {"zwj", 8205},    {"zwnj", 8204},
};
// Adding or removing a row means changing this count, and every row must keep the table in byte
// order, since lookUpEntity searches it with lower_bound.
static_assert(std::size(kEntities) == 253);

// No-break space is not in this set, so U+00A0, including one decoded later from "&nbsp;", is
// never collapsed.
bool isWhiteSpace(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// A run of ordinary text ends at either of these, and is copied out unchanged.
bool isStop(char16_t c) {
    return c == u'<' || isWhiteSpace(c);
}

// Only ASCII letters count, so "</h1>" reads the name "h", which is not inline and so leaves a
// space.
bool isTagNameLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Closing one of these leaves no space behind. `name` is compared without regard to ASCII case.
bool isInlineName(std::u16string_view name) {
    static constexpr std::u16string_view kInline[] = {u"a",      u"b",    u"i",    u"q",       u"span", u"em",
                                                      u"strong", u"cite", u"abbr", u"acronym", u"label"};
    // "acronym" is the longest inline name at 7 units, so longer names are rejected before they
    // are lowered into the 7-unit buffer.
    if (name.empty() || name.size() > 7) {
        return false;
    }
    char16_t lower[7];
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // Only ASCII capitals are folded; any other unit is compared as it is.
        lower[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    const std::u16string_view key(lower, name.size());
    return std::find(std::begin(kInline), std::end(kInline), key) != std::end(kInline);
}

// Where the next `what` starts at or after `from`, or the end.
std::size_t findFrom(std::u16string_view text, std::u16string_view what, std::size_t from) {
    const std::size_t at = text.find(what, from);
    return at == std::u16string_view::npos ? text.size() : at;
}

// The tag and white-space pass, in place: the output never runs ahead of the cursor, since every
// space it writes stands for at least one unit consumed.
void stripTags(std::u16string& text) {
    const std::u16string_view in(text);
    char16_t* const out = text.data();
    const std::size_t n = in.size();
    std::size_t written = 0;
    std::size_t cursor = 0;
    while (cursor < n) {
        const std::size_t runStart = cursor;
        while (cursor < n && !isStop(in[cursor])) {
            ++cursor;
        }
        // The output only falls behind the cursor once something has been dropped, and then source
        // and destination may overlap, which is why memmove is used.
        if (written != runStart) {
            std::memmove(out + written, in.data() + runStart, (cursor - runStart) * sizeof(char16_t));
        }
        written += cursor - runStart;
        if (cursor >= n) {
            break;
        }
        if (in[cursor] == u'<') {
            ++cursor;
            // A comment is skipped up to past "-->"; an unclosed "<!--" drops the rest of the
            // input.
            if (in.substr(cursor, 3) == u"!--") {
                cursor += 3;
                const std::size_t close = findFrom(in, u"-->", cursor);
                cursor = close < n ? close + 3 : n;
                continue;
            }
            // Only closing tags can leave a space: "a<p>b" becomes "ab", "a</p>b" becomes "a b",
            // and "a</b>b" stays "ab".
            if (cursor < n && in[cursor] == u'/') {
                ++cursor;
                const std::size_t nameStart = cursor;
                while (cursor < n && isTagNameLetter(in[cursor])) {
                    ++cursor;
                }
                // Tested before the rest of the tag is skipped: a closing tag that ends the input
                // still leaves its space.
                if (!isInlineName(in.substr(nameStart, cursor - nameStart)) && written > 0 && cursor < n) {
                    out[written++] = u' ';
                }
            }
            // An unclosed "<" drops everything after it.
            const std::size_t close = findFrom(in, u">", cursor);
            cursor = close < n ? close + 1 : n;
            continue;
        }
        // A white-space run becomes one space, but only between kept text: none at the start
        // (written is 0) or the end (cursor reaches n). This space is not merged with one a
        // closing tag just wrote, so "a</p> b" keeps two spaces.
        while (cursor < n && isWhiteSpace(in[cursor])) {
            ++cursor;
        }
        if (written > 0 && cursor < n) {
            out[written++] = u' ';
        }
    }
    // written never exceeds the cursor, so this only shrinks the string.
    text.resize(written);
}

// The white space the number reader skips before a number: Unicode space separators, tab and the
// line breaks.
bool isScannerSpace(char16_t c) {
    // Wider than isWhiteSpace: it also includes no-break space and the other Unicode space
    // separators, so "&# 65;" reads as 65.
    return c == u' ' || c == u'\t' || (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Reads all of `span` as a number the way the platform's scanner does (leading white space skipped;
// a decimal number may carry a sign, a hexadecimal one a "0x" prefix). Nothing when the number does
// not fill the span.
std::optional<std::int64_t> readNumber(std::u16string_view span, bool hex) {
    std::size_t i = 0;
    while (i < span.size() && isScannerSpace(span[i])) {
        ++i;
    }
    bool negative = false;
    if (hex) {
        // The prefix is optional; decodeReference has already removed the "x", so "&#x41;" reaches
        // here as "41".
        if (i + 1 < span.size() && span[i] == u'0' && (span[i + 1] == u'x' || span[i + 1] == u'X')) {
            i += 2;
        }
    } else if (i < span.size() && (span[i] == u'+' || span[i] == u'-')) {
        negative = span[i] == u'-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::int64_t value = 0;
    const int base = hex ? 16 : 10;
    for (; i < span.size(); ++i) {
        // Any unit that is not a digit, including a trailing space, makes the whole span fail.
        const int d = hex ? hexDigit(span[i]) : (span[i] >= u'0' && span[i] <= u'9' ? span[i] - u'0' : -1);
        if (d < 0) {
            return std::nullopt;
        }
        // With the clamp, a long run of digits cannot overflow; a clamped value is above 0xFFFE
        // and is rejected later.
        value = std::min<std::int64_t>(value * base + d, INT32_MAX);  // the span is short; clamp anyway
    }
    // An empty number fails: "&#x;" reaches here with an empty span.
    if (i == digitsStart) {
        return std::nullopt;
    }
    // A negative number passes here and is rejected by decodeReference's lower bound of 1.
    return negative ? -value : value;
}

// Matching is exact and case-sensitive, so "&AMP;" is not decoded.
std::optional<char16_t> lookUpEntity(std::u16string_view name) {
    // Orders a row before the key by comparing unit by unit, with a proper prefix counting as
    // smaller; this matches the byte order of the table.
    const auto less = [](const Entity& e, std::u16string_view key) {
        const std::size_t len = std::strlen(e.name);
        for (std::size_t i = 0; i < len && i < key.size(); ++i) {
            if (static_cast<char16_t>(e.name[i]) != key[i]) {
                return static_cast<char16_t>(e.name[i]) < key[i];
            }
        }
        return len < key.size();
    };
    const Entity* it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name, less);
    // lower_bound only finds the first row not less than the name, so length and content are
    // checked again. For "ampx" it lands on "and", whose length differs, so nothing is found.
    if (it == std::end(kEntities) || std::strlen(it->name) != name.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (static_cast<char16_t>(it->name[i]) != name[i]) {
            return std::nullopt;
        }
    }
    return it->value;
}

// The character a candidate "&…;" stands for, if it is a reference this conversion decodes.
std::optional<char16_t> decodeReference(std::u16string_view candidate) {
    // 4 units is the shortest candidate ("&lt;") and 10 the longest ("&thetasym;"); anything
    // outside that range cannot be a reference.
    if (candidate.size() < 4 || candidate.size() > 10) {
        return std::nullopt;
    }
    const std::u16string_view inner = candidate.substr(1, candidate.size() - 2);
    if (inner[0] != u'#') {
        return lookUpEntity(inner);
    }
    // inner has at least two units here because the candidate has at least four.
    const bool hex = inner[1] == u'x' || inner[1] == u'X';
    const auto value = readNumber(inner.substr(hex ? 2 : 1), hex);
    // Zero and values above one UTF-16 unit are refused, since a single unit is all that is
    // written.
    if (!value || *value < 1 || *value > 0xFFFE) {
        return std::nullopt;
    }
    // A surrogate code unit on its own is not a character and cannot be carried into UTF-8.
    if (*value >= 0xD800 && *value <= 0xDFFF) {
        return std::nullopt;
    }
    return static_cast<char16_t>(*value);
}

// Each "&" owns the text up to the next "&"; its candidate runs to the first ";" inside that stretch.
// The stretches do not overlap, so decoding them front to back equals decoding them from the last to
// the first, and nothing decoded is read again. In place: a decoded reference is shorter than its text.
void decodeReferences(std::u16string& text) {
    const std::u16string_view in(text);
    std::size_t amp = in.find(u'&');
    if (amp == std::u16string_view::npos) {
        return;
    }
    char16_t* const out = text.data();
    // The text before the first "&" is already in place.
    std::size_t written = amp;
    while (amp != std::u16string_view::npos) {
        const std::size_t nextAmp = in.find(u'&', amp + 1);
        const std::size_t stretchEnd = nextAmp == std::u16string_view::npos ? in.size() : nextAmp;
        std::size_t copyFrom = amp;
        // The search for ";" stops at 10 units, the longest candidate decodeReference accepts;
        // "&amp;&lt;" yields "&" and then "<".
        const std::size_t semicolon = in.substr(amp, std::min<std::size_t>(stretchEnd - amp, 10)).find(u';');
        if (semicolon != std::u16string_view::npos) {
            // A candidate that fails to decode, such as "&foo;", stays in the text as it is,
            // starting with its "&".
            if (const auto decoded = decodeReference(in.substr(amp, semicolon + 1))) {
                out[written++] = *decoded;
                copyFrom = amp + semicolon + 1;
            }
        }
        // As in stripTags, moving is needed only once the output has fallen behind, and the
        // regions may overlap.
        if (written != copyFrom) {
            std::memmove(out + written, in.data() + copyFrom, (stretchEnd - copyFrom) * sizeof(char16_t));
        }
        written += stretchEnd - copyFrom;
        amp = nextAmp;
    }
    text.resize(written);
}

}  // namespace

std::u16string HtmlText::plainText(std::u16string_view html) {
    std::u16string text(html);
    stripTags(text);
    decodeReferences(text);
    return text;
}

// The result is UTF-8 again, converted from the cleaned UTF-16 units.
std::string HtmlText::plainText(std::string_view html) {
    std::u16string text = ns::toUtf16(html);
    stripTags(text);
    decodeReferences(text);
    return ns::fromUtf16(text);
}
