/*
 * Formats NSString-style format strings, including %@ and positional "N$" arguments, over a span
 * of FormatArg values that each convert to whatever kind a directive asks for. formatWith scans
 * the format once, copying literal text, parsing each directive into a Specifier and passing it
 * with the chosen argument to convert. For numbers, convert rebuilds a printf directive from the
 * parsed fields only and prints one value with snprintf; for objects, strings and characters it
 * produces the text itself. Text widths are counted in UTF-16 units and text precisions in code
 * points. Malformed directives are copied through unchanged, and directives with no matching
 * argument produce nothing.
 */
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/foundation/Strings.h"

namespace ns {

// NaN becomes 0 and reals outside the int64 range saturate, because a plain cast of such a double
// is undefined: 1e30 gives INT64_MAX, and -2.7 truncates to -2.
std::int64_t FormatArg::signedValue() const {
    switch (m_kind) {
        case Kind::Signed:
        case Kind::Bool:
            return m_signed;
        case Kind::Unsigned:
            return static_cast<std::int64_t>(m_unsigned);
        case Kind::Real:
        case Kind::Float:
            if (std::isnan(m_real)) {
                return 0;
            }
            // This literal rounds to 2^63 as a double, so >= catches every value the cast cannot
            // hold.
            if (m_real >= 9223372036854775807.0) {
                return std::numeric_limits<std::int64_t>::max();
            }
            if (m_real <= -9223372036854775808.0) {
                return std::numeric_limits<std::int64_t>::min();
            }
            return static_cast<std::int64_t>(m_real);
        case Kind::String:
            return ns::integerValue(m_string);
        case Kind::Value:
            return m_value->integerValue();
    }
    return 0;
}

// Unsigned values pass through unchanged so that values above INT64_MAX are not folded; every
// other kind goes through signedValue, so -1 becomes 18446744073709551615.
std::uint64_t FormatArg::unsignedValue() const {
    if (m_kind == Kind::Unsigned) {
        return m_unsigned;
    }
    return static_cast<std::uint64_t>(signedValue());
}

// Reals are returned as stored, NaN and infinities included; integers above 2^53 may lose
// precision.
double FormatArg::realValue() const {
    switch (m_kind) {
        case Kind::Real:
        case Kind::Float:
            return m_real;
        case Kind::Signed:
        case Kind::Bool:
            return static_cast<double>(m_signed);
        case Kind::Unsigned:
            return static_cast<double>(m_unsigned);
        case Kind::String:
            return ns::doubleValue(m_string);
        case Kind::Value:
            return m_value->doubleValue();
    }
    return 0;
}

std::string FormatArg::objectDescription() const {
    switch (m_kind) {
        case Kind::String:
            return std::string(m_string);
        case Kind::Signed:
        case Kind::Bool:
            return std::to_string(m_signed);
        case Kind::Unsigned:
            return std::to_string(m_unsigned);
        case Kind::Real:
            return numberDescription(m_real);
        case Kind::Float: {
            // NSNumber describes a float with the precision a float has.
            char buffer[64];
            // Seven significant digits, so a float widened to about 0.100000001 prints as 0.1.
            std::snprintf(buffer, sizeof buffer, "%0.7g", m_real);
            return buffer;
        }
        case Kind::Value:
            return m_value->description();
    }
    return {};
}

namespace {

// One parsed directive; a width or precision of -1 means it was absent.
struct Specifier {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    // Bits of the integer conversion: 8, 16, 32 or 64.
    int bits = 32;
    char conversion = 0;
};

// The printf directive for a number, built only from the parsed flags: never from outside text.
std::string directive(const Specifier& specifier, const char* length, char conversion) {
    // Flags are emitted in a fixed order, whatever order the format wrote them in. Width and
    // precision come from parsed integers, so the string passed to snprintf holds exactly one
    // conversion. For example, flags '-' and '0', width 5, length "ll" and 'd' give "%-05lld".
    std::string d = "%";
    if (specifier.left) {
        d += '-';
    }
    if (specifier.plus) {
        d += '+';
    }
    if (specifier.space) {
        d += ' ';
    }
    if (specifier.alternate) {
        d += '#';
    }
    if (specifier.zero) {
        d += '0';
    }
    if (specifier.width >= 0) {
        d += std::to_string(specifier.width);
    }
    if (specifier.precision >= 0) {
        d += '.';
        d += std::to_string(specifier.precision);
    }
    d += length;
    d += conversion;
    return d;
}

template <typename T>
std::string printNumber(const std::string& directive, T value) {
    // Most numbers fit in 128 bytes. snprintf returns the full length, so a longer result (from a
    // width of 500, say) is printed again into a string of exactly that size plus the terminator,
    // which is then trimmed.
    char small[128];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(n));
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Pads text to the width, counted in UTF-16 units as NSString counts.
std::string pad(std::string text, const Specifier& specifier) {
    if (specifier.width < 0) {
        return text;
    }
    // A character outside the Basic Multilingual Plane, such as an emoji, counts as two toward the
    // width.
    const std::size_t length = utf16Length(text);
    if (length >= static_cast<std::size_t>(specifier.width)) {
        return text;
    }
    const std::string fill(static_cast<std::size_t>(specifier.width) - length, ' ');
    return specifier.left ? text + fill : fill + text;
}

// The first `count` code points (as a precision limits %s, without cutting a character).
std::string truncateCodePoints(const std::string& text, int count) {
    // Each step moves past one lead byte and then its continuation bytes (10xxxxxx), so a count of
    // 1 on "é" keeps both of its bytes, and a precision of 0 gives the empty string.
    std::size_t i = 0;
    int seen = 0;
    while (i < text.size() && seen < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            ++i;
        }
        ++seen;
    }
    return text.substr(0, i);
}

std::string codePointText(std::uint64_t cp) {
    // Values past U+10FFFF and lone surrogate values become U+FFFD. Code points from U+10000 up
    // become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    std::u16string units;
    if (cp >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(cp));
    }
    return fromUtf16(units);
}

