// JSON as the services answer it and as the shelf keeps task dictionaries.
#include "platform/foundation/Json.h"
#include "FuzzTarget.h"

MOYE_FUZZ_TARGET(json) {
    const std::string_view text = fuzz::bytes(data, size);
    const auto value = ns::parseJson(text);
    if (!value) {
        return 0;
    }
    // JSON allows a NUL byte nowhere, and a text is read up to its last byte: one holding a NUL,
    // say after a whole value, is never read.
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    // A nesting limit past the plain reader's leaves the text to the general reader alone: what the
    // plain reader reads, that one reads the same.
    const auto general = ns::parseJson(text, 1000);
    FUZZ_CHECK(general);
    FUZZ_CHECK(*general == *value);
    const std::string compact = ns::toJson(*value);
    ns::toJson(*value, ns::JsonStyle::Pretty);
    // What it writes it reads back as the same value.
    const auto again = ns::parseJson(compact);
    FUZZ_CHECK(again);
    FUZZ_CHECK(ns::toJson(*again) == compact);
    return 0;
}
