// The two answers the application reads about itself: the analytics service's online parameters
// (one JSON object, each parameter read as text) and the store lookup (the version of its first
// result, compared with the running one).
#include "FuzzTarget.h"
#include "core/Pigeon.h"
#include "platform/sdk/Analytics.h"

MOYE_FUZZ_TARGET(app_configuration) {
    const std::string input(fuzz::bytes(data, size));
    if (const auto parameters = sdk::Analytics::parametersFromAnswer(input)) {
        FUZZ_CHECK(parameters->isDictionary());
        for (const std::string& name : parameters->keys()) {
            sdk::Analytics::parameterText(*parameters, name);
        }
        for (const char* name : {"isPass66", "ZhuiShuUserAgent", "SouGouUserAgent"}) {
            sdk::Analytics::parameterText(*parameters, name);
        }
    }
    if (const auto version = Pigeon::versionFromLookup(input)) {
        // A version is never newer than itself.
        FUZZ_CHECK(Pigeon::isLatest(*version, *version));
        Pigeon::isLatest(*version, "1.0");
        Pigeon::isLatest("1.0", *version);
    }
    return 0;
}
