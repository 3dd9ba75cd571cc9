/*
 * Reads and writes the reader's settings in the standard user defaults, with each setter going
 * through store or storeMarks. Bookmarks are one archived list under kMarkKey. saveCurrentMark and
 * checkIfHasBookmark both load that list through Manager_getMark. Both match marks with
 * markStartsIn, by chapter text and by the start of the mark's stored range.
 */
#include "reader/E_CommonManager.h"

#include <algorithm>
#include <string>

#include "core/SettingsKeys.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"

namespace {

ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

void store(const std::string& key, std::int64_t value) {
    defaults().setInteger(key, value);
    defaults().synchronize();
}

void storeMarks(const std::vector<E_Mark>& marks) {
    const std::string bytes = E_Mark::archiveList(marks);
    defaults().setObject(E_CommonManager::kMarkKey, ns::Value::data(bytes));
    defaults().synchronize();
}

// The chapter number as a mark records it ("%d").
std::string chapterText(std::int64_t chapter) {
    return std::to_string(static_cast<int>(chapter));
}

// Whether the mark belongs to the chapter and starts inside the range.
bool markStartsIn(const E_Mark& mark, const std::string& chapter, ns::Range range) {
    if (mark.markChapter != chapter) {
        return false;
    }
    // Only the start of the stored range counts; its length is ignored.
    const std::size_t start = ns::rangeFromString(mark.markRange).location;
    // The start is checked before subtracting, so the difference cannot wrap, and no location +
    // length sum can overflow. For a range {100, 50}, starts 100 to 149 match and 150 does not. A
    // range of length 0 matches nothing.
    return start >= range.location && start - range.location < range.length;
}

}  // namespace

std::uint64_t E_CommonManager::fontSize() {
    auto size = static_cast<std::uint64_t>(defaults().integerForKey(settings_key::kFontSize));
    return size == 0 ? kDefaultFontSize : size;
}

void E_CommonManager::saveFontSize(std::uint64_t size) {
    store(settings_key::kFontSize, static_cast<std::int64_t>(size));
}

std::int64_t E_CommonManager::Manager_getReadTheme() {
    // objectForKey tells an absent key from a stored 0, which integerForKey alone cannot. A saved
    // 0 is therefore returned as 0, and only absence gives 1.
    return defaults().objectForKey(settings_key::kSavedTheme)
               ? defaults().integerForKey(settings_key::kSavedTheme)
               : 1;
}

void E_CommonManager::saveCurrentThemeID(std::int64_t theme) {
    store(settings_key::kSavedTheme, theme);
}

std::uint64_t E_CommonManager::Manager_getPageBefore() {
    return static_cast<std::uint64_t>(defaults().integerForKey(settings_key::kSavedPage));
}

void E_CommonManager::saveCurrentPage(std::int64_t page) {
    store(settings_key::kSavedPage, page);
}

std::uint64_t E_CommonManager::Manager_getChapterBefore() {
    return defaults().objectForKey(settings_key::kOpen)
               ? static_cast<std::uint64_t>(defaults().integerForKey(settings_key::kOpen))
               : 1;
}

void E_CommonManager::saveCurrentChapter(std::int64_t chapter) {
    store(settings_key::kOpen, chapter);
}

void E_CommonManager::saveCurrentMark(std::int64_t chapter,
                                      ns::Range chapterRange,
                                      const std::string& chapterContent) {
    // The range is clamped in UTF-16 units before the excerpt is cut. With content of 30 units and
    // a range {25, 10}, the excerpt is units 25 to 29. A location past the end gives an empty
    // excerpt. markRange still records the range as passed.
    const std::size_t contentLength = ns::utf16Length(chapterContent);
    const std::size_t location = std::min(chapterRange.location, contentLength);
    const std::size_t length = std::min(chapterRange.length, contentLength - location);
    const E_Mark mark{chapterText(chapter), ns::stringFromRange(chapterRange),
                      ns::substringUtf16(chapterContent, location, length),
                      ns::Date::format(ns::Date::now(), "yyyy-MM-dd")};
    ns::logLine("chapterRange == " + mark.markRange);

    std::vector<E_Mark> marks = Manager_getMark();
    if (!checkIfHasBookmark(chapterRange, chapter)) {
        marks.push_back(mark);
        storeMarks(marks);
        return;
    }
    // Removal uses the same test as checkIfHasBookmark, so every mark that made the check true
    // goes, including several stacked in one range. The new mark is not added.
    std::erase_if(marks,
                  [&](const E_Mark& stored) { return markStartsIn(stored, mark.markChapter, chapterRange); });
    storeMarks(marks);
}

bool E_CommonManager::checkIfHasBookmark(ns::Range range, std::int64_t chapter) {
    const std::string text = chapterText(chapter);
    for (const E_Mark& mark : Manager_getMark()) {
        if (markStartsIn(mark, text, range)) {
            return true;
        }
    }
    return false;
}

std::vector<E_Mark> E_CommonManager::Manager_getMark() {
    const std::optional<ns::Value> stored = defaults().objectForKey(kMarkKey);
    // Anything under the key that is not data reads as no marks.
    if (!stored || !stored->isData()) {
        return {};
    }
    const auto* bytes = stored->asData();
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A failed unarchive also gives an empty list. The next saveCurrentMark then overwrites the
    // unreadable bytes with a list holding only its new mark.
    return E_Mark::unarchiveList(view).value_or(std::vector<E_Mark>{});
}
