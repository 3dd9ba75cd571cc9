/*
 * Turns the theme name stored in user defaults into colours. storedThemeIndex reads the setting on
 * every call and finds its row in kThemes by exact comparison. colorNamed takes that row, or
 * kUnknownTheme when there is no match, and hands the requested position's string to
 * Common::getColor. The observer functions register a paint callback for the theme-changed
 * notification, tied either to a ui::Lifetime or to no owner at all. The followTheme forms call
 * the callback once before they register it.
 */
#include "core/ThemeColor.h"

#include <array>
#include <string_view>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Lifetime.h"

namespace {

// One theme's colour strings, one for each position colorNamed knows, under the name the setting
// stores.
struct ThemeRow {
    std::string_view theme;
    std::string_view title;
    std::string_view titleHighlighted;
    std::string_view title2;
    std::string_view comicCellBG;
};

// The table the picker's themes draw from, in the order the lookup compares the names.
constexpr std::array<ThemeRow, 9> kThemes{{
    {
        .theme = "ThemeName_MEDFBlue",
        .title = "4bc8b6",
        .titleHighlighted = "4bc8b6",
        .title2 = "4bc8b6",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_CHINARed",
        .title = "ea413c",
        .titleHighlighted = "ea413c",
        .title2 = "ea413c",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_GLC",
        .title = "ff7d1b",
        .titleHighlighted = "ff7d1b",
        .title2 = "ff7d1b",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_TFS",
        .title = "ed8188",
        .titleHighlighted = "ed8188",
        .title2 = "ed8188",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_QIANBlue",
        .title = "13a9ef",
        .titleHighlighted = "04aefe",
        .title2 = "2ab2f1",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_Purple",
        .title = "8875cc",
        .titleHighlighted = "8875cc",
        .title2 = "8875cc",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_Yellow",
        .title = "f8b500",
        .titleHighlighted = "ffba00",
        .title2 = "f9c100",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_Green",
        .title = "49ce80",
        .titleHighlighted = "49ce80",
        .title2 = "49ce80",
        .comicCellBG = "f6f6f6",
    },
    {
        .theme = "ThemeName_Black",
        .title = "333333",
        .titleHighlighted = "1f1f1f",
        .title2 = "535353",
        .comicCellBG = "f6f6f6",
    },
}};

// What a stored value that names no theme (or no value at all) is drawn in.
constexpr ThemeRow kUnknownTheme{
    .theme = "",
    .title = "ff3333",
    .titleHighlighted = "fe0707",
    .title2 = "fe5353",
    .comicCellBG = "f6f6f6",
};

}  // namespace

const std::vector<std::string>& ThemeColor::themeNames() {
    // Built from kThemes in table order on the first call and then kept, so the returned reference
    // stays valid; the language makes this static initialisation thread-safe.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const ThemeRow& row : kThemes) {
            list.emplace_back(row.theme);
        }
        return list;
    }();
    return names;
}

std::optional<std::size_t> ThemeColor::storedThemeIndex() {
    const std::optional<std::string> stored = ns::UserDefaults::standard().stringForKey(kThemeSaveKey);
    // A missing setting gives nothing, the same answer as a stored value that matches no row.
    if (!stored) {
        return std::nullopt;
    }
    // The first exact match wins, so index 0 always means the first row of kThemes.
    for (size_t i = 0; i < kThemes.size(); ++i) {
        if (kThemes[i].theme == *stored) {
            return i;
        }
    }
    return std::nullopt;
}

gfx::Color ThemeColor::colorNamed(const std::optional<std::string>& /*name*/, const std::string& position) {
    // The setting is read again on every call, so after a change the next call already gets the
    // new theme.
    const std::optional<std::size_t> index = storedThemeIndex();
    // An absent or unmatched setting draws the four known positions from kUnknownTheme.
    const ThemeRow* row = index ? &kThemes[*index] : &kUnknownTheme;
    // Only the unknown-position fallback uses this flag; with no stored theme it is false, so that
    // case gives Color(1, 0, 0).
    const bool firstTheme = index && *index == 0;
    // Positions compare with case, so "title" matches none of them and reaches the fallback.
    if (position == "Title") {
        return Common::getColor(row->title);
    }
    if (position == "TitleHighlighted") {
        return Common::getColor(row->titleHighlighted);
    }
    if (position == "comicCellBG") {
        return Common::getColor(row->comicCellBG);
    }
    if (position == "Title2") {
        return Common::getColor(row->title2);
    }
    return firstTheme ? gfx::Color(0, 0, 1) : gfx::Color(1, 0, 0);
}

ns::ObserverToken ThemeColor::onThemeChange(ui::Lifetime& scope, std::function<void()> repaint) {
    // The repaint is moved into the observer's closure and the notification itself is not passed
    // on.
    return scope.observe(kThemeChangedNotification,
                         [repaint = std::move(repaint)](const ns::Notification&) { repaint(); });
}

ns::ObserverToken ThemeColor::followTheme(ui::Lifetime& scope, std::function<void()> paint) {
    // Painting first draws the caller in the current theme before any change arrives.
    paint();
    return onThemeChange(scope, std::move(paint));
}

ns::ObserverToken ThemeColor::followTheme(std::function<void()> paint) {
    paint();
    // Unlike the scoped forms, this registers directly with the default centre on the main queue
    // and passes no owner object.
    return ns::NotificationCenter::defaultCenter().addObserverForName(
        kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
        [paint = std::move(paint)](const ns::Notification&) { paint(); });
}
