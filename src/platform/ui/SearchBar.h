#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class SearchBar;

// UISearchBarDelegate (held weakly).
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// UISearchBar: a rounded text field with a placeholder over a bar background, and a cancel button
// at its right while `showsCancelButton`. A tap on the field makes the bar the first responder,
// which takes typed text; a typed return is the keyboard's search button.
//
// Subviews as UIKit builds them: subviews()[0] is the content view, whose first subview is the
// bar's background (screens remove it for a clear bar), then the field, then the cancel button.
class SearchBar : public View {
public:
    explicit SearchBar(const gfx::Rect& frame = {});

    // Nothing until something is typed or set.
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    // The bar's background colour (none: the platform's grey).
    const std::optional<gfx::Color>& barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<gfx::Color> color);

    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    Button& cancelButton() { return *m_cancel; }
    // The field that shows the text or the placeholder.
    Label& textLabel() { return *m_textLabel; }

    std::weak_ptr<SearchBarDelegate> delegate;

    bool canBecomeFirstResponder() const override { return true; }
    bool acceptsTextInput() const override { return isFirstResponder(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return m_text && !m_text->empty(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

private:
    void showText();

    std::optional<std::string> m_text;
    std::string m_placeholder;
    std::optional<gfx::Color> m_barTint;
    bool m_showsCancel = false;
    ViewPtr m_content;
    ImageViewPtr m_background;
    ViewPtr m_field;
    LabelPtr m_textLabel;
    ButtonPtr m_cancel;
};

using SearchBarPtr = std::shared_ptr<SearchBar>;

}  // namespace ui
