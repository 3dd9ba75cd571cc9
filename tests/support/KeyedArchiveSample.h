#pragma once

// Keyed archives made by hand, with the object graphs an archiver never writes but a file can hold:
// objects referred to from many places, chains deeper than the reader allows, cycles.

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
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

}  // namespace archive_sample
