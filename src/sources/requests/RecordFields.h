#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// How the per-source records read one key of a service's dictionary. A key is present when the
// dictionary holds it with any value, JSON null included; only a missing key takes the record's
// fixed text. A present value is kept as its text: a string as it is, a number in decimal, and a
// JSON null, list or object as the empty text, so no field ever shows a container's printout.
namespace record_fields {

inline std::string text(const ns::Value& dictionary, std::string_view key, std::string_view fallback) {
    const ns::Value* value = dictionary.find(key);
    return value != nullptr ? value->stringValue() : std::string(fallback);
}

}  // namespace record_fields
