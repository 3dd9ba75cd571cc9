#pragma once

#include <string>

namespace ns {

// A random (version 4) UUID in NSUUID's text form: upper-case hex in 8-4-4-4-12 groups,
// e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string uuidString();

}  // namespace ns
