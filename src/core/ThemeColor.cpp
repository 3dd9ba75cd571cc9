#include "core/ThemeColor.h"

#include <array>
#include <string_view>

#include "core/Common.h"
#include "platform/foundation/UserDefaults.h"

namespace {

struct ThemeRow {
    std::string_view theme;
    std::string_view title;
    std::string_view titleHighlighted;
    std::string_view title2;
    std::string_view comicCellBG;
};

// The table the picker's themes draw from, in the order the lookup compares the names.
constexpr std::array<ThemeRow, 9> kThemes{{
    {"ThemeName_MEDFBlue", "4bc8b6", "4bc8b6", "4bc8b6", "f6f6f6"},
    {"ThemeName_CHINARed", "ea413c", "ea413c", "ea413c", "f6f6f6"},
    {"ThemeName_GLC", "ff7d1b", "ff7d1b", "ff7d1b", "f6f6f6"},
    {"ThemeName_TFS", "ed8188", "ed8188", "ed8188", "f6f6f6"},
    {"ThemeName_QIANBlue", "13a9ef", "04aefe", "2ab2f1", "f6f6f6"},
    {"ThemeName_Purple", "8875cc", "8875cc", "8875cc", "f6f6f6"},
    {"ThemeName_Yellow", "f8b500", "ffba00", "f9c100", "f6f6f6"},
    {"ThemeName_Green", "49ce80", "49ce80", "49ce80", "f6f6f6"},
    {"ThemeName_Black", "333333", "1f1f1f", "535353", "f6f6f6"},
}};

// What a stored value that names no theme (or no value at all) is drawn in.
constexpr ThemeRow kUnknownTheme{"", "ff3333", "fe0707", "fe5353", "f6f6f6"};

}  // namespace

const std::vector<std::string>& ThemeColor::themeNames() {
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
    if (!stored) {
        return std::nullopt;
    }
    for (size_t i = 0; i < kThemes.size(); ++i) {
        if (kThemes[i].theme == *stored) {
            return i;
        }
    }
    return std::nullopt;
}

gfx::Color ThemeColor::colorNamed(const std::optional<std::string>& /*name*/, const std::string& position) {
    const std::optional<std::size_t> index = storedThemeIndex();
    const ThemeRow* row = index ? &kThemes[*index] : &kUnknownTheme;
    const bool firstTheme = index && *index == 0;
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

ns::ObserverToken ThemeColor::followTheme(std::function<void()> paint) {
    paint();
    return ns::NotificationCenter::defaultCenter().addObserverForName(
        kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
        [paint = std::move(paint)](const ns::Notification&) { paint(); });
}
