// Keyed archives: the download task dictionaries the shelf database keeps.
#include "FuzzTarget.h"
#include "core/DataController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"

MOYE_FUZZ_TARGET(keyed_archive) {
    const std::string_view input = fuzz::bytes(data, size);
    for (const std::string_view key :
         {std::string_view(DataController::kDownLoadInfoArchiveKey), std::string_view("root")}) {
        const auto value = ns::unarchiveObject(input, key);
        if (!value) {
            continue;
        }
        // What it reads it writes again, and reads back the same.
        const auto again = ns::unarchiveObject(ns::archivedData(*value, key), key);
        FUZZ_CHECK(again);
        FUZZ_CHECK(ns::toJson(*again) == ns::toJson(*value));
    }
    return 0;
}
