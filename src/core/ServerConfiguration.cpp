/*
 * Server settings record; only mainURL comes from a dictionary.
 */
#include "core/ServerConfiguration.h"

ServerConfiguration::ServerConfiguration(const ns::Value& dictionary)
    : mainURL(dictionary["mainURL"].stringValue()) {}
