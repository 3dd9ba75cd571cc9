#include "discovery/SearchHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"

namespace search_history {

std::string plistPath() {
    return ns::appendingPathComponent(ns::cachesDirectory(), "searchHistory.plist");
}

namespace {

// The file's root when it is a list; nothing for a file that cannot be read as one.
std::optional<ns::Value> readList(const std::string& path) {
    std::optional<ns::Value> root = ns::readPlistFile(path);
    if (!root || !root->isArray()) {
        return std::nullopt;
    }
    return root;
}

// Moves a file that is not a history out of the way, as the settings file is, so that the next
// write does not replace the user's bytes. False when it is still in the way.
bool keepAside(const std::string& path) {
    if (const std::optional<std::string> kept = ns::moveAside(path)) {
        ns::log("cannot read the search history {}; kept it as {}", path, ns::lastPathComponent(*kept));
        return true;
    }
    ns::log("cannot read the search history {}, nor move it aside ({}); searches will not be kept", path,
            std::strerror(errno));
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> read(const std::string& path) {
    if (!ns::FileManager::defaultManager().exists(path)) {
        return std::nullopt;
    }
    std::vector<std::string> entries;
    const std::optional<ns::Value> root = readList(path);
    if (!root) {
        keepAside(path);
        return entries;
    }
    for (const ns::Value& entry : root->elements()) {
        if (entry.isString()) {
            entries.push_back(*entry.asString());
        }
    }
    return entries;
}

bool write(const std::string& path, const std::vector<std::string>& entries) {
    // A file that appeared or was damaged since it was read is not written over either.
    if (ns::FileManager::defaultManager().exists(path) && !readList(path) && !keepAside(path)) {
        return false;
    }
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
