#include "platform/foundation/PlistNode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ns {

std::optional<Value> plistScalarValue(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps signed integers in the same 64 bits.
            return Value(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            Value v(s != nullptr ? std::string(s) : std::string());
            std::free(s);
            return v;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Value v =
                Value::data(std::string_view(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0));
            std::free(bytes);
            return v;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace ns
