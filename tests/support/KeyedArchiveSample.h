#pragma once

// Keyed archives made by hand, with the object graphs an archiver never writes but a file can hold:
// objects referred to from many places, chains deeper than the reader allows, cycles.

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace archive_sample {

// An object of the archive: an array of references to other objects (their positions in the list
// given to archive()), or a string when `refs` is empty.
struct Object {
    std::vector<std::size_t> refs;
    std::string text;
};

// The archive whose root, under "root", is the first object. The array class entry is stored
// before the objects.
inline std::string archive(const std::vector<Object>& objects) {
    constexpr std::uint64_t kFirstObjectUid = 2;
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("$null"));
    plist_t arrayClass = plist_new_dict();
    plist_dict_set_item(arrayClass, "$classname", plist_new_string("NSMutableArray"));
    plist_t chain = plist_new_array();
    for (const char* name : {"NSMutableArray", "NSArray", "NSObject"}) {
        plist_array_append_item(chain, plist_new_string(name));
    }
    plist_dict_set_item(arrayClass, "$classes", chain);
    plist_array_append_item(list, arrayClass);
    for (const Object& object : objects) {
        if (object.refs.empty()) {
            plist_array_append_item(list, plist_new_string(object.text.c_str()));
            continue;
        }
        plist_t refs = plist_new_array();
        for (const std::size_t ref : object.refs) {
            plist_array_append_item(refs, plist_new_uid(ref + kFirstObjectUid));
        }
        plist_t array = plist_new_dict();
        plist_dict_set_item(array, "NS.objects", refs);
        plist_dict_set_item(array, "$class", plist_new_uid(1));
        plist_array_append_item(list, array);
    }
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(kFirstObjectUid));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$top", top);
    plist_dict_set_item(root, "$objects", list);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes, length);
    std::free(bytes);
    plist_free(root);
    return out;
}

// `above` arrays, each holding the next once, over sharedLevels(levels): written out, the shared
// levels stand `above` levels in, and every line of them is indented that much further.
inline std::string deepSharedLevels(std::size_t above, std::size_t levels) {
    std::vector<Object> objects;
    for (std::size_t k = 0; k < above; ++k) {
        objects.push_back({{k + 1}, {}});
    }
    for (std::size_t k = 0; k < levels; ++k) {
        objects.push_back({{above + k + 1, above + k + 1}, {}});
    }
    objects.push_back({{}, "leaf"});
    return archive(objects);
}

// `levels` arrays, each holding the next one twice, then the string "leaf": a small archive whose
// value, written out, has 2^levels leaves.
inline std::string sharedLevels(std::size_t levels) {
    return deepSharedLevels(0, levels);
}

// A binary property list written byte by byte. libplist's writer takes time quadratic in the
// number of distinct objects (and worse under the address sanitizer), too slow for long archives.
class BinaryPlist {
public:
    // Each adds an object and gives its index; references are the indices of objects added.
    std::size_t string(std::string_view ascii) {
        std::string bytes = marker(0x50, ascii.size());
        bytes += ascii;
        return add(std::move(bytes));
    }
    std::size_t integer(std::uint64_t value) { return add(std::string(1, '\x13') + bigEndian(value, 8)); }
    std::size_t uid(std::uint32_t value) { return add(std::string(1, '\x83') + bigEndian(value, 4)); }
    std::size_t array(const std::vector<std::size_t>& refs) {
        return add(marker(0xA0, refs.size()) + refList(refs));
    }
    std::size_t dictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) {
        return add(marker(0xD0, keys.size()) + refList(keys) + refList(values));
    }

    std::string bytes(std::size_t top) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const std::string& object : m_objects) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::uint64_t table = out.size();
        for (const std::uint64_t offset : offsets) {
            out += bigEndian(offset, 8);
        }
        out += std::string(6, '\0');
        out += '\x08';  // offset size
        out += '\x04';  // reference size
        out += bigEndian(m_objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

private:
    static std::string bigEndian(std::uint64_t value, int size) {
        std::string out(static_cast<std::size_t>(size), '\0');
        for (int k = size - 1; k >= 0; --k, value >>= 8) {
            out[static_cast<std::size_t>(k)] = static_cast<char>(value & 0xFF);
        }
        return out;
    }
    static std::string marker(unsigned type, std::size_t count) {
        if (count < 15) {
            return std::string(1, static_cast<char>(type | count));
        }
        return std::string(1, static_cast<char>(type | 0x0F)) + '\x13' + bigEndian(count, 8);
    }
    static std::string refList(const std::vector<std::size_t>& refs) {
        std::string out;
        for (const std::size_t ref : refs) {
            out += bigEndian(ref, 4);
        }
        return out;
    }
    std::size_t add(std::string bytes) {
        m_objects.push_back(std::move(bytes));
        return m_objects.size() - 1;
    }

    std::vector<std::string> m_objects;
};

// The archive whose root, under "root", is an array of `count` distinct strings, the k-th "k": as
// many references in the array as objects in the archive.
inline std::string longArray(std::size_t count) {
    BinaryPlist list;
    const std::size_t classKey = list.string("$class");
    // The archive's objects: $null, the array's class entry, the array, its strings.
    std::vector<std::size_t> objects{list.string("$null")};
    std::vector<std::size_t> chain;
    for (const char* name : {"NSMutableArray", "NSArray", "NSObject"}) {
        chain.push_back(list.string(name));
    }
    objects.push_back(
        list.dictionary({list.string("$classname"), list.string("$classes")}, {chain[0], list.array(chain)}));
    std::vector<std::size_t> elements;
    elements.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        elements.push_back(list.uid(static_cast<std::uint32_t>(3 + k)));
    }
    objects.push_back(
        list.dictionary({list.string("NS.objects"), classKey}, {list.array(elements), list.uid(1)}));
    for (std::size_t k = 0; k < count; ++k) {
        objects.push_back(list.string(std::to_string(k)));
    }
    const std::size_t top = list.dictionary({list.string("root")}, {list.uid(2)});
    const std::size_t root = list.dictionary(
        {list.string("$version"), list.string("$archiver"), list.string("$top"), list.string("$objects")},
        {list.integer(100000), list.string("NSKeyedArchiver"), top, list.array(objects)});
    return list.bytes(root);
}

}  // namespace archive_sample
