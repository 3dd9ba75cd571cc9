/*
 * Locates and reads the application's resource bundle. main() lazily creates one shared Bundle
 * under a mutex, at the first path that exists among: a "resources" folder beside the executable,
 * $MOYE_BUNDLE, or the build folder. Failing those, it falls back to the source tree's resources.
 * A resource is looked up directly in the requested folder first, then in each localization folder
 * in a fixed order. Info.plist and the .strings tables are read on first use and cached under the
 * bundle's own mutex. parseStringsFile reads the "key" = "value"; format from UTF-16 in either
 * byte order, or from other bytes through toUtf16.
 */
#include "platform/foundation/Bundle.h"

#include "BuildPaths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Strings.h"

namespace fs = std::filesystem;

namespace ns {

namespace {

std::mutex& mainMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Bundle>& mainInstance() {
    static std::unique_ptr<Bundle> instance;
    return instance;
}

// Bundles replaced by resetMainForTesting() stay alive for references still held.
std::vector<std::unique_ptr<Bundle>>& retired() {
    static std::vector<std::unique_ptr<Bundle>> instances;
    return instances;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    // An empty path is false. The error_code overloads make a missing or unreadable path return
    // false instead of throwing.
    return !path.empty() && fs::is_directory(path, ec);
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string locateMainBundle() {
    std::error_code ec;
    // Failing to read /proc/self/exe just skips to the next candidate.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (executable.parent_path() / "resources").string();
        if (isDirectory(beside)) {
            return beside;
        }
    }
    // The environment variable counts only when it names an existing directory.
    if (const char* env = std::getenv("MOYE_BUNDLE"); env && isDirectory(env)) {
        return env;
    }
    if (isDirectory(MOYE_BUNDLE_BUILD_DIR)) {
        return MOYE_BUNDLE_BUILD_DIR;
    }
    // This last fallback is returned without checking that it exists.
    return std::string(MOYE_SOURCE_DIR) + "/resources";
}

// A leading dot in the type is dropped. For example, ("Info", ".plist") and ("Info", "plist") both
// give "Info.plist", while ("Info", "") gives "Info".
std::string fileName(const std::string& name, const std::string& type) {
    std::string extension = type;
    if (!extension.empty() && extension.front() == '.') {
        extension.erase(0, 1);
    }
    return extension.empty() ? name : name + "." + extension;
}

// Reads a quoted string starting after its opening quote; `i` ends after the closing quote.
std::optional<std::string> readQuoted(std::u16string_view s, std::size_t& i) {
    std::u16string out;
    while (i < s.size()) {
        const char16_t c = s[i++];
        if (c == u'"') {
            return fromUtf16(out);
        }
        if (c != u'\\') {
            out.push_back(c);
            continue;
        }
        if (i >= s.size()) {
            return std::nullopt;
        }
        const char16_t e = s[i++];
        switch (e) {
            case u'n':
                out.push_back(u'\n');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u'U':
            case u'u': {
                char16_t unit = 0;
                int digits = 0;
                while (digits < 4 && i < s.size()) {
                    const char16_t h = s[i];
                    int v = -1;
                    if (h >= u'0' && h <= u'9') {
                        v = h - u'0';
                    } else if (h >= u'a' && h <= u'f') {
                        v = h - u'a' + 10;
                    } else if (h >= u'A' && h <= u'F') {
                        v = h - u'A' + 10;
                    }
                    if (v < 0) {
                        break;
                    }
                    unit = static_cast<char16_t>(unit * 16 + v);
                    ++digits;
                    ++i;
                }
                out.push_back(unit);
                break;
            }
            default:
                out.push_back(e);
        }
    }
    // Running out of text before the closing quote fails the token.
    return std::nullopt;
}

bool isBareCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'$' || c == u'/' || c == u':' || c == u'-';
}

// Skips white space and comments.
void skipBlank(std::u16string_view s, std::size_t& i) {
    while (i < s.size()) {
        const char16_t c = s[i];
        // 0xFEFF is skipped as blank, so a byte-order mark left at the start of decoded text does
        // no harm.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xFEFF) {
            ++i;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            while (i < s.size() && s[i] != u'\n') {
                ++i;
            }
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const std::size_t end = s.find(u"*/", i + 2);
            // An unclosed block comment runs to the end of the text.
            i = end == std::u16string_view::npos ? s.size() : end + 2;
        } else {
            return;
        }
    }
}

