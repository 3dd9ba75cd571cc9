#include "reader/ReaderSettings.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The reader font for a style index of the settings. An index outside the list, or a font that
// cannot be loaded, falls back to the default style 4, and then to the system font.
gfx::Font readerFont(int64_t style, double size) {
    std::vector<std::string> names = Common::getFontStyleArry();
    constexpr int64_t kDefaultStyle = 4;
    if (style >= 0 && style < static_cast<int64_t>(names.size())) {
        if (auto font = gfx::Font::named(names[static_cast<size_t>(style)], size)) {
            return *font;
        }
    }
    if (kDefaultStyle < static_cast<int64_t>(names.size())) {
        if (auto font = gfx::Font::named(names[kDefaultStyle], size)) {
            return *font;
        }
    }
    return gfx::Font::systemFont(size);
}

}  // namespace

text::Attributes readerPageAttributes() {
    auto& defaults = ns::UserDefaults::standard();
    double size = defaults.floatForKey(settings_key::kFontSize);
    double spacing = defaults.floatForKey(settings_key::kFontSpacing);
    int64_t style = defaults.integerForKey(settings_key::kFontStyle);
    // A font is never made at size 0 or below; CoreText makes such a font at 12 points.
    if (!(size > 0)) {
        size = 12;
    }
    text::Attributes attributes;
    attributes.font = readerFont(style, size);
    attributes.paragraphStyle = text::ParagraphStyle{spacing, text::TextAlignment::Justified};
    return attributes;
}

ReadingMode storedReadingMode() {
    const std::string stored =
        ns::UserDefaults::standard().stringForKey(settings_key::kNightMode).value_or("");
    if (stored == "ThemeName_Normal") {
        return ReadingMode::Day;
    }
    return stored == "ThemeName_Night" ? ReadingMode::Night : ReadingMode::Unset;
}

void storeReadingMode(ReadingMode mode) {
    if (mode == ReadingMode::Unset) {
        return;
    }
    ns::UserDefaults::standard().setString(settings_key::kNightMode,
                                           mode == ReadingMode::Day ? "ThemeName_Normal" : "ThemeName_Night");
}
