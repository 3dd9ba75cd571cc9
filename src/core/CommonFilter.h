#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ns {
class Bundle;
}

// The title-filter words for a pass state (see Common::onlineConfigPassState): the bundle's word
// list of that state ("Filter_Part" for 1, "Filter_All" for 0, "Filter_Default" otherwise), else
// "Filter_Default", else the built-in list. A list that is missing, is not UTF-8 or holds no word
// counts as missing. Common::isFilterWord fills its list with this once per run.
std::vector<std::string> titleFilterWords(const ns::Bundle& bundle, std::int64_t passState);
