/*
 * Converts bookmarks to and from keyed-archive values: each mark becomes a dictionary tagged with
 * its class name. A list becomes an array stored under the root key. Decoding rejects anything not
 * tagged as a mark.
 */
#include "reader/E_Mark.h"

#include "platform/foundation/KeyedArchiver.h"

namespace {

constexpr const char* kRootKey = "root";

}  // namespace

ns::Value E_Mark::encode() const {
    return ns::Value::dictionary({{std::string(ns::kArchivedClassKey), ns::Value(std::string(kClassName))},
                                  {"kMarkChapter", ns::Value(markChapter)},
                                  {"kMarkRange", ns::Value(markRange)},
                                  {"kMarkContent", ns::Value(markContent)},
                                  {"kMarkTime", ns::Value(markTime)}});
}

std::optional<E_Mark> E_Mark::decode(const ns::Value& coded) {
    const ns::Value* className = coded.find(ns::kArchivedClassKey);
    if (className == nullptr || className->stringValue() != kClassName) {
        return std::nullopt;
    }
    // A key that was nil reads as an empty string, as a nil string shows.
    return E_Mark{coded["kMarkChapter"].stringValue(), coded["kMarkRange"].stringValue(),
                  coded["kMarkContent"].stringValue(), coded["kMarkTime"].stringValue()};
}

std::string E_Mark::archiveList(const std::vector<E_Mark>& marks) {
    // An empty list archives as an empty array, which unarchives to an empty vector.
    ns::Value list = ns::Value::array();
    for (const E_Mark& mark : marks) {
        list.append(mark.encode());
    }
    return ns::archivedData(list, kRootKey);
}

std::optional<std::vector<E_Mark>> E_Mark::unarchiveList(std::string_view bytes) {
    const std::optional<ns::Value> list = ns::unarchiveObject(bytes, kRootKey);
    if (!list || !list->isArray()) {
        return std::nullopt;
    }
    std::vector<E_Mark> marks;
    for (const ns::Value& element : list->elements()) {
        std::optional<E_Mark> mark = decode(element);
        // One element that does not decode as a mark fails the whole list rather than dropping
        // that element.
        if (!mark) {
            return std::nullopt;
        }
        marks.push_back(std::move(*mark));
    }
    return marks;
}
