#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Property lists through libplist. Integer, Real, Bool, String, Data, Array and Dictionary map one
// to one; a date reads as Real seconds since 1970. Null has no property-list form: it is left out
// of the dictionaries and arrays that hold it.
namespace ns {

// Reads an XML or binary property list; nothing when the bytes are neither, when a string or key
// holds a NUL character or when arrays and dictionaries nest deeper than 64 levels.
std::optional<Value> parsePlist(std::string_view bytes);
std::optional<Value> readPlistFile(const std::string& path);

// XML text of a value.
std::string toXmlPlist(const Value& value);
// Writes the XML form atomically (temporary file in the same folder, then rename).
bool writePlistFile(const std::string& path, const Value& value);

}  // namespace ns
