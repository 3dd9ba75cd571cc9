#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace ns {

// Reads JSON text as NSJSONSerialization does (fragments allowed). Integers that fit in 64 bits are
// Integer, other numbers Real, true / false Bool. Nothing when the text does not parse or when
// arrays and objects nest deeper than `maxDepth`.
std::optional<Value> parseJson(std::string_view text, int maxDepth = 32);

enum class JsonStyle { Compact, Pretty };

// JSON text of a value. Data is written as a base64 string, a non-finite real as null.
std::string toJson(const Value& value, JsonStyle style = JsonStyle::Compact);

}  // namespace ns
