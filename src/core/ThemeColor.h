#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Color.h"

// The colours of the application's chrome in the theme the user picked. The theme is the setting
// "ThemeSaveKey" (one of the nine "ThemeName_..." names), read again at every call, so a screen
// that asks after "ThemeChangedNotificationName" gets the new theme's colour.
class ThemeColor : public gfx::Color {
public:
    static constexpr const char* kThemeChangedNotification = "ThemeChangedNotificationName";
    static constexpr const char* kThemeSaveKey = "ThemeSaveKey";

    // The colour at a position ("Title", "TitleHighlighted", "Title2", "comicCellBG") of the
    // stored theme. `name` is not read: every caller passes nothing. A position the table does not
    // know gives pure blue in the first theme and pure red in every other; a stored value that
    // names no theme takes the reds of the last row.
    static gfx::Color colorNamed(const std::optional<std::string>& name, const std::string& position);
};
