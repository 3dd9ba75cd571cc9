#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/TextEncoding.h"

namespace net {

// An absolute http or https address that can be sent: every character is one that may stand in an
// address (letters, digits, "-._~", the delimiters ":/?#[]@!$&'()*+,;=", and "%" followed by two
// hexadecimal digits), there is at most one "#", and the scheme is followed by a host. Spaces,
// characters outside ASCII, a lone "%" and the like make the text no address (NSURL answers nil
// for it), and a request for it fails without being sent.
class Url {
public:
    static std::optional<Url> parse(std::string_view text);

    const std::string& text() const { return m_text; }
    // Lower-case "http" or "https".
    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    // The explicit port, or 0 when the address names none.
    int port() const { return m_port; }
    // Path, query and fragment as written ("/" when the address has no path).
    const std::string& pathAndQuery() const { return m_pathAndQuery; }

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    int m_port = 0;
    std::string m_pathAndQuery;
};

// Whole-address escaping, as the platform's escaping of an address string: every character that may
// not stand in an address becomes the percent escapes of its bytes in `encoding` (upper-case hex),
// while the address's own delimiters ("/", "?", "&", "=", ":", "#" ...) and existing "%XX" escapes
// stay as they are. Nothing when the text cannot be encoded (it is not valid UTF-8).
std::optional<std::string> escapeAddress(std::string_view text, TextEncoding encoding = TextEncoding::UTF8);

// Escaping of one value that goes into a query or a path segment: everything but ASCII letters,
// digits and "-_.~" becomes "%XX" of its UTF-8 bytes, so "&", "=", "#", "+", "?", "/" and "%" in the
// value cannot change the address around it.
std::string escapeComponent(std::string_view text);

// Escaping of a name or keyword that goes into a query before the whole address is escaped: only
// the characters that would cut or extend the query ("%", "&", "#", "+", "=", "?") become "%XX", so
// an ordinary title, once the whole address is escaped, gives the same bytes as without this step.
std::string escapeQueryValue(std::string_view text);

// Undoes percent escapes ("%E4%B8%AD" → the bytes); a malformed escape is kept as it stands.
std::string unescape(std::string_view text);

}  // namespace net
