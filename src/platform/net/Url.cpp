/*
 * Parses and escapes web addresses. Url::parse accepts only http and https addresses made of plain
 * characters, delimiters and well-formed escapes, and splits them into a lowercase scheme and
 * host, an optional port, and the rest of the text. escapeAddress turns free text into such
 * characters, first encoding each non-ASCII character in a chosen TextEncoding. escapeComponent,
 * escapeQueryValue and unescape convert single parts byte by byte, with no encoding step.
 */
#include "platform/net/Url.h"

#include <charconv>

namespace net {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Characters that give an address its structure. Parsing and escapeAddress keep them as they
// stand.
bool isDelimiter(unsigned char c) {
    switch (c) {
        case ':':
        case '/':
        case '?':
        case '#':
        case '[':
        case ']':
        case '@':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that isHex accepted; any other character gives a meaningless number.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c - 'a' + 10;
}

// True only when two hex digits follow the '%'. A '%' at the end, or one followed by "2G", is no
// escape.
bool isEscapeAt(std::string_view text, std::size_t i) {
    return text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]);
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte, which the encoder then
// refuses).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    int fragments = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (!isEscapeAt(text, i)) {
                return std::nullopt;
            }
            continue;
        }
        if (c == '#') {
            ++fragments;
        }
        if (!isUnreserved(c) && !isDelimiter(c)) {
            return std::nullopt;
        }
    }
    if (fragments > 1) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
        return std::nullopt;
    }
    Url url;
    url.m_text = std::string(text);
    for (char c : text.substr(0, schemeEnd)) {
        url.m_scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (url.m_scheme != "http" && url.m_scheme != "https") {
        return std::nullopt;
    }
    const std::size_t authorityStart = schemeEnd + 3;
    // The authority runs from after "://" to the first '/', '?' or '#'. When none follows, it runs
    // to the end of the text.
    std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) {
        authorityEnd = text.size();
    }
    std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // Everything up to the last '@' is user information and is dropped.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    // A bracketed IPv6 host keeps its brackets. After the ']' only a port may follow.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':') {
            return std::nullopt;
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        authority.remove_prefix(colon);
    } else {
        authority = {};
    }
    if (host.empty()) {
        return std::nullopt;
    }
    if (!authority.empty()) {
        // ":port"; an empty port is allowed and means the scheme's own.
        const std::string_view digits = authority.substr(1);
        if (!digits.empty()) {
            int port = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (error != std::errc() || end != digits.data() + digits.size() || port <= 0 || port > 65535) {
                return std::nullopt;
            }
            url.m_port = port;
        }
    }
    for (char c : host) {
        url.m_host += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    url.m_pathAndQuery = std::string(text.substr(authorityEnd));
    if (url.m_pathAndQuery.empty() || url.m_pathAndQuery.front() != '/') {
        url.m_pathAndQuery.insert(0, "/");
    }
    return url;
}

std::optional<std::string> escapeAddress(std::string_view text, TextEncoding encoding) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Escapes already present are copied unchanged, so escaping the same text twice gives the
        // same result.
        if (c == '%' && isEscapeAt(text, i)) {
            out.append(text.substr(i, 3));
            i += 3;
            continue;
        }
        if (c < 0x80 && (isUnreserved(c) || isDelimiter(c))) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One whole character, so that every byte of its encoded form is escaped (the trailing
        // bytes of a GB18030 character may look like ASCII letters).
        const std::size_t length = sequenceLength(c);
        if (i + length > text.size()) {
            return std::nullopt;
        }
        const auto encoded = encodeText(text.substr(i, length), encoding);
        if (!encoded) {
            return std::nullopt;
        }
        for (char byte : *encoded) {
            appendEscaped(out, static_cast<unsigned char>(byte));
        }
        i += length;
    }
    return out;
}

// Escapes every byte except plain characters, delimiters included. Example: "a b/c" gives
// "a%20b%2Fc".
std::string escapeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// Escapes only the six characters that would change how a query value is split or read. Spaces and
// non-ASCII bytes stay raw. Example: "a+b=c" gives "a%2Bb%3Dc".
std::string escapeQueryValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '%':
            case '&':
            case '#':
            case '+':
            case '=':
            case '?':
                appendEscaped(out, static_cast<unsigned char>(ch));
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// Decodes each full %XX escape into its byte and copies a malformed one, such as "%2", unchanged.
// '+' stays '+', and the result may not be valid UTF-8.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace net
