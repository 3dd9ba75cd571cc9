#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace ui {
class TableView;
}

// Class-level helpers that every part of the program calls: where the book database, covers and
// book folders live, the first-launch copy of the template database, cover saving, the backup
// exclusion mark, the network type, break marking in chapter HTML, time texts, the reader's font list,
// the device orientation, the user agents sent to the outside services, the key and time stamp of
// ZhuiShu chapter requests, percent escaping and colours from hexadecimal text.
//
// Nothing here keeps state between calls. The path, escaping, key and time-stamp helpers are safe
// on any thread (the download engines call them from their queues); the rest run on the main thread.
class Common {
public:
    Common() = delete;

    // Copies the bundle's template database to Library/BooksDB.sqlite when no file is there yet and
    // excludes the copy from backups. An existing database is never replaced.
    static void copyFavFils();

    // The library folder joined with a path stored relative to it.
    static std::string saveBookPath(const std::string& relativePath);
    // Library/BooksPics, created (with any missing parents) when absent.
    static std::string BookLocalPicDir();
    // Stores the cover as "<imgName>.jpg" in the cover folder (JPEG, highest quality) and answers the
    // file name, or "" when there is no image, it cannot be encoded or the write fails.
    static std::string saveBookCover(const gfx::ImagePtr& image, const std::string& imgName);
    // Marks the file at `path` as excluded from backups. false when no file exists there.
    static bool addSkipBackupAttributeToItemAtURL(const std::string& path);

    // "WIFI" or "2G/3G" by how the network is reached, nothing when it is not (blocks the caller
    // for the test).
    static std::optional<std::string> checkNetworkType();

    // Marks paragraph and heading breaks of chapter HTML with "@@@" so they survive the conversion
    // to plain text.
    static std::string replaceContentStr(const std::string& content);

    // Now in local time, "MM-dd hh:mm" (12-hour clock without an AM/PM mark).
    static std::string getTheCurrentTime();
    // How long ago `seconds` (since 1970, as the shelf stores it) was: "%d分钟前", "%d小时前",
    // "%d天前"; "123" for a moment in the future.
    static std::string timeConversion(float seconds);

    // The reader's font names; the setting "Corvanthe_Font_Style" indexes this list.
    static std::vector<std::string> getFontStyleArry();
    // true when the status bar is in a landscape orientation.
    static bool getDeviceDirection();

    // Hides the empty separator lines a plain table draws below its last row, when `list` (what the
    // table shows) holds at least one entry: an empty view becomes the table's footer and header.
    // An empty list leaves the table as it is.
    template <class List>
    static void setExtraCellLineHidden(ui::TableView& tableView, const List& list) {
        setExtraCellLineHidden(tableView, static_cast<std::size_t>(std::size(list)));
    }
    static void setExtraCellLineHidden(ui::TableView& tableView, std::size_t count);

    static std::string getSougouUserAgemt();
    static std::string getZhuiShuUserAgemt();

    // Whole seconds since 1970 ("%lld"), the fraction dropped.
    static std::string currentTimeDateSeconds();
    // One of the ZhuiShu chapter-request keys.
    static std::string getChapterContentKey();
    // Percent-escapes everything except ASCII letters, digits and "-_.~" (UTF-8 bytes, upper-case hex).
    static std::string encodeToPercentEscapeString(std::string_view text);

    // Opaque colour from six hexadecimal digits "rrggbb" (no "#").
    static gfx::Color getColor(std::string_view hex);
    // A 1×1 image at scale 1 filled with the colour.
    static gfx::ImagePtr createImageWithColor(const gfx::Color& color);
    // A looser reader of hexadecimal colour text ("#", "0X", white space); black when it cannot read.
    static gfx::Color hexStringToColor(std::string_view text);
    // The shared reachability monitor's last answer: "WIFI", "2G/3G", nothing when not reachable,
    // "waiting" before the monitor first reports.
    static std::optional<std::string> isNetWorkReachable();

    // Whether a book title matches the title-filter words.
    static bool isFilterWord(const std::string& title);
    // Which title-filter list applies: 1 passed (the stored flag or the online parameter "true"),
    // 0 not passed (the online parameter "false"), 2 not decided yet.
    static std::int64_t onlineConfigPassState();
};
