/*
 * Reads JSON text into Values and writes Values back as JSON text. parseJson first tries
 * PlainReader, a recursive reader for the usual subset, when the depth limit fits its recursion
 * bound. If that reader gives up, the whole text is read again from its start by nlohmann's SAX
 * parser. That parser reads through NulRefusingIterator, and ValueBuilder assembles Values from
 * its events while enforcing the same depth limit. toJson walks a Value recursively through write,
 * escaping strings with writeString, turning Data into base64 and adding newlines and indentation
 * only in the Pretty style.
 */
#include "platform/foundation/Json.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Strings.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace ns {

namespace {

// Builds Values straight from nlohmann's SAX events (no intermediate document) and enforces the
// nesting limit as it goes.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    // maxDepth is how many containers may be open at once; open refuses the one that would exceed
    // it.
    explicit ValueBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t i) override { return add(Value(static_cast<std::int64_t>(i))); }
    // A Value integer is signed 64-bit, so an unsigned value above INT64_MAX becomes a double:
    // 18446744073709551615 is read as about 1.8446744073709552e19, no longer exact.
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(Value(static_cast<std::int64_t>(u)));
        }
        return add(Value(static_cast<double>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override {
        return add(Value(static_cast<double>(d)));
    }
    bool string(string_t& s) override { return add(Value(std::move(s))); }
    bool binary(binary_t& b) override { return add(Value::data(Value::Bytes(b.begin(), b.end()))); }

    // An open container stays on m_stack while its members are added to it; close then moves it
    // into its parent.
    bool start_object(std::size_t) override { return open(Value::dictionary()); }
    // Keys wait in m_keys until the next value is added to a dictionary. A nested object uses up
    // its own keys before it closes, so a stack of keys keeps each key with its value.
    bool key(string_t& k) override {
        m_keys.push_back(std::move(k));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_array() override { return close(); }

    // Returning false stops the parse. m_failed is also set by open when the depth limit stops it,
    // so parseJson checks both.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_failed = true;
        return false;
    }

    bool failed() const { return m_failed; }
    // Meant to be called once, after a parse that succeeded; the root is moved out.
    Value take() { return std::move(m_root); }

private:
    // With no container open the value is the whole document, so fragments such as 3 or "x" become
    // the root.
    bool add(Value v) {
        if (m_stack.empty()) {
            m_root = std::move(v);
            return true;
        }
        Value& parent = m_stack.back();
        if (parent.isDictionary()) {
            parent.set(m_keys.back(), std::move(v));
            m_keys.pop_back();
        } else {
            parent.append(std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        // With maxDepth 2, [[1]] opens arrays at stack sizes 0 and 1. [[[1]]] would open a third
        // at size 2, so it is refused.
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            m_failed = true;
            return false;
        }
        m_stack.push_back(std::move(container));
        return true;
    }

    // Relies on end events pairing with start events, so the stack is not empty here. The finished
    // container is added to its parent, or becomes the root when it was the outermost.
    bool close() {
        Value done = std::move(m_stack.back());
        m_stack.pop_back();
        return add(std::move(done));
    }

    int m_maxDepth;
    std::vector<Value> m_stack;
    std::vector<std::string> m_keys;
    Value m_root;
    bool m_failed = false;
};

// A reader for the JSON chapters come in: strings (every escape), integers of at most 18 digits,
// true, false, null, objects and arrays, read straight into Values. Long strings are copied a run
// at a time, many times faster than the general reader reads them a byte at a time. It gives up
// (nullopt) at anything else — a number in another form, a byte order mark, anything JSON refuses
// — and the general reader then reads or refuses the text; what it reads, it reads as that one does.
class PlainReader {
public:
    // Nesting is followed by recursion: a deeper limit is left to the general reader.
    static constexpr int kDepthLimit = 64;

    // Only pointers into the text are kept, so the text must outlive the reader.
    PlainReader(std::string_view text, int maxDepth)
        : m_at(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth) {}

    // Anything left after the value other than whitespace gives nullopt, and the general reader
    // then decides on the whole text.
    std::optional<Value> read() {
        Value v;
        skipSpace();
        if (!value(v, 0)) {
            return std::nullopt;
        }
        skipSpace();
        if (m_at != m_end) {
            return std::nullopt;
        }
        return v;
    }

private:
    bool at(char c) const { return m_at != m_end && *m_at == c; }

    // Only JSON's four whitespace bytes are skipped. Anything else, such as a byte order mark,
    // stops here and makes the next step fail.
    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) {
            ++m_at;
        }
    }

    // depth is how many containers enclose this value, 0 at the top. The first byte picks the
    // form; any other byte goes to integer, which refuses anything that is not '-' or a digit.
    bool value(Value& out, int depth) {
        if (m_at == m_end) {
            return false;
        }
        switch (*m_at) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"': {
                std::string s;
                if (!string(s)) {
                    return false;
                }
                out = Value(std::move(s));
                return true;
            }
            case 't':
                return literal("true", Value(true), out);
            case 'f':
                return literal("false", Value(false), out);
            case 'n':
                return literal("null", Value(), out);
            default:
                return integer(out);
        }
    }

    // The whole word must match: "tru" fails, while in "trueX" the leftover 'X' is refused later
    // by read or items.
    bool literal(std::string_view word, Value v, Value& out) {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() ||
            std::string_view(m_at, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        out = std::move(v);
        return true;
    }

    // The members of an object or the elements of an array, up to `close`, each read by `item`.
    template <class Item>
    bool items(char close, Item item) {
        // The opening bracket was already seen by value. An empty container closes at once. A
        // trailing comma, as in [1,], fails because item then tries to read ']' as a value.
        ++m_at;
        skipSpace();
        if (at(close)) {
            ++m_at;
            return true;
        }
        while (true) {
            skipSpace();
            if (!item()) {
                return false;
            }
            skipSpace();
            if (!at(',')) {
                break;
            }
            ++m_at;
        }
        // After the last item, anything but the closing bracket (a missing comma, say) fails.
        if (!at(close)) {
            return false;
        }
        ++m_at;
        return true;
    }

    bool object(Value& out, int depth) {
        Value dictionary = Value::dictionary();
        // The depth test matches ValueBuilder's: with maxDepth 1 an object at depth 0 is read, but
        // a container nested in it (depth 1) is refused. On failure out gets a partial dictionary,
        // but the false result discards it.
        const bool read = depth < m_maxDepth && items('}', [&] {
                              std::string key;
                              Value member;
                              if (!at('"') || !string(key)) {
                                  return false;
                              }
                              skipSpace();
                              if (!at(':')) {
                                  return false;
                              }
                              ++m_at;
                              skipSpace();
                              if (!value(member, depth + 1)) {
                                  return false;
                              }
                              dictionary.set(key, std::move(member));
                              return true;
                          });
        out = std::move(dictionary);
        return read;
    }

    bool array(Value& out, int depth) {
        Value list = Value::array();
        const bool read = depth < m_maxDepth && items(']', [&] {
                              Value element;
                              if (!value(element, depth + 1)) {
                                  return false;
                              }
                              list.append(std::move(element));
                              return true;
                          });
        out = std::move(list);
        return read;
    }

    // Reads exactly four hex digits in either case, moving m_at past them; a bad digit fails the
    // whole read.
    bool hex4(char32_t& out) {
        if (m_end - m_at < 4) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return false;
            }
            out = (out << 4) | static_cast<char32_t>(digit);
        }
        return true;
    }

    // The string at the opening quote. Its raw bytes are checked as they are passed, a character at
    // a time: a byte that starts no well-formed UTF-8 character ends the reading (the general reader
    // then refuses the text). Outside strings a byte past ASCII is refused as any other stray byte.
    bool string(std::string& out) {
        // Each pass of the outer loop copies one run of plain bytes with a single append, then
        // handles the byte that ended it: a quote, an escape or a refused control byte.
        ++m_at;
        while (true) {
            const char* run = m_at;
            while (m_at != m_end) {
                const auto c = static_cast<unsigned char>(*m_at);
                if (c < 0x80) {
                    // Unescaped control bytes below 0x20 end the run here and are refused just
                    // below.
                    if (c == '"' || c == '\\' || c < 0x20) {
                        break;
                    }
                    ++m_at;
                    continue;
                }
                // A return of 0 means no well-formed UTF-8 sequence starts here; otherwise the
                // whole sequence is stepped over at once.
                const std::size_t length = utf8SequenceAt(reinterpret_cast<const unsigned char*>(m_at),
                                                          static_cast<std::size_t>(m_end - m_at));
                if (length == 0) {
                    return false;
                }
                m_at += length;
            }
            out.append(run, m_at);
            if (m_at == m_end || static_cast<unsigned char>(*m_at) < 0x20) {
                return false;
            }
            // A closing quote ends the string; otherwise the byte just passed was a backslash.
            if (*m_at++ == '"') {
                return true;
            }
            if (m_at == m_end) {
                return false;
            }
            switch (*m_at++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    char32_t cp = 0;
                    // A lone second half of a surrogate pair (DC00 to DFFF) is refused.
                    if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) {
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // The first half of a pair: the second must follow at once.
                        char32_t low = 0;
                        if (!at('\\') || m_end - m_at < 2 || m_at[1] != 'u') {
                            return false;
                        }
                        m_at += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    ns::appendUtf8(out, cp);
                    break;
                }
                default:
                    // Escape letters JSON does not define are refused.
                    return false;
            }
        }
    }

    // m_at moves only on success, so a refused number leaves the position as it was.
    bool integer(Value& out) {
        const char* p = m_at;
        const bool negative = at('-');
        if (negative) {
            ++p;
        }
        const char* digits = p;
        while (p != m_end && *p >= '0' && *p <= '9') {
            ++p;
        }
        const std::ptrdiff_t count = p - digits;
        // No digit, a leading zero, a fraction or an exponent, or more digits than an int64 surely holds.
        if (count == 0 || count > 18 || (*digits == '0' && count > 1) ||
            (p != m_end && (*p == '.' || *p == 'e' || *p == 'E'))) {
            return false;
        }
        // At most 18 digits keeps v below 10^18, under INT64_MAX (about 9.2 × 10^18), so neither
        // the loop nor the negation can overflow. A 19-digit number, or one such as 1.5 or 1e3,
        // goes to the general reader.
        std::int64_t v = 0;
        for (const char* d = digits; d != p; ++d) {
            v = v * 10 + (*d - '0');
        }
        out = Value(negative ? -v : v);
        m_at = p;
        return true;
    }

    const char* m_at;
    const char* m_end;
    int m_maxDepth;
};

