/*
 * Gives the application's container folders under a home taken from the environment, plus
 * NSString-style helpers that join and split paths as text. Every directory getter goes through
 * homeDirectory(), which reads the environment at each call and runs ensureLayout before
 * returning. The string helpers only work on the text and never consult the file system.
 */
#include "platform/foundation/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace ns {

namespace {

std::string defaultHome() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp.
    std::string base = home && *home ? home : "/tmp";
    return base + "/.local/share/moye";
}

// Creates the container's folders the first time a home is used in this process.
void ensureLayout(const std::string& home) {
    static std::mutex mutex;
    static std::set<std::string> prepared;
    std::lock_guard lock(mutex);
    // A home seen before is skipped only while its Preferences folder still exists, so a layout
    // deleted since then is created again.
    if (prepared.contains(home) && std::filesystem::is_directory(home + "/Library/Preferences")) {
        return;
    }
    // Errors from creating the folders are ignored here.
    std::error_code ignored;
    for (const char* sub : {"Library/Caches", "Library/Preferences", "Documents", "tmp"}) {
        std::filesystem::create_directories(std::filesystem::path(home) / sub, ignored);
    }
    prepared.insert(home);
}

std::string trimTrailingSlashes(std::string path) {
    // The size > 1 test keeps "/" as the root instead of emptying it.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string homeDirectory() {
    const char* env = std::getenv("MOYE_HOME");
    std::string home = trimTrailingSlashes(env && *env ? env : defaultHome());
    ensureLayout(home);
    return home;
}

std::string libraryDirectory() {
    return homeDirectory() + "/Library";
}

std::string cachesDirectory() {
    return homeDirectory() + "/Library/Caches";
}

std::string preferencesDirectory() {
    return homeDirectory() + "/Library/Preferences";
}

std::string documentsDirectory() {
    return homeDirectory() + "/Documents";
}

std::string temporaryDirectory() {
    return homeDirectory() + "/tmp";
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    // Leading slashes are dropped from the component, so "a/b/" + "/c" becomes "a/b" and "c",
    // giving "a/b/c" rather than "a/b//c".
    while (!component.empty() && component.front() == '/') {
        component.remove_prefix(1);
    }
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    if (component.empty()) {
        return out;
    }
    // After trimming, out ends in '/' only when it is "/", so "/" + "c" gives "/c". An empty path
    // gives the bare component.
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    out.append(component);
    return out;
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    // With no slash, or when the path is "/" itself, the whole path is the answer: "/" gives "/"
    // and "c.txt" gives "c.txt".
    if (slash == std::string_view::npos || path.size() == 1) {
        return std::string(path);
    }
    return std::string(path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    // A single leading slash means the parent is the root, so "/a" gives "/".
    if (slash == 0) {
        return "/";
    }
    return std::string(path.substr(0, slash));
}

std::string pathExtension(std::string_view path) {
    const std::string last = lastPathComponent(path);
    const std::size_t dot = last.rfind('.');
    // A dot at index 0 marks a hidden name, not an extension: ".profile" has none, while
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return last.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
    const std::string extension = pathExtension(path);
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    if (extension.empty()) {
        return out;
    }
    // Cuts the extension and its dot off the trimmed end, which is where lastPathComponent found
    // them: "a/c.txt/" gives "a/c".
    out.resize(out.size() - extension.size() - 1);
    return out;
}

std::string appendingPathExtension(std::string_view path, std::string_view extension) {
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    if (extension.empty()) {
        return out;
    }
    out += '.';
    out.append(extension);
    return out;
}

}  // namespace ns
