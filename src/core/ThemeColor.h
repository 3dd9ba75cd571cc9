#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SettingsKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gfx/Color.h"

namespace ui {
class Lifetime;
}

// The colours of the application's chrome in the theme the user picked. The theme is the setting
// "ThemeSaveKey" (one of the nine "ThemeName_..." names), read again at every call, so a screen
// that asks after "ThemeChangedNotificationName" gets the new theme's colour.
class ThemeColor : public gfx::Color {
public:
    static constexpr const char* kThemeChangedNotification = "ThemeChangedNotificationName";
    static constexpr const char* kThemeSaveKey = settings_key::kTheme;

    // The colour at a position ("Title", "TitleHighlighted", "Title2", "comicCellBG") of the
    // stored theme. `name` is not read: every caller passes nothing. A position the table does not
    // know gives pure blue in the first theme and pure red in every other; a stored value that
    // names no theme takes the reds of the last row.
    static gfx::Color colorNamed(const std::optional<std::string>& name, const std::string& position);
    // The colour at a position of the stored theme: colorNamed without a name, as every screen asks.
    static gfx::Color at(const std::string& position) { return colorNamed(std::nullopt, position); }

    // The nine theme names, in the order the picker lists them.
    static const std::vector<std::string>& themeNames();
    // Where the stored theme stands in themeNames(); nothing when no theme is stored or the stored
    // value names none of the nine (compared with case).
    static std::optional<std::size_t> storedThemeIndex();

    // Repaints after every theme change, on the main queue, for a view or cell, which has no scope.
    // The observer belongs to `owner`, which it holds weakly: `repaint(*owner)` runs while the owner lives,
    // the observer ends with it, and removeObserver(owner) ends it earlier.
    template <class T, class Repaint>
    static ns::ObserverToken onThemeChange(const std::shared_ptr<T>& owner, Repaint repaint) {
        std::weak_ptr<T> weak = owner;
        return ns::NotificationCenter::defaultCenter().addObserverForName(
            kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
            [weak, repaint = std::move(repaint)](const ns::Notification&) {
                if (std::shared_ptr<T> themed = weak.lock()) {
                    repaint(*themed);
                }
            },
            owner);
    }

    // Paints `owner` in the theme now, then again after every theme change (as onThemeChange).
    template <class T, class Paint>
    static ns::ObserverToken followTheme(const std::shared_ptr<T>& owner, Paint paint) {
        paint(*owner);
        return onThemeChange(owner, std::move(paint));
    }

    // A screen's form: repaints after every theme change, on the main queue, until `scope` ends (the
    // screen leaves) or goes. The repaint may use the screen through `this`: the scope keeps its
    // owner alive while it runs.
    static ns::ObserverToken onThemeChange(ui::Lifetime& scope, std::function<void()> repaint);
    // Paints now, then again after every theme change until `scope` ends (as onThemeChange).
    static ns::ObserverToken followTheme(ui::Lifetime& scope, std::function<void()> paint);

    // Paints now and after every theme change, for as long as the process runs: the observer has
    // no owner, so only removeObserver(token) ends it.
    static ns::ObserverToken followTheme(std::function<void()> paint);
};