std::string convert(const Specifier& specifier, const FormatArg& arg) {
    switch (specifier.conversion) {
        case '@': {
            std::string text = arg.objectDescription();
            if (specifier.precision >= 0) {
                text = truncateCodePoints(text, specifier.precision);
            }
            return pad(std::move(text), specifier);
        }
        case 's':
        case 'S': {
            std::string text =
                arg.kind() == FormatArg::Kind::String ? std::string(arg.string()) : arg.objectDescription();
            if (specifier.precision >= 0) {
                text = truncateCodePoints(text, specifier.precision);
            }
            return pad(std::move(text), specifier);
        }
        case 'c':
        case 'C':
            // %c keeps the low byte and reads it as a Latin-1 code point, while %C keeps 21 bits;
            // 0x1E9 with %c gives U+00E9. Only width and '-' affect the result.
            return pad(codePointText(arg.unsignedValue() & (specifier.conversion == 'c' ? 0xFF : 0x1FFFFF)),
                       specifier);
        case 'd':
        case 'i': {
            std::int64_t v = arg.signedValue();
            // Narrows to the requested size before printing with ll: %hhd of 200 prints -56, and
            // plain %d (32 bits by default) of 2^32+1 prints 1.
            switch (specifier.bits) {
                case 8:
                    v = static_cast<std::int8_t>(v);
                    break;
                case 16:
                    v = static_cast<std::int16_t>(v);
                    break;
                case 32:
                    v = static_cast<std::int32_t>(v);
                    break;
                default:
                    break;
            }
            return printNumber(directive(specifier, "ll", 'd'), static_cast<long long>(v));
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            std::uint64_t v = arg.unsignedValue();
            // The same narrowing for unsigned conversions: %hx of 0x12345 prints 2345, and %x of
            // -1 prints ffffffff.
            switch (specifier.bits) {
                case 8:
                    v = static_cast<std::uint8_t>(v);
                    break;
                case 16:
                    v = static_cast<std::uint16_t>(v);
                    break;
                case 32:
                    v = static_cast<std::uint32_t>(v);
                    break;
                default:
                    break;
            }
            return printNumber(directive(specifier, "ll", specifier.conversion),
                               static_cast<unsigned long long>(v));
        }
        // Only the real conversions accepted by formatWith reach here. They are printed as double
        // with no length modifier, so an l or L written before them has no effect.
        default:
            // f F e E g G a A
            return printNumber(directive(specifier, "", specifier.conversion), arg.realValue());
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string formatWith(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + args.size() * 8);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < f.size()) {
        const std::size_t percent = f.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(f.substr(i));
            break;
        }
        out.append(f.substr(i, percent - i));
        std::size_t k = percent + 1;
        // "%%" is a literal percent sign and consumes no argument.
        if (k < f.size() && f[k] == '%') {
            out += '%';
            i = k + 1;
            continue;
        }
        Specifier specifier;
        // Position "N$".
        std::size_t position = 0;
        std::size_t j = k;
        // These digits are a position only when they are nonzero and followed by '$'; otherwise k
        // stays on the first digit and they are parsed again as a width, so "%5d" has width 5.
        while (j < f.size() && isDigit(f[j])) {
            position = position * 10 + static_cast<std::size_t>(f[j] - '0');
            ++j;
        }
        if (j < f.size() && f[j] == '$' && position > 0) {
            k = j + 1;
        } else {
            position = 0;
        }
        // Flags may repeat and come in any order; a leading '0' here is a flag, so "%05d" sets
        // zero and has width 5.
        for (; k < f.size(); ++k) {
            const char c = f[k];
            if (c == '-') {
                specifier.left = true;
            } else if (c == '+') {
                specifier.plus = true;
            } else if (c == ' ') {
                specifier.space = true;
            } else if (c == '#') {
                specifier.alternate = true;
            } else if (c == '0') {
                specifier.zero = true;
            } else {
                break;
            }
        }
        if (k < f.size() && isDigit(f[k])) {
            specifier.width = 0;
            // Accumulation stops once the value reaches 100000. The next digit then fails the
            // conversion check, so an oversized width turns the directive into copied text instead
            // of overflowing.
            while (k < f.size() && isDigit(f[k]) && specifier.width < 100000) {
                specifier.width = specifier.width * 10 + (f[k] - '0');
                ++k;
            }
        }
        // A '.' with no digits after it means precision 0, as in printf.
        if (k < f.size() && f[k] == '.') {
            ++k;
            specifier.precision = 0;
            while (k < f.size() && isDigit(f[k]) && specifier.precision < 100000) {
                specifier.precision = specifier.precision * 10 + (f[k] - '0');
                ++k;
            }
        }
        while (k < f.size()) {
            const char c = f[k];
            if (c == 'h') {
                // One h gives 16 bits, a second (hh) gives 8, and a third goes back to 16. Any of
                // l, q, z, t, j or L gives 64, so ll is also 64.
                specifier.bits = specifier.bits == 16 ? 8 : 16;
            } else if (c == 'l' || c == 'q' || c == 'z' || c == 't' || c == 'j' || c == 'L') {
                specifier.bits = 64;
            } else {
                break;
            }
            ++k;
        }
        // Copies from the '%' through the offending character, so "%5k" stays "%5k"; a format that
        // ends inside a directive is copied to its end.
        if (k >= f.size() || std::string_view("@diuxXocCfFeEgGaAsS").find(f[k]) == std::string_view::npos) {
            // Not a conversion: copy it as it stands.
            const std::size_t end = std::min(k + 1, f.size());
            out.append(f.substr(percent, end - percent));
            i = end;
            continue;
        }
        specifier.conversion = f[k];
        i = k + 1;
        // Positional and sequential directives can be mixed, and only sequential ones advance
        // `next`: in "%2$@ %@" the second directive takes the first argument.
        const std::size_t index = position > 0 ? position - 1 : next++;
        // A directive without a matching argument is consumed and adds nothing to the output.
        if (index >= args.size()) {
            continue;
        }
        out += convert(specifier, args[index]);
    }
    return out;
}

}  // namespace ns