// The text as the general reader is given it. nlohmann's lexer takes a NUL byte where a token
// starts for the end of the text (as at the end of a C string) and stops there, so a whole value
// followed by a NUL and anything else would read as that value. JSON allows a NUL nowhere: it is
// handed over as 0x01, a control character refused wherever a NUL would be, and the reader goes on
// to the text's last byte. One comparison a byte, not a second pass over the text.
class NulRefusingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    // A default constructor is part of what a forward iterator must provide.
    NulRefusingIterator() = default;
    explicit NulRefusingIterator(const char* at) : m_at(at) {}

    // In "1\0x" the NUL reaches the lexer as 0x01, which it refuses, rather than as an end that
    // would let "1" parse alone.
    char operator*() const { return *m_at == '\0' ? '\x01' : *m_at; }
    NulRefusingIterator& operator++() {
        ++m_at;
        return *this;
    }
    NulRefusingIterator operator++(int) {
        NulRefusingIterator was = *this;
        ++m_at;
        return was;
    }
    // Iterators compare by position, which is how the parser finds the end of the text.
    bool operator==(const NulRefusingIterator&) const = default;

private:
    const char* m_at = nullptr;
};

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters. One byte left over gives two characters and "==", two bytes
// give three and "=". For example, 0x4D 0x61 makes n = 0x4D6100, indices 19, 22, 4, so the output
// is "TWE=". No bytes give "".
std::string base64(const Value::Bytes& bytes) {
    std::string out;
    std::size_t i = 0;
    // Testing i + 2 < size, instead of i < size - 2, avoids unsigned wrap-around when there are
    // fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += Base64Alphabet[(n >> 6) & 63];
        out += Base64Alphabet[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned n = bytes[i] << 16;
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += Base64Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

void writeString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Compact adds nothing. Pretty starts a new line indented by two spaces per level.
void newline(std::string& out, JsonStyle style, int depth) {
    if (style != JsonStyle::Pretty) {
        return;
    }
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// depth is used only for indentation; nothing here limits how deep the recursion goes.
void write(std::string& out, const Value& v, JsonStyle style, int depth) {
    switch (v.type()) {
        case Value::Type::Null:
            out += "null";
            return;
        case Value::Type::Bool:
            out += *v.asBool() ? "true" : "false";
            return;
        case Value::Type::Integer:
            out += std::to_string(*v.asInteger());
            return;
        case Value::Type::Real: {
            const double d = *v.asReal();
            // JSON has no form for NaN or infinity, so they are written as null.
            if (!std::isfinite(d)) {
                out += "null";
                return;
            }
            // to_chars without a precision writes the shortest text that reads back as the same
            // double, which fits easily in 32 bytes.
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
            out += text;
            // Keep a real a real when the text is read back.
            if (text.find_first_of(".eE") == std::string_view::npos) {
                // 3.0 prints as "3" and becomes "3.0". 1e+300 already has an 'e' and is left
                // alone.
                out += ".0";
            }
            return;
        }
        case Value::Type::String:
            // Strings pass through sanitizeUtf8 first, because writeString itself changes no byte
            // of 0x80 or above.
            writeString(out, sanitizeUtf8(*v.asString()));
            return;
        case Value::Type::Data:
            writeString(out, base64(*v.asData()));
            return;
        case Value::Type::Array: {
            // An empty array is written as "[]" even in Pretty style, so there is no newline
            // between its brackets.
            if (v.elements().empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const Value& e : v.elements()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                // In Pretty style, [1,2] at depth 0 gives "[\n  1,\n  2\n]".
                newline(out, style, depth + 1);
                write(out, e, style, depth + 1);
            }
            newline(out, style, depth);
            out += ']';
            return;
        }
        case Value::Type::Dictionary: {
            if (v.items().empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, value] : v.items()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                newline(out, style, depth + 1);
                writeString(out, sanitizeUtf8(key));
                // Pretty style puts a space after the colon; Compact does not.
                out += style == JsonStyle::Pretty ? ": " : ":";
                write(out, value, style, depth + 1);
            }
            newline(out, style, depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

// PlainReader is tried only when its recursion can reach maxDepth. A value it returns is used as
// is; on nullopt the general reader starts again from the first byte.
std::optional<Value> parseJson(std::string_view text, int maxDepth) {
    if (maxDepth <= PlainReader::kDepthLimit) {
        if (std::optional<Value> read = PlainReader(text, maxDepth).read()) {
            return read;
        }
    }
    ValueBuilder builder(maxDepth);
    // strict=true makes the parser also refuse text left over after the value.
    const bool ok = nlohmann::json::sax_parse(NulRefusingIterator(text.data()),
                                              NulRefusingIterator(text.data() + text.size()), &builder,
                                              nlohmann::json::input_format_t::json, /*strict=*/true);
    // ok is false for a syntax error. failed() also covers the depth refusal, which stops the
    // parse through a false return from open.
    if (!ok || builder.failed()) {
        return std::nullopt;
    }
    return builder.take();
}

std::string toJson(const Value& value, JsonStyle style) {
    std::string out;
    write(out, value, style, 0);
    return out;
}

}  // namespace ns
