// Keyed archives: the download task dictionaries the shelf database keeps.
#include "FuzzTarget.h"
#include "core/DataController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"

namespace {

// Whether the value, with every shared part counted again at each place it stands, holds fewer than
// `budget` nodes. An archive that shares its objects decodes quickly, but writing or printing it
// again walks every place: the round trip is only tried where that walk is small.
bool smallerThan(const ns::Value& value, std::size_t& budget) {
    if (budget == 0) {
        return false;
    }
    --budget;
    for (const auto& element : value.elements()) {
        if (!smallerThan(element, budget)) {
            return false;
        }
    }
    for (const auto& [key, member] : value.items()) {
        if (!smallerThan(member, budget)) {
            return false;
        }
    }
    return true;
}

}  // namespace

MOYE_FUZZ_TARGET(keyed_archive) {
    const std::string_view input = fuzz::bytes(data, size);
    for (const std::string_view key :
         {std::string_view(DataController::kDownLoadInfoArchiveKey), std::string_view("root")}) {
        const auto value = ns::unarchiveObject(input, key);
        if (!value) {
            continue;
        }
        // However its parts are shared and however deep they stand, it prints within the limit.
        FUZZ_CHECK(value->description().size() <= ns::Value::kDescriptionLimit);
        std::size_t budget = 100000;
        if (!smallerThan(*value, budget)) {
            continue;
        }
        // What it reads it writes again, and reads back the same.
        const auto again = ns::unarchiveObject(ns::archivedData(*value, key), key);
        FUZZ_CHECK(again);
        FUZZ_CHECK(ns::toJson(*again) == ns::toJson(*value));
    }
    return 0;
}
