#include "platform/foundation/Json.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Strings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace ns {

namespace {

// Builds Values straight from nlohmann's SAX events (no intermediate document) and enforces the
// nesting limit as it goes.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ValueBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t i) override { return add(Value(static_cast<std::int64_t>(i))); }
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

    bool start_object(std::size_t) override { return open(Value::dictionary()); }
    bool key(string_t& k) override {
        m_keys.push_back(std::move(k));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_failed = true;
        return false;
    }

    bool failed() const { return m_failed; }
    Value take() { return std::move(m_root); }

private:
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
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            m_failed = true;
            return false;
        }
        m_stack.push_back(std::move(container));
        return true;
    }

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

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const Value::Bytes& bytes) {
    std::string out;
    std::size_t i = 0;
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

void newline(std::string& out, JsonStyle style, int depth) {
    if (style != JsonStyle::Pretty) {
        return;
    }
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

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
            if (!std::isfinite(d)) {
                out += "null";
                return;
            }
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
            out += text;
            // Keep a real a real when the text is read back.
            if (text.find_first_of(".eE") == std::string_view::npos) {
                out += ".0";
            }
            return;
        }
        case Value::Type::String:
            writeString(out, sanitizeUtf8(*v.asString()));
            return;
        case Value::Type::Data:
            writeString(out, base64(*v.asData()));
            return;
        case Value::Type::Array: {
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

std::optional<Value> parseJson(std::string_view text, int maxDepth) {
    ValueBuilder builder(maxDepth);
    const bool ok =
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                  /*strict=*/true);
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
