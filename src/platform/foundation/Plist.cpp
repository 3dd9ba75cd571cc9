/*
 * Converts between libplist node trees and Value. parsePlist first screens the raw bytes with
 * plistBytesAreReadable, lets libplist parse them, then walks the tree with fromNode. toXmlPlist
 * builds a tree with toNode and serialises it as XML. Scalars go through plistScalarValue, while
 * dates, UIDs and the two container kinds are handled here. Each root tree is owned by a PlistPtr
 * for the length of the conversion.
 */
#include "platform/foundation/Plist.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlistNode.h"

namespace ns {

namespace {

// Property-list dates count from 2001-01-01; ours from 1970-01-01.
constexpr double ReferenceDateOffset = 978307200.0;

// A dictionary key libplist allocated, as UTF-8 text (see plistText()).
std::string takeString(char* s) {
    // A null key is read as empty text, and std::free(nullptr) does nothing.
    std::string out = plistText(s ? s : "");
    std::free(s);
    return out;
}

// The value of a node `level` containers deep (the root is level 1); nothing when a string holds
// a NUL character or the nesting goes deeper than kMaxPlistDepth.
std::optional<Value> fromNode(plist_t node, int level) {
    switch (plist_get_node_type(node)) {
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Adds seconds and microseconds, then shifts to the 1970 epoch: sec 0 with usec 500000
            // gives 978307200.5.
            return Value(static_cast<double>(sec) + usec / 1e6 + ReferenceDateOffset);
        }
        case PLIST_ARRAY: {
            // Only containers are depth-checked, which bounds the recursion. The root is level 1,
            // so kMaxPlistDepth nested containers pass and one more fails.
            if (level > kMaxPlistDepth) {
                return std::nullopt;
            }
            Value a = Value::array();
            PlistArrayItems items(node);
            for (plist_t item = items.next(); item != nullptr; item = items.next()) {
                std::optional<Value> element = fromNode(item, level + 1);
                // One unreadable element drops the whole list, not just that element.
                if (!element) {
                    return std::nullopt;
                }
                a.append(std::move(*element));
            }
            return a;
        }
        case PLIST_DICT: {
            if (level > kMaxPlistDepth) {
                return std::nullopt;
            }
            Value d = Value::dictionary();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (it) {
                // Keys are read as C strings: plistBytesAreReadable() let no key with a NUL through.
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // A null item ends the dictionary, and any key handed out with it is freed before
                // leaving.
                if (!item) {
                    std::free(key);
                    break;
                }
                std::optional<Value> value = fromNode(item, level + 1);
                if (!value) {
                    std::free(key);
                    // The iterator is freed on this early exit as well as after the loop.
                    std::free(it);
                    return std::nullopt;
                }
                d.set(takeString(key), std::move(*value));
            }
            std::free(it);
            return d;
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<std::int64_t>(u));
        }
        case PLIST_BOOLEAN:
        case PLIST_UINT:
        case PLIST_REAL:
        case PLIST_STRING:
        case PLIST_DATA:
            return plistScalarValue(node);
        default:
            // Any other node type reads as Null rather than failing the parse.
            return Value();
    }
}

// Null has no property-list form: nullptr, and the caller leaves it out.
plist_t toNode(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Bool:
            return plist_new_bool(*v.asBool() ? 1 : 0);
        case Value::Type::Integer:
            // A negative integer goes in as its two's-complement bit pattern, the same 64 bits
            // that plistScalarValue reads back as signed.
            return plist_new_uint(static_cast<uint64_t>(*v.asInteger()));
        case Value::Type::Real:
            return plist_new_real(*v.asReal());
        case Value::Type::String:
            return plist_new_string(v.asString()->c_str());
        case Value::Type::Data: {
            const Value::Bytes& bytes = *v.asData();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case Value::Type::Array: {
            plist_t a = plist_new_array();
            for (const Value& e : v.elements()) {
                // Null elements are left out, so the array [1, null, 2] is written with two items.
                if (plist_t item = toNode(e)) {
                    plist_array_append_item(a, item);
                }
            }
            return a;
        }
        case Value::Type::Dictionary: {
            plist_t d = plist_new_dict();
            for (const auto& [key, value] : v.items()) {
                if (plist_t item = toNode(value)) {
                    // A null value drops its key as well.
                    plist_dict_set_item(d, key.c_str(), item);
                }
            }
            return d;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Value> parsePlist(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !plistBytesAreReadable(bytes)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    // The size test above makes this cast lossless. If libplist builds no tree, root stays null.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        return std::nullopt;
    }
    PlistPtr owner(root);
    // owner frees the tree when this returns, after fromNode has built the Value from it.
    return fromNode(root, 1);
}

std::optional<Value> readPlistFile(const std::string& path) {
    const auto bytes = readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return parsePlist(*bytes);
}

std::string toXmlPlist(const Value& value) {
    plist_t root = toNode(value);
    if (!root) {
        // A lone null: write an empty dictionary rather than nothing at all.
        root = plist_new_dict();
    }
    PlistPtr owner(root);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // A null buffer from libplist gives an empty string; otherwise the returned length bounds the
    // copy.
    std::string out(xml ? xml : "", xml ? length : 0);
    plist_to_xml_free(xml);
    return out;
}

bool writePlistFile(const std::string& path, const Value& value) {
    return writeFileAtomically(path, toXmlPlist(value));
}

}  // namespace ns
