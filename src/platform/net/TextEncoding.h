#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The text encodings the outside services use: UTF-8, and GB18030 (the superset of GBK) for the
// SouGou service's catalogue and chapter text and the first service's chapter addresses.
enum class TextEncoding { UTF8, GB18030 };

// Bytes in `encoding` as UTF-8 text; nothing when the bytes are not valid in that encoding (a
// broken or truncated sequence is refused, never replaced).
std::optional<std::string> decodeText(std::string_view bytes, TextEncoding encoding);
// UTF-8 text as bytes in `encoding`; nothing when the text is not valid UTF-8.
std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace net
