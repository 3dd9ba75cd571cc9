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

    const std::u16string& string() const override { return text_.utf16(); }
    const text::Attributes& attributesAt(size_t index, ns::Range* effectiveRange = nullptr) const override;
    void setAttributes(const text::Attributes& attributes, ns::Range range) override;
    void replaceCharacters(ns::Range range, std::u16string_view replacement) override;
    void processEditing() override;

    bool dynamicTextNeedsUpdate() const { return dynamicTextNeedsUpdate_; }

    // The third of the installed font families, whatever was stored; "" when fewer than three are
    // installed.
    std::string fontName() const;
    void setFontName(std::string name) { fontName_ = std::move(name); }
    const std::map<std::string, text::Attributes>& tokens() const { return tokens_; }
    void setTokens(std::map<std::string, text::Attributes> tokens) { tokens_ = std::move(tokens); }

private:
    text::AttributedString text_;
    bool dynamicTextNeedsUpdate_ = false;
    std::string fontName_;
    std::map<std::string, text::Attributes> tokens_;
};
