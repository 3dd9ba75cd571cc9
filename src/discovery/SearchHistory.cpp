#include "discovery/SearchHistory.h"

#include <algorithm>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"

namespace search_history {

std::string plistPath() {
    return ns::appendingPathComponent(ns::cachesDirectory(), "searchHistory.plist");
}

std::optional<std::vector<std::string>> read(const std::string& path) {
    if (!ns::FileManager::defaultManager().exists(path)) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    std::optional<ns::Value> root = ns::readPlistFile(path);
    if (root && root->isArray()) {
        for (const ns::Value& entry : root->elements()) {
            if (entry.isString()) {
                entries.push_back(*entry.asString());
            }
        }
    }
    return entries;
}

bool write(const std::string& path, const std::vector<std::string>& entries) {
    ns::Value::Array array;
    for (const std::string& entry : entries) {
        array.emplace_back(entry);
    }
    return ns::writePlistFile(path, ns::Value::array(std::move(array)));
}

void record(std::vector<std::string>& entries, const std::string& text) {
    std::erase(entries, text);
    entries.insert(entries.begin(), text);
    if (entries.size() > kMaxEntries) {
        entries.pop_back();
    }
}

}  // namespace search_history
