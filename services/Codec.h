#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Byte-level helpers of the stand-in: text encodings, transfer compression and address parts.
namespace services {

// UTF-8 → GB18030 bytes (every Unicode character has a GB18030 form).
std::string toGb18030(std::string_view utf8);
// GB18030 bytes → UTF-8; nullopt when the bytes are not valid GB18030.
std::optional<std::string> fromGb18030(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// gzip member (RFC 1952) and zlib stream (the "deflate" of HTTP, RFC 1950).
std::string gzipCompress(std::string_view data);
std::string deflateCompress(std::string_view data);
std::optional<std::string> gunzip(std::string_view data);

// %XX → byte; "+" stays "+" (the services read the raw query, not a form).
std::string percentDecode(std::string_view text);
// Escapes everything but unreserved characters (A–Z a–z 0–9 - . _ ~).
std::string percentEncode(std::string_view bytes);

// A request target split into its path and its query items in order, both still escaped.
struct Target {
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    // The first value of a query item, percent-decoded; nullopt when absent.
    std::optional<std::string> value(std::string_view name) const;
    std::string valueOr(std::string_view name, std::string_view fallback) const;
};
Target splitTarget(std::string_view target);

// &, <, >, " escaped for HTML or XML text and attributes.
std::string htmlEscape(std::string_view text);

}  // namespace services
