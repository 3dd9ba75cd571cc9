// GB18030 and UTF-8 as the services send them, and the conversions to UTF-16 the text uses.
#include "FuzzTarget.h"
#include "platform/foundation/Strings.h"
#include "platform/net/TextEncoding.h"

MOYE_FUZZ_TARGET(text_encoding) {
    const std::string_view input = fuzz::bytes(data, size);
    for (const net::TextEncoding encoding : {net::TextEncoding::UTF8, net::TextEncoding::GB18030}) {
        // A decoding failure skips that encoding; anything decoded must be valid UTF-8, encode
        // back and decode to the same text.
        const auto text = net::decodeText(input, encoding);
        if (!text) {
            continue;
        }
        FUZZ_CHECK(ns::isValidUtf8(*text));
        const auto encoded = net::encodeText(*text, encoding);
        FUZZ_CHECK(encoded);
        const auto decoded = net::decodeText(*encoded, encoding);
        FUZZ_CHECK(decoded && *decoded == *text);
    }
    // These checks hold for any input: toUtf16 reports validity exactly as isValidUtf8 does, and
    // utf16Length counts the units toUtf16 produces.
    bool valid = false;
    const std::u16string units = ns::toUtf16(input, &valid);
    FUZZ_CHECK(valid == ns::isValidUtf8(input));
    FUZZ_CHECK(ns::utf16Length(input) == units.size());
    const std::string sanitized = ns::sanitizeUtf8(input);
    FUZZ_CHECK(ns::isValidUtf8(sanitized));
    // Only valid UTF-8 must survive sanitizing and a UTF-16 round trip unchanged.
    if (ns::isValidUtf8(input)) {
        FUZZ_CHECK(sanitized == input);
        FUZZ_CHECK(ns::fromUtf16(units) == input);
    }
    return 0;
}
