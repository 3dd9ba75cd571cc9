/*
 * Turns Values into binary property lists laid out as NSKeyedArchiver archives, and reads them
 * back, using libplist's C API. Archiver flattens a Value into the $objects array, appending each
 * object and referring to it by its index (its UID); index 0 is the "$null" entry that stands for
 * nil. Strings and class descriptions are stored once each through two maps, and finish wraps the
 * array with $version, $archiver and $top. Unarchiver decodes from the root UID down, caching each
 * object with its height so that shared objects decode once, and refuses cycles, UIDs out of range
 * and nesting past kMaxDepth. A dictionary holding kArchivedClassKey round-trips as an instance of
 * that class with its own keys.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/PlistNode.h"

namespace ns {

namespace {

// Counts references from the root; decodeUid checks both the depth at which it meets an object and
// that depth plus the object's height.
constexpr int kMaxDepth = 64;

class Archiver {
public:
    // Putting "$null" first reserves UID 0 for nil, so every appended object gets a UID of 1 or
    // more.
    Archiver() : m_objects(plist_new_array()) {
        plist_array_append_item(m_objects.get(), plist_new_string("$null"));
    }

    // Returns the new object's UID. Members, and a class description that is new, are appended
    // before the object that refers to them. For ["a"]: "a" gets UID 1, the NSMutableArray class
    // entry 2 and the array 3.
    std::uint64_t encode(const Value& value) {
        switch (value.type()) {
            case Value::Type::Null:
                // A null inside a container is NSNull; only a nil root is UID 0.
                return append(withClass(plist_new_dict(), "NSNull", {"NSNull", "NSObject"}));
            case Value::Type::Bool:
                return append(plist_new_bool(*value.asBool() ? 1 : 0));
            case Value::Type::Integer:
                // The int64 value is stored through plist_new_uint with its bits reinterpreted as
                // unsigned.
                return append(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
            case Value::Type::Real:
                return append(plist_new_real(*value.asReal()));
            case Value::Type::String:
                return encodeString(*value.asString());
            case Value::Type::Data: {
                const auto* bytes = value.asData();
                return append(plist_new_data(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            }
            case Value::Type::Array: {
                plist_t uids = plist_new_array();
                for (const auto& element : value.elements()) {
                    plist_array_append_item(uids, plist_new_uid(encode(element)));
                }
                plist_t object = plist_new_dict();
                plist_dict_set_item(object, "NS.objects", uids);
                return append(withClass(object, "NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}));
            }
            case Value::Type::Dictionary: {
                // A dictionary whose kArchivedClassKey member is a string is written as an
                // instance of that class, not as an NSMutableDictionary.
                if (const Value* className = value.find(kArchivedClassKey);
                    className != nullptr && className->isString()) {
                    return encodeInstance(value, *className->asString());
                }
                plist_t keys = plist_new_array();
                plist_t objects = plist_new_array();
                for (const auto& [key, member] : value.items()) {
                    // Keys go through encodeString, so a key used in several dictionaries is one
                    // shared string object.
                    plist_array_append_item(keys, plist_new_uid(encodeString(key)));
                    plist_array_append_item(objects, plist_new_uid(encode(member)));
                }
                plist_t object = plist_new_dict();
                plist_dict_set_item(object, "NS.keys", keys);
                plist_dict_set_item(object, "NS.objects", objects);
                return append(withClass(object, "NSMutableDictionary",
                                        {"NSMutableDictionary", "NSDictionary", "NSObject"}));
            }
        }
        // Reached only for a type the switch does not list; the result is nil's UID.
        return 0;
    }

    // key names the root's entry in $top. m_objects is released into the archive, so finish can be
    // called only once per Archiver.
    std::string finish(std::uint64_t rootUid, std::string_view key) {
        PlistPtr archive(plist_new_dict());
        plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
        plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, std::string(key).c_str(), plist_new_uid(rootUid));
        plist_dict_set_item(archive.get(), "$top", top);
        plist_dict_set_item(archive.get(), "$objects", m_objects.release());
        char* bytes = nullptr;
        std::uint32_t length = 0;
        // plist_to_bin allocates the output, which is copied and then freed with std::free. If no
        // bytes are produced, the result is an empty string.
        plist_to_bin(archive.get(), &bytes, &length);
        std::string out(bytes != nullptr ? std::string(bytes, length) : std::string());
        std::free(bytes);
        return out;
    }

private:
    // An object that coded its own keys, each member referred to by UID.
    std::uint64_t encodeInstance(const Value& value, const std::string& className) {
        // The kArchivedClassKey member is skipped because withClass writes the class as $class.
        // The class chain is the class name followed by NSObject.
        plist_t object = plist_new_dict();
        for (const auto& [key, member] : value.items()) {
            if (key != kArchivedClassKey) {
                plist_dict_set_item(object, key.c_str(), plist_new_uid(encode(member)));
            }
        }
        return append(withClass(object, className, {className.c_str(), "NSObject"}));
    }

    // The UID is the index the node now has, the last one in the array.
    std::uint64_t append(plist_t node) {
        plist_array_append_item(m_objects.get(), node);
        return plist_array_get_size(m_objects.get()) - 1;
    }

    // The same text always gets the same UID, so repeated strings are stored once.
    std::uint64_t encodeString(const std::string& text) {
        const auto it = m_strings.find(text);
        if (it != m_strings.end()) {
            return it->second;
        }
        const std::uint64_t uid = append(plist_new_string(text.c_str()));
        m_strings.emplace(text, uid);
        return uid;
    }

    // A class description is appended the first time its name is used, and every later object of
    // that class refers to the same UID. The chain lists the class and its superclasses in order.
    plist_t withClass(plist_t object,
                      const std::string& className,
                      std::initializer_list<const char*> chain) {
        auto it = m_classes.find(className);
        if (it == m_classes.end()) {
            plist_t entry = plist_new_dict();
            plist_dict_set_item(entry, "$classname", plist_new_string(className.c_str()));
            plist_t classes = plist_new_array();
            for (const char* name : chain) {
                plist_array_append_item(classes, plist_new_string(name));
            }
            plist_dict_set_item(entry, "$classes", classes);
            it = m_classes.emplace(className, append(entry)).first;
        }
        plist_dict_set_item(object, "$class", plist_new_uid(it->second));
        return object;
    }

    PlistPtr m_objects;
    std::map<std::string, std::uint64_t> m_strings;
    std::map<std::string, std::uint64_t> m_classes;
};

// Objects may be referred to from many places (an archiver stores a shared object once). Each UID is
// decoded once and its value handed out again (values share their containers), so an archive whose
// objects each refer twice to the next decodes in time linear in its size, not exponential.
class Unarchiver {
public:
    // Only node pointers are kept; they belong to the parsed archive, which unarchiveObject keeps
    // alive for the whole decode.
    explicit Unarchiver(plist_t objects) {
        m_objects.reserve(plist_array_get_size(objects));
        PlistArrayItems items(objects);
        for (plist_t item = items.next(); item != nullptr; item = items.next()) {
            m_objects.push_back(item);
        }
        // m_decoded runs parallel to m_objects, indexed by UID, with every entry starting as
        // Pending.
        m_decoded.resize(m_objects.size());
    }

    // The object a UID refers to, met `depth` references below the root.
    std::optional<Value> decodeUid(plist_t node, int depth) {
        if (plist_get_node_type(node) != PLIST_UID) {
            return std::nullopt;
        }
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        // UID 0 is nil and decodes to a null Value without touching the cache.
        if (uid == 0) {
            return Value();
        }
        if (uid >= m_decoded.size() || depth > kMaxDepth) {
            return std::nullopt;
        }
        Decoded& entry = m_decoded[uid];
        if (entry.state == Decoded::State::InProgress) {
            // A cycle: the object contains itself.
            return std::nullopt;
        }
        if (entry.state == Decoded::State::Done) {
            // Met again, maybe deeper than before: the nesting limit holds for this place too.
            if (depth + entry.height > kMaxDepth) {
                return std::nullopt;
            }
            return entry.value;
        }
        // Marking the entry before descending is what lets a reference back to this object be
        // caught as a cycle.
        entry.state = Decoded::State::InProgress;
        int height = 0;
        std::optional<Value> value = decodeObject(m_objects[uid], depth + 1, height);
        if (!value) {
            // Whatever fails, fails the whole archive: nothing is decoded after this.
            return std::nullopt;
        }
        // Stores the height along with the value, so a later meeting can check the nesting limit
        // without decoding again.
        entry = Decoded{Decoded::State::Done, height, *value};
        return value;
    }

private:
    struct Decoded {
        enum class State { Pending, InProgress, Done };
        State state = State::Pending;
        // How many references deep the object's own contents go (0 for a scalar or an empty
        // container).
        int height = 0;
        Value value;
    };

    // `height` is raised to the height of every object the instance refers to, plus one.
    std::optional<Value> decodeObject(plist_t node, int depth, int& height) {
        // Dictionary nodes are objects with a $class (arrays, dictionaries, NSNull or application
        // classes); anything else is a scalar read by plistScalarValue.
        if (plist_get_node_type(node) == PLIST_DICT) {
            return decodeInstance(node, depth, height);
        }
        return plistScalarValue(node);
    }

    // Only a successful decode counts toward height, and by then the member's cache entry is Done
    // or it was nil.
    std::optional<Value> decodeMember(plist_t node, int depth, int& height) {
        auto value = decodeUid(node, depth);
        if (value) {
            height = std::max(height, heightBelow(node));
        }
        return value;
    }

    // The height a reference adds to the object holding it: none for nil.
    int heightBelow(plist_t reference) const {
        std::uint64_t uid = 0;
        plist_get_uid_val(reference, &uid);
        // A string has height 0, so an array holding it gets 1, and a dictionary holding that
        // array gets 2.
        return uid == 0 ? 0 : m_decoded[uid].height + 1;
    }

    std::optional<Value> decodeInstance(plist_t node, int depth, int& height) {
        // An object with no readable class name is refused.
        const std::string className = classNameOf(node);
        if (className.empty()) {
            return std::nullopt;
        }
        if (className == "NSNull") {
            return Value();
        }
        plist_t objects = plist_dict_get_item(node, "NS.objects");
        plist_t keys = plist_dict_get_item(node, "NS.keys");
        // NS.keys marks a dictionary. Both arrays must exist and be the same size, and every key
        // must decode to a string.
        if (keys != nullptr) {
            if (objects == nullptr || plist_get_node_type(keys) != PLIST_ARRAY ||
                plist_get_node_type(objects) != PLIST_ARRAY ||
                plist_array_get_size(keys) != plist_array_get_size(objects)) {
                return std::nullopt;
            }
            Value dictionary = Value::dictionary();
            PlistArrayItems keyItems(keys);
            PlistArrayItems memberItems(objects);
            for (plist_t keyItem = keyItems.next(); keyItem != nullptr; keyItem = keyItems.next()) {
                auto key = decodeMember(keyItem, depth, height);
                // memberItems advances in step with keyItems; the equal sizes checked above keep
                // the two in line.
                auto member = decodeMember(memberItems.next(), depth, height);
                if (!key || !key->isString() || !member) {
                    return std::nullopt;
                }
                dictionary.set(*key->asString(), std::move(*member));
            }
            return dictionary;
        }
        // NS.objects without NS.keys is an array.
        if (objects != nullptr && plist_get_node_type(objects) == PLIST_ARRAY) {
            Value::Array elements;
            elements.reserve(plist_array_get_size(objects));
            PlistArrayItems items(objects);
            for (plist_t item = items.next(); item != nullptr; item = items.next()) {
                auto element = decodeMember(item, depth, height);
                if (!element) {
                    return std::nullopt;
                }
                elements.push_back(std::move(*element));
            }
            return Value::array(std::move(elements));
        }
        // An object with neither entry is read by its own coded keys. An NS.objects that is not an
        // array, with no NS.keys, is refused.
        if (objects == nullptr) {
            return decodeCodedKeys(node, className, depth, height);
        }
        return std::nullopt;
    }

    // An object of an application class: its keys hold UIDs or scalars stored in place.
    std::optional<Value> decodeCodedKeys(plist_t node, const std::string& className, int depth, int& height) {
        Value instance = Value::dictionary();
        // The class name goes under kArchivedClassKey, so Archiver writes this value back as an
        // instance of the same class.
        instance.set(kArchivedClassKey, Value(className));
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t member = nullptr;
            // The key string is allocated by plist_dict_next_item and freed after being copied; a
            // null key ends the iteration.
            plist_dict_next_item(node, it, &key, &member);
            if (key == nullptr) {
                break;
            }
            const std::string name(key);
            std::free(key);
            if (name == kArchivedClassKey) {
                continue;
            }
            // Members that are UIDs are decoded by reference; other members are scalars stored in
            // place.
            std::optional<Value> decoded = plist_get_node_type(member) == PLIST_UID
                                               ? decodeMember(member, depth, height)
                                               : plistScalarValue(member);
            if (!decoded) {
                ok = false;
                break;
            }
            instance.set(name, std::move(*decoded));
        }
        // The iterator is freed on every path, including after a failed member.
        std::free(it);
        return ok ? std::optional<Value>(std::move(instance)) : std::nullopt;
    }

    // $class must be a nonzero UID within the table that refers to a dictionary with a string
    // $classname. Any other case gives an empty name, which decodeInstance refuses.
    std::string classNameOf(plist_t instance) {
        plist_t classRef = plist_dict_get_item(instance, "$class");
        if (classRef == nullptr || plist_get_node_type(classRef) != PLIST_UID) {
            return {};
        }
        std::uint64_t uid = 0;
        plist_get_uid_val(classRef, &uid);
        if (uid == 0 || uid >= m_objects.size()) {
            return {};
        }
        plist_t entry = m_objects[uid];
        plist_t name =
            plist_get_node_type(entry) == PLIST_DICT ? plist_dict_get_item(entry, "$classname") : nullptr;
        return name != nullptr ? plistStringValue(name).value_or("") : std::string();
    }

    // The archive's objects by UID.
    std::vector<plist_t> m_objects;
    std::vector<Decoded> m_decoded;
};

}  // namespace

std::string archivedData(const Value& root, std::string_view key) {
    Archiver archiver;
    // A null root is written as UID 0, so the archive holds no object beyond "$null".
    const std::uint64_t uid = root.isNull() ? 0 : archiver.encode(root);
    return archiver.finish(uid, key);
}

std::optional<Value> unarchiveObject(std::string_view bytes, std::string_view key) {
    // The text must have at least 8 bytes, start with "bplist", fit the uint32 length
    // plist_from_bin takes, and pass plistBytesAreReadable before it is parsed.
    if (bytes.size() < 8 || bytes.substr(0, 6) != "bplist" ||
        bytes.size() > std::numeric_limits<std::uint32_t>::max() || !plistBytesAreReadable(bytes)) {
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistPtr archive(parsed);
    if (!archive || plist_get_node_type(archive.get()) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t objects = plist_dict_get_item(archive.get(), "$objects");
    plist_t top = plist_dict_get_item(archive.get(), "$top");
    if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY || top == nullptr ||
        plist_get_node_type(top) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t rootRef = plist_dict_get_item(top, std::string(key).c_str());
    // An archive without the requested root key yields a null Value, not a failure.
    if (rootRef == nullptr) {
        return Value();
    }
    // The root reference is met at depth 0.
    return Unarchiver(objects).decodeUid(rootRef, 0);
}

}  // namespace ns
