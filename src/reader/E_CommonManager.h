#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SettingsKeys.h"
#include "platform/foundation/Range.h"
#include "reader/E_Mark.h"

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

    // Bookmarks of the earlier reader views, a keyed archive of marks under kMarkKey. Saving a range
    // that already holds a mark of the chapter removes every such mark instead (a toggle); otherwise
    // it adds a mark of the range's text (clamped to the content) dated today ("yyyy-MM-dd").
    static void saveCurrentMark(std::int64_t chapter,
                                ns::Range chapterRange,
                                const std::string& chapterContent);
    // Whether a stored mark of the chapter starts inside the range.
    static bool checkIfHasBookmark(ns::Range range, std::int64_t chapter);
    // The stored marks; empty when none are stored or the stored bytes are not a list of marks.
    static std::vector<E_Mark> Manager_getMark();

    static constexpr const char* kMarkKey = settings_key::kEarlierMarks;

    static constexpr std::uint64_t kDefaultFontSize = 20;
    static constexpr std::uint64_t kMinimumFontSize = 11;
    static constexpr std::uint64_t kMaximumFontSize = 56;
};
