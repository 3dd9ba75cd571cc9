#pragma once

#include <map>
#include <string>

#include "platform/text/AttributedString.h"
#include "platform/ui/TextStorage.h"

// The page view's text storage: keeps its characters and attributes in an attributed string of its
// own and reports every primitive edit. `dynamicTextNeedsUpdate` marks a character edit that has
// not been processed yet. `fontName` and `tokens` are kept for the text they were meant to style;
// nothing reads them.
class TextStorage : public ui::TextStorage {
public:
    TextStorage() = default;

    const std::u16string& string() const override { return m_text.utf16(); }
    const text::Attributes& attributesAt(size_t index, ns::Range* effectiveRange = nullptr) const override;
    void setAttributes(const text::Attributes& attributes, ns::Range range) override;
    void replaceCharacters(ns::Range range, std::u16string_view replacement) override;
    void processEditing() override;

    bool dynamicTextNeedsUpdate() const { return m_dynamicTextNeedsUpdate; }

    // The third of the installed font families, whatever was stored; "" when fewer than three are
    // installed.
    std::string fontName() const;
    void setFontName(std::string name) { m_fontName = std::move(name); }
    const std::map<std::string, text::Attributes>& tokens() const { return m_tokens; }
    void setTokens(std::map<std::string, text::Attributes> tokens) { m_tokens = std::move(tokens); }

private:
    text::AttributedString m_text;
    bool m_dynamicTextNeedsUpdate = false;
    std::string m_fontName;
    std::map<std::string, text::Attributes> m_tokens;
};
