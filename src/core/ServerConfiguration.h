#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

// A record of server settings. Only the main address is read from a dictionary; the number and the
// two lists start empty (null) and are set by whoever fills the record.
class ServerConfiguration {
public:
    ServerConfiguration() = default;
    // Takes "mainURL" from the dictionary.
    explicit ServerConfiguration(const ns::Value& dictionary);

    std::int32_t serverNum = 0;
    std::string mainURL;
    ns::Value serverClassList;
    ns::Value parseOfLevels;
};
