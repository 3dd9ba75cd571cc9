#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/foundation/Value.h"

// Type-safe printf-style formatting with Foundation's "%@".
//
//   ns::format("%@_%@_%@", name, author, 3)      → "name_author_3"
//   ns::format("%.1f%%", 12.34)                    → "12.3%"
//
// The format must be a string literal (checked at compile time, together with the number of
// arguments), so outside text can never become a format. Arguments are strings, integers,
// floating-point numbers, bools and ns::Value; whatever an argument holds (a '%' included) is copied
// as text, never interpreted.
//
// Conversions: %@ (strings as is, numbers as NSNumber's description, Values by description),
// %d %i %u %x %X %o %c with the length modifiers h hh l ll q z t j, %f %F %e %E %g %G %a, %s, %%;
// flags "-+ #0", a width and a precision. Positional forms ("%1$@") are accepted.
namespace ns {

class FormatArg {
public:
    enum class Kind { String, Signed, Unsigned, Real, Float, Bool, Value };

    FormatArg(const char* s) : m_kind(Kind::String), m_string(s ? s : "") {}
    FormatArg(std::string_view s) : m_kind(Kind::String), m_string(s) {}
    FormatArg(const std::string& s) : m_kind(Kind::String), m_string(s) {}
    FormatArg(bool b) : m_kind(Kind::Bool), m_signed(b ? 1 : 0) {}
    template <std::signed_integral T>
    FormatArg(T i) : m_kind(Kind::Signed), m_signed(i) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) FormatArg(T u) : m_kind(Kind::Unsigned), m_unsigned(u) {}
    FormatArg(double d) : m_kind(Kind::Real), m_real(d) {}
    FormatArg(float f) : m_kind(Kind::Float), m_real(f) {}
    FormatArg(const Value& v) : m_kind(Kind::Value), m_value(&v) {}

    Kind kind() const { return m_kind; }
    std::string_view string() const { return m_string; }
    std::int64_t signedValue() const;
    std::uint64_t unsignedValue() const;
    double realValue() const;
    const Value* value() const { return m_value; }
    // The text %@ prints.
    std::string objectDescription() const;

private:
    Kind m_kind;
    std::string_view m_string;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_real = 0;
    const Value* m_value = nullptr;
};

namespace detail {
// Number of arguments a format consumes (the highest position for positional forms), or -1 when
// the format is malformed.
constexpr int formatArgumentCount(std::string_view f) {
    int sequential = 0;
    int highest = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            continue;
        }
        ++i;
        if (i >= f.size()) {
            return -1;
        }
        if (f[i] == '%') {
            continue;
        }
        // Optional position "N$".
        std::size_t j = i;
        int position = 0;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
            position = position * 10 + (f[j] - '0');
            ++j;
        }
        if (j < f.size() && f[j] == '$' && position > 0) {
            i = j + 1;
        } else {
            position = 0;
        }
        while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0')) {
            ++i;
        }
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            ++i;
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                ++i;
            }
        }
        while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'q' || f[i] == 'z' || f[i] == 't' ||
                                f[i] == 'j' || f[i] == 'L')) {
            ++i;
        }
        if (i >= f.size()) {
            return -1;
        }
        const char c = f[i];
        const std::string_view conversions = "@diuxXocCfFeEgGaAsS";
        if (conversions.find(c) == std::string_view::npos) {
            return -1;
        }
        if (position > 0) {
            highest = position > highest ? position : highest;
        } else {
            ++sequential;
        }
    }
    return sequential > highest ? sequential : highest;
}
}  // namespace detail

// A format known at compile time, checked against the number of arguments.
template <typename... Args>
struct FormatString {
    template <std::size_t N>
    consteval FormatString(const char (&literal)[N]) : text(literal, N - 1) {
        const int needed = detail::formatArgumentCount(text);
        if (needed < 0) {
            throw "malformed format";
        }
        if (needed != static_cast<int>(sizeof...(Args))) {
            throw "the format and the arguments do not agree";
        }
    }
    std::string_view text;
};

// Formats with a format that is our own text (for example a localized format from the bundle).
// Missing arguments print nothing; a malformed conversion is copied as it stands.
std::string formatWith(std::string_view trustedFormat, std::span<const FormatArg> args);

template <typename... Args>
std::string format(FormatString<std::type_identity_t<Args>...> fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return formatWith(fmt.text, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return formatWith(fmt.text, std::span<const FormatArg>(list, sizeof...(Args)));
    }
}

}  // namespace ns
