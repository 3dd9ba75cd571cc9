#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Keyed archives in the layout of Foundation's NSKeyedArchiver, written as a binary property list:
//
//   { "$archiver": "NSKeyedArchiver", "$version": 100000,
//     "$top": { <key>: UID(n) },
//     "$objects": [ "$null", object 1, object 2, ... ] }
//
// Objects refer to each other by UID (an index into "$objects"; UID 0 is nil). Strings, integers,
// reals, bools and data are stored as themselves; a dictionary is { "NS.keys": [UIDs],
// "NS.objects": [UIDs], "$class": UID } and an array { "NS.objects": [UIDs], "$class": UID }, whose
// class entries name NSMutableDictionary / NSMutableArray with their class chains; a null is an
// NSNull object. Identical class entries and identical strings are stored once.
//
// An object of a class of the application (one that codes its own keys) is a dictionary holding
// kArchivedClassKey with the class name: it is archived as { <key>: UID, ..., "$class": UID } with
// a class entry naming that class and NSObject, and such an object decodes back into a dictionary
// of its keys with kArchivedClassKey naming the class, so a reader can refuse a class it does not
// know.
namespace ns {

inline constexpr std::string_view kArchivedClassKey = "$class";

// The binary archive holding `root` under `key`. A null root is archived as nil (UID 0).
std::string archivedData(const Value& root, std::string_view key);

// The value stored under `key`: null when the key is missing or holds nil. nullopt when the bytes
// are not a keyed archive or refer outside of it (a bad UID, a cycle, nesting deeper than 64).
std::optional<Value> unarchiveObject(std::string_view bytes, std::string_view key);

}  // namespace ns
