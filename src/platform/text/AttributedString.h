#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/text/ParagraphStyle.h"

namespace text {

// The attributes a range of text may carry (NSFontAttributeName, NSParagraphStyleAttributeName,
// NSForegroundColorAttributeName). Unset ones fall back when laid out: the system font at 12 points,
// the default paragraph style, black.
struct Attributes {
    std::optional<gfx::Font> font;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<gfx::Color> foregroundColor;

    bool operator==(const Attributes&) const = default;
    // Those of `other` that are set replace these.
    Attributes merged(const Attributes& other) const;
};

// Text with attributes over ranges, counted in UTF-16 units as NSAttributedString counts them. The
// text is held as UTF-16; the UTF-8 accessors convert.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::string_view utf8, const Attributes& attributes = {});
    explicit AttributedString(std::u16string utf16, const Attributes& attributes = {});

    const std::u16string& utf16() const { return m_text; }
    std::string string() const;
    size_t length() const { return m_text.size(); }

    // The attributes at a unit and, when asked, the longest range around it that carries them.
    const Attributes& attributesAt(size_t index, ns::Range* effectiveRange = nullptr) const;
    // Replaces every attribute over the range (setAttributes:range:); the range is clamped.
    void setAttributes(const Attributes& attributes, ns::Range range);
    // Sets the given attributes over the range, keeping the others (addAttributes:range:).
    void addAttributes(const Attributes& attributes, ns::Range range);

    void append(const AttributedString& other);
    void replaceCharacters(ns::Range range, std::u16string_view replacement);
    AttributedString substring(ns::Range range) const;

    // Runs of equal attributes: starts in increasing order, the first at 0.
    struct Run {
        size_t start = 0;
        Attributes attributes;
    };
    const std::vector<Run>& runs() const { return m_runs; }

private:
    // Splits so that a run starts at `index` (when inside the text) and returns that run's position.
    size_t splitAt(size_t index);
    void coalesce();
    // Runs `edit` on the attributes of every run over the clamped range, then joins equal runs.
    void editAttributes(ns::Range range, const std::function<void(Attributes&)>& edit);

    std::u16string m_text;
    std::vector<Run> m_runs{Run{}};
};

}  // namespace text
