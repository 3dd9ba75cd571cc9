// JSON as the services answer it and as the shelf keeps task dictionaries.
#include "platform/foundation/Json.h"
#include "FuzzTarget.h"

MOYE_FUZZ_TARGET(json) {
    const auto value = ns::parseJson(fuzz::bytes(data, size));
    if (!value) {
        return 0;
    }
    const std::string compact = ns::toJson(*value);
    ns::toJson(*value, ns::JsonStyle::Pretty);
    // What it writes it reads back as the same value.
    const auto again = ns::parseJson(compact);
    FUZZ_CHECK(again);
    FUZZ_CHECK(ns::toJson(*again) == compact);
    return 0;
}