std::optional<std::string> readToken(std::u16string_view s, std::size_t& i) {
    if (i >= s.size()) {
        return std::nullopt;
    }
    if (s[i] == u'"') {
        ++i;
        return readQuoted(s, i);
    }
    const std::size_t start = i;
    while (i < s.size() && isBareCharacter(s[i])) {
        ++i;
    }
    // A character that can start neither a quoted nor a bare token fails the read.
    if (i == start) {
        return std::nullopt;
    }
    return fromUtf16(s.substr(start, i - start));
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view bytes) {
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // This is UTF-16 little-endian after its byte-order mark. The i + 1 bound drops an odd
        // trailing byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                 static_cast<unsigned char>(bytes[i + 1])));
        }
    } else {
        text = toUtf16(bytes);
    }
    // Empty or blank-only text gives an empty table, not a failure.
    std::map<std::string, std::string> table;
    std::size_t i = 0;
    while (true) {
        skipBlank(text, i);
        if (i >= text.size()) {
            return table;
        }
        auto key = readToken(text, i);
        if (!key) {
            return std::nullopt;
        }
        skipBlank(text, i);
        if (i < text.size() && text[i] == u';') {
            // "key"; maps the key to itself.
            ++i;
            // emplace keeps an earlier value. So "a" = "1"; followed by "a"; still maps a to 1.
            table.emplace(*key, *key);
            continue;
        }
        if (i >= text.size() || text[i] != u'=') {
            // Any syntax error fails the whole file, not just one entry.
            return std::nullopt;
        }
        ++i;
        skipBlank(text, i);
        auto value = readToken(text, i);
        if (!value) {
            return std::nullopt;
        }
        skipBlank(text, i);
        if (i >= text.size() || text[i] != u';') {
            return std::nullopt;
        }
        ++i;
        // A repeated key = value pair replaces the earlier value. For example, "a" = "1"; "a" =
        // "2"; maps a to 2.
        table.insert_or_assign(*key, *value);
    }
}

Bundle::Bundle(std::string path) : m_path(std::move(path)) {}

Bundle& Bundle::main() {
    std::lock_guard lock(mainMutex());
    auto& instance = mainInstance();
    if (!instance) {
        instance = std::make_unique<Bundle>(locateMainBundle());
    }
    // The returned reference stays valid after resetMainForTesting(), because the replaced bundle
    // is kept alive.
    return *instance;
}

void Bundle::resetMainForTesting() {
    std::lock_guard lock(mainMutex());
    auto& instance = mainInstance();
    if (instance) {
        // The next main() call then creates a fresh bundle from locateMainBundle().
        retired().push_back(std::move(instance));
    }
}

const std::vector<std::string>& Bundle::localizations() {
    // The same order serves both resource lookup and the merging of string tables, and the first
    // match wins in both.
    static const std::vector<std::string> order = {"zh-Hans.lproj", "zh_CN.lproj", "en.lproj", "Base.lproj"};
    return order;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type,
                                                   const std::string& subdirectory) const {
    const std::string file = fileName(name, type);
    // Only an empty name with an empty type gives an empty file name.
    if (file.empty()) {
        return std::nullopt;
    }
    const std::string folder = appendingPathComponent(m_path, subdirectory);
    std::string candidate = appendingPathComponent(folder, file);
    // A copy directly in the folder takes precedence over any localized copy.
    if (isFile(candidate) || isDirectory(candidate)) {
        return candidate;
    }
    for (const std::string& localization : localizations()) {
        candidate = appendingPathComponent(appendingPathComponent(folder, localization), file);
        if (isFile(candidate) || isDirectory(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Bundle::pathsForResources(const std::string& type,
                                                   const std::string& subdirectory) const {
    std::string extension = type;
    if (!extension.empty() && extension.front() == '.') {
        extension.erase(0, 1);
    }
    const std::string folder = appendingPathComponent(m_path, subdirectory);
    std::vector<std::string> paths;
    const auto names = FileManager::defaultManager().contentsOfDirectory(folder);
    if (!names) {
        // A folder that cannot be listed gives an empty list.
        return paths;
    }
    for (const std::string& name : *names) {
        // An empty type lists every entry in the folder.
        if (extension.empty() || pathExtension(name) == extension) {
            paths.push_back(appendingPathComponent(folder, name));
        }
    }
    return paths;
}

const Value& Bundle::infoDictionary() const {
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        auto info = readPlistFile(appendingPathComponent(m_path, "Info.plist"));
        // A missing or non-dictionary Info.plist is cached as an empty dictionary, so it is not
        // read again. The returned reference stays valid because m_info is set only once.
        m_info = info && info->isDictionary() ? *info : Value::dictionary();
    }
    return *m_info;
}

const Value& Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    return infoDictionary()[key];
}

std::string Bundle::bundleIdentifier() const {
    return objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
}

std::string Bundle::localizedString(const std::string& key,
                                    const std::string& value,
                                    const std::string& table) const {
    // Each table is read once per bundle and cached by name, so later changes to the files are not
    // seen.
    const std::string tableName = table.empty() ? "Localizable" : table;
    std::lock_guard lock(m_mutex);
    auto loaded = m_tables.find(tableName);
    if (loaded == m_tables.end()) {
        std::map<std::string, std::string> merged;
        std::vector<std::string> folders;
        for (const std::string& localization : localizations()) {
            folders.push_back(appendingPathComponent(m_path, localization));
        }
        // The bundle root comes last, after all the localization folders.
        folders.push_back(m_path);
        for (const std::string& folder : folders) {
            const auto bytes = readFile(appendingPathComponent(folder, tableName + ".strings"));
            if (!bytes) {
                continue;
            }
            // An unreadable or unparseable file is skipped entirely, and lookup moves on to the
            // next folder.
            if (auto entries = parseStringsFile(*bytes)) {
                // The first localization that has a key wins.
                merged.insert(entries->begin(), entries->end());
            }
        }
        loaded = m_tables.emplace(tableName, std::move(merged)).first;
    }
    const auto entry = loaded->second.find(key);
    if (entry != loaded->second.end()) {
        return entry->second;
    }
    // A missing key returns the given value, or the key itself when no value is given.
    return value.empty() ? key : value;
}

}  // namespace ns
