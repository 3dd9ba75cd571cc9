#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

// A bookmark of the earlier reader views: the chapter number as text, the marked range as a range
// string, the marked text and the day it was made. Archived under its class name, so a stored list
// decodes only into marks.
struct E_Mark {
    std::string markChapter;
    std::string markRange;
    std::string markContent;
    std::string markTime;

    static constexpr std::string_view kClassName = "E_Mark";

    // The coded keys "kMarkChapter", "kMarkRange", "kMarkContent", "kMarkTime" and the class name.
    ns::Value encode() const;
    // Nothing when the object was archived under another class name or is not an object at all.
    static std::optional<E_Mark> decode(const ns::Value& coded);

    // A keyed archive of the list, and the list back; nothing when the bytes are not such an archive
    // or hold anything but marks.
    static std::string archiveList(const std::vector<E_Mark>& marks);
    static std::optional<std::vector<E_Mark>> unarchiveList(std::string_view bytes);

    bool operator==(const E_Mark&) const = default;
};
