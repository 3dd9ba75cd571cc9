// Property lists: the preferences, the hosts table, the bundle's Info.plist, XML or binary.
#include "platform/foundation/Plist.h"
#include "FuzzTarget.h"

MOYE_FUZZ_TARGET(plist) {
    const auto value = ns::parsePlist(fuzz::bytes(data, size));
    if (value) {
        ns::parsePlist(ns::toXmlPlist(*value));
    }
    return 0;
}
