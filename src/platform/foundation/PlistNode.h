#pragma once

#include <plist/plist.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Value.h"

// What the property-list reader and the keyed archiver share about libplist nodes.
namespace ns {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
// Owns a libplist node (and the tree below it).
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// The deepest nesting of arrays and dictionaries read; a deeper list is unreadable. libplist and
// the readers here recurse once per level, so a file of thousands of levels would end the process.
constexpr int kMaxPlistDepth = 64;

// Whether the bytes can be handed to libplist without it aborting the process: no NUL character
// in an XML list (NUL is no XML character) or in a binary list's strings and keys (libplist asserts
// that a string's length is its C length), and no nesting deeper than kMaxPlistDepth. A binary list
// whose object table cannot be walked is refused as well.
bool plistBytesAreReadable(std::string_view bytes);

// An array node's items in order, each reached in constant time. plist_array_get_item() finds an
// item of a list read from a file by walking the array from its first item, so reading an array
// item by index takes time quadratic in its length.
class PlistArrayItems {
public:
    explicit PlistArrayItems(plist_t array);
    ~PlistArrayItems();
    PlistArrayItems(const PlistArrayItems&) = delete;
    PlistArrayItems& operator=(const PlistArrayItems&) = delete;

    // The next item; null after the last.
    plist_t next();

private:
    plist_t m_array;
    plist_array_iter m_iter = nullptr;
};

// A string's bytes as libplist hands them over, as UTF-8 text. A binary list's ASCII string may hold
// bytes above 127 (other writers put Latin-1 or UTF-8 there) and libplist passes them on unchanged:
// bytes that are not well-formed UTF-8 are read as Latin-1, one code point each, so that no byte of
// the text is lost and the value is valid text that writes out again and reads back the same.
std::string plistText(std::string_view bytes);

// A string node's text (see plistText()), read with its length; nothing for another kind of node or
// a text holding a NUL character.
std::optional<std::string> plistStringValue(plist_t node);

// The value of a boolean, integer, real, string or data node; nothing for any other kind, and for
// a string holding a NUL character.
std::optional<Value> plistScalarValue(plist_t node);

}  // namespace ns
