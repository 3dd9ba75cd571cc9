#pragma once

#include <plist/plist.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "platform/foundation/Value.h"

// What the property-list reader and the keyed archiver share about libplist nodes.
namespace ns {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
// Owns a libplist node (and the tree below it).
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// The value of a boolean, integer, real, string or data node; nothing for any other kind.
std::optional<Value> plistScalarValue(plist_t node);

}  // namespace ns
