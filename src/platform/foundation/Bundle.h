#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace ns {

// A folder of resources, as NSBundle. The main bundle is <folder of the executable>/resources when
// that exists, else $MOYE_BUNDLE, else the build's bundle folder, else the source tree's resources/.
//
// Resources are looked up in the bundle folder first, then in the localization folders in the
// order zh-Hans.lproj, zh_CN.lproj, en.lproj, Base.lproj.
class Bundle {
public:
    explicit Bundle(std::string path);

    static Bundle& main();
    // Forgets the main bundle so that the next main() looks again (tests that change $MOYE_BUNDLE).
    static void resetMainForTesting();

    const std::string& bundlePath() const { return m_path; }
    const std::string& resourcePath() const { return m_path; }

    // "name" + "type" ("png" or ".png" or empty when the name has its extension), optionally inside
    // a sub-folder of the bundle. Nothing when there is no such file.
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& type,
                                               const std::string& subdirectory = "") const;
    // Every file with this extension in the folder (not localized ones), sorted.
    std::vector<std::string> pathsForResources(const std::string& type,
                                               const std::string& subdirectory = "") const;

    // Info.plist as a dictionary (empty when missing).
    const Value& infoDictionary() const;
    const Value& objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleIdentifier() const;

    // The translation of `key` in <table>.strings (Localizable when empty) of the first localization
    // that has it; `value` when given and the key is missing, else the key itself.
    std::string localizedString(const std::string& key,
                                const std::string& value = "",
                                const std::string& table = "") const;

    // The localization folders searched, in order.
    static const std::vector<std::string>& localizations();

private:
    std::string m_path;
    mutable std::mutex m_mutex;
    mutable std::optional<Value> m_info;
    // table name → key → text, merged over the localizations (first wins).
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables;
};

// Reads a .strings file ("key" = "value"; with comments), UTF-8 or UTF-16 with a byte-order mark.
std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view bytes);

}  // namespace ns
