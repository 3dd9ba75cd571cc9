#pragma once

#include <cstdint>

// The reader's small settings around the user defaults. Every writer stores its value and
// synchronises the defaults at once.
class E_CommonManager {
public:
    E_CommonManager() = delete;

    // "Corvanthe_Font_Size": the font size of both font-size controls; 20 when absent or 0.
    static std::uint64_t fontSize();
    static void saveFontSize(std::uint64_t size);
    // "saveTheme": the last chosen colour-style button (1 to 9); 1 when absent.
    static std::int64_t Manager_getReadTheme();
    static void saveCurrentThemeID(std::int64_t theme);
    // "savePage" (0 when absent) and "open" (1 when absent): kept for the earlier reader views.
    static std::uint64_t Manager_getPageBefore();
    static void saveCurrentPage(std::int64_t page);
    static std::uint64_t Manager_getChapterBefore();
    static void saveCurrentChapter(std::int64_t chapter);

    static constexpr std::uint64_t kDefaultFontSize = 20;
    static constexpr std::uint64_t kMinimumFontSize = 11;
    static constexpr std::uint64_t kMaximumFontSize = 56;
};
