/*
 * Builds a search bar from a content view that holds a background, a rounded white field with a
 * label, and a cancel button that starts hidden. It turns typed input into text changes and
 * reports them to a weakly held delegate. insertText and deleteBackward edit m_text, refresh the
 * label through showText, then call searchBarTextDidChange, but a typed newline reports the search
 * button instead. Begin and end of editing are reported only when first-responder status actually
 * changes.
 */
#include "platform/ui/SearchBar.h"

#include "platform/foundation/Strings.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

namespace ui {

namespace {

// Layout sizes in points, used only by layoutSubviews.
constexpr double kFieldInset = 8;
constexpr double kFieldHeight = 28;
constexpr double kCancelWidth = 50;

// The platform's bar grey.
gfx::Color defaultBarColor() {
    return gfx::Color::rgb255(201, 201, 206);
}

// Drops the last UTF-8 character of a text.
void dropLastCharacter(std::string& text) {
    // Pops bytes until it removes one that is not a UTF-8 continuation byte (10xxxxxx), so a
    // multi-byte character goes whole: "é" (C3 A9) pops A9, then C3, and stops. On empty text it
    // does nothing.
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) {
            return;
        }
    }
}

}  // namespace

SearchBar::SearchBar(const gfx::Rect& frame) : View(frame) {
    m_content = std::make_shared<View>();
    m_background = std::make_shared<ImageView>();
    m_background->setBackgroundColor(defaultBarColor());
    m_field = std::make_shared<View>();
    m_field->setBackgroundColor(gfx::Color::white());
    m_field->layer().setCornerRadius(5);
    m_field->setClipsToBounds(true);
    // The field takes no touches itself, leaving them to the views beneath it.
    m_field->setUserInteractionEnabled(false);
    m_textLabel = std::make_shared<Label>();
    m_textLabel->setFont(gfx::Font::systemFont(14));
    m_field->addSubview(m_textLabel);
    m_cancel = Button::withType(ButtonType::System);
    m_cancel->setTitle("Cancel");
    m_cancel->setHidden(true);
    m_cancel->addAction(
        [this](Control&) {
            if (auto d = delegate.lock()) {
                d->searchBarCancelButtonClicked(*this);
            }
        },
        ControlEventTouchUpInside);
    // This insertion order gives the subview order the header describes.
    m_content->addSubview(m_background);
    m_content->addSubview(m_field);
    m_content->addSubview(m_cancel);
    addSubview(m_content);
    // With no text yet, this shows the placeholder in grey.
    showText();
}

void SearchBar::setText(std::optional<std::string> text) {
    m_text = std::move(text);
    showText();
}

void SearchBar::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    showText();
}

void SearchBar::setBarTintColor(std::optional<gfx::Color> color) {
    m_barTint = color;
    m_background->setBackgroundColor(color ? *color : defaultBarColor());
}

// The animated flag is ignored; the field narrows at the next layout pass.
void SearchBar::setShowsCancelButton(bool shows, bool) {
    m_showsCancel = shows;
    m_cancel->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::showText() {
    if (hasText()) {
        m_textLabel->setText(*m_text);
        m_textLabel->setTextColor(gfx::Color::black());
    } else {
        m_textLabel->setText(m_placeholder);
        m_textLabel->setTextColor(gfx::Color::gray(0.7));
    }
}

void SearchBar::insertText(const std::string& text) {
    // A newline is never appended and sends no text-change call.
    if (text == "\n") {
        if (auto d = delegate.lock()) {
            d->searchBarSearchButtonClicked(*this);
        }
        return;
    }
    // value_or("") lets the first typed text turn an absent m_text into a string.
    m_text = m_text.value_or("") + text;
    showText();
    if (auto d = delegate.lock()) {
        d->searchBarTextDidChange(*this, *m_text);
    }
}

void SearchBar::deleteBackward() {
    // hasText is false for both absent and empty text. Deleting the last character leaves ""
    // rather than nullopt, and the delegate still receives "".
    if (!hasText()) {
        return;
    }
    dropLastCharacter(*m_text);
    showText();
    if (auto d = delegate.lock()) {
        d->searchBarTextDidChange(*this, *m_text);
    }
}

bool SearchBar::becomeFirstResponder() {
    // Read before the base call, so begin-editing is reported only on a transition, never when the
    // bar is already first responder.
    bool wasFirst = isFirstResponder();
    if (!View::becomeFirstResponder()) {
        return false;
    }
    if (!wasFirst) {
        if (auto d = delegate.lock()) {
            d->searchBarTextDidBeginEditing(*this);
        }
    }
    return true;
}

bool SearchBar::resignFirstResponder() {
    bool wasFirst = isFirstResponder();
    if (!View::resignFirstResponder()) {
        return false;
    }
    if (wasFirst) {
        if (auto d = delegate.lock()) {
            d->searchBarTextDidEndEditing(*this);
        }
    }
    return true;
}

void SearchBar::touchesEnded(const TouchSet& touches, const Event& event) {
    becomeFirstResponder();
    View::touchesEnded(touches, event);
}

void SearchBar::layoutSubviews() {
    gfx::Rect b = bounds();
    m_content->setFrame({0, 0, b.width(), b.height()});
    m_background->setFrame({0, 0, b.width(), b.height()});
    // With a width of 320 and the cancel button showing: right = 58, so the field is 320 - 8 - 58
    // = 254 wide. Without the button it is 304.
    double right = m_showsCancel ? kCancelWidth + kFieldInset : kFieldInset;
    double fieldWidth = std::max(0.0, b.width() - kFieldInset - right);
    m_field->setFrame({kFieldInset, (b.height() - kFieldHeight) / 2, fieldWidth, kFieldHeight});
    m_textLabel->setFrame({8, 0, std::max(0.0, fieldWidth - 16), kFieldHeight});
    // The cancel frame is set even while the button is hidden: x = 320 - 50 - 4 = 266.
    m_cancel->setFrame({b.width() - kCancelWidth - kFieldInset / 2, 0, kCancelWidth, b.height()});
}

void SearchBar::tintColorDidChange() {
    View::tintColorDidChange();
    m_cancel->setTitleColor(tintColor());
}

}  // namespace ui
