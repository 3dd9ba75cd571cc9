#include "reader/E_CommonManager.h"

#include <string>

#include "platform/foundation/UserDefaults.h"

namespace {

ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

void store(const std::string& key, std::int64_t value) {
    defaults().setInteger(key, value);
    defaults().synchronize();
}

}  // namespace

std::uint64_t E_CommonManager::fontSize() {
    auto size = static_cast<std::uint64_t>(defaults().integerForKey("Corvanthe_Font_Size"));
    return size == 0 ? kDefaultFontSize : size;
}

void E_CommonManager::saveFontSize(std::uint64_t size) {
    store("Corvanthe_Font_Size", static_cast<std::int64_t>(size));
}

std::int64_t E_CommonManager::Manager_getReadTheme() {
    return defaults().objectForKey("saveTheme") ? defaults().integerForKey("saveTheme") : 1;
}

void E_CommonManager::saveCurrentThemeID(std::int64_t theme) {
    store("saveTheme", theme);
}

std::uint64_t E_CommonManager::Manager_getPageBefore() {
    return static_cast<std::uint64_t>(defaults().integerForKey("savePage"));
}

void E_CommonManager::saveCurrentPage(std::int64_t page) {
    store("savePage", page);
}

std::uint64_t E_CommonManager::Manager_getChapterBefore() {
    return defaults().objectForKey("open") ? static_cast<std::uint64_t>(defaults().integerForKey("open")) : 1;
}

void E_CommonManager::saveCurrentChapter(std::int64_t chapter) {
    store("open", chapter);
}
