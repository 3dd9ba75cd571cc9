#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/text/AttributedString.h"
#include "platform/text/Frame.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextStorage.h"

namespace text {
class Framesetter;
struct Line;
}  // namespace text

namespace ui {

class TextView;

// UITextViewDelegate (held weakly).
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, const std::string& replacement) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

// UITextView: scrollable multi-line text, laid out by the text engine (the same line breaking and
// justification as the reader's pages). An editable text view becomes the first responder when
// tapped and takes typed text at its end.
//
// The text lives in a text storage, the view's own unless one is given: edits made through the
// storage lay the view out again, and the view's setters edit the storage. The text container is
// the view's width less the insets, with the line-fragment padding on each side, so a view W wide
// lays its text out W - 10 wide by default.
class TextView : public ScrollView, private TextStorageObserver {
public:
    explicit TextView(const gfx::Rect& frame = {}, std::shared_ptr<TextStorage> storage = nullptr);
    ~TextView() override;

    const std::shared_ptr<TextStorage>& textStorage() const { return m_storage; }
    // The text is one page of a longer text whose last paragraph goes on: its last line is
    // justified like an inner line.
    bool textContinues() const { return m_textContinues; }
    void setTextContinues(bool continues);
    // The laid-out lines, their origins in the view's bounds coordinates.
    std::vector<text::Line> layoutLines() const;

    std::string text() const;
    void setText(const std::string& text);
    const text::AttributedString& attributedText() const { return m_text; }
    void setAttributedText(text::AttributedString text);
    const gfx::Font& font() const { return m_font; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return m_color; }
    void setTextColor(const gfx::Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    double lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(double spacing);

    bool editable = true;
    bool selectable = true;
    gfx::EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(gfx::EdgeInsets inset);
    double lineFragmentPadding() const { return m_padding; }
    void setLineFragmentPadding(double padding);
    unsigned dataDetectorTypes = 0;

    void setTextDelegate(std::weak_ptr<TextViewDelegate> delegate);
    std::shared_ptr<TextViewDelegate> textDelegate() const { return m_textDelegate.lock(); }

    // The size the text needs at the view's width.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<gfx::Rect> rectOfText(const std::string& text) const override;
    // One text a laid-out line, in the colour of its first character.
    std::vector<DrawnText> drawnTexts() const override;

    // Editing.
    bool canBecomeFirstResponder() const override { return editable; }
    bool acceptsTextInput() const override { return editable && isFirstResponder(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return m_text.length() > 0; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void textStorageDidProcessEditing(TextStorage& storage) override;
    // Writes the view's text into the storage after the view changed it.
    void pushToStorage();
    // Sets attributes over the whole text, through the storage.
    void addToAllText(const text::Attributes& attributes);
    void changed();
    void relayout() const;
    // The attributes every character gets from the view's font, colour and paragraph style.
    text::Attributes baseAttributes() const;

    text::AttributedString m_text;  // the storage's text as last processed
    std::shared_ptr<TextStorage> m_storage;
    bool m_pushing = false;
    bool m_textContinues = false;
    gfx::Font m_font = gfx::Font::systemFont(12);
    gfx::Color m_color = gfx::Color::black();
    TextAlignment m_alignment = TextAlignment::Natural;
    double m_lineSpacing = 0;
    gfx::EdgeInsets m_inset{8, 0, 8, 0};
    double m_padding = 5;
    std::weak_ptr<TextViewDelegate> m_textDelegate;
    mutable std::unique_ptr<text::Framesetter> m_framesetter;
    // The frame of the last draw and its area, kept with the framesetter it came from: a page
    // drawn again (auto-read draws each page twice) neither lays out nor places its glyphs again.
    mutable std::optional<std::pair<gfx::Rect, text::Frame>> m_drawnFrame;
    const text::Frame& frameIn(const gfx::Rect& area) const;
    mutable double m_laidOutWidth = -1;
    mutable double m_textHeight = 0;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace ui
