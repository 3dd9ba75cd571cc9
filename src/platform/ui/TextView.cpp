#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/text/Frame.h"

namespace ui {

TextView::TextView(const gfx::Rect& frame, std::shared_ptr<TextStorage> storage)
    : ScrollView(frame), storage_(storage ? std::move(storage) : std::make_shared<TextStorage>()) {
    setBackgroundColor(gfx::Color::white());
    alwaysBounceVertical = false;
    text_ = storage_->attributedString();
    storage_->addObserver(this);
}

TextView::~TextView() {
    storage_->removeObserver(this);
}

void TextView::textStorageDidProcessEditing(TextStorage& storage) {
    if (pushing_)
        return;
    text_ = storage.attributedString();
    changed();
}

void TextView::pushToStorage() {
    pushing_ = true;
    storage_->setAttributedString(text_);
    pushing_ = false;
    changed();
}

void TextView::addToAllText(const text::Attributes& attributes) {
    // An attribute edit of the storage: its characters stay as they are.
    storage_->addAttributes(attributes, {0, storage_->length()});
    changed();
}

void TextView::setTextContinues(bool continues) {
    if (textContinues_ == continues)
        return;
    textContinues_ = continues;
    setNeedsDisplay();
}

std::vector<text::Line> TextView::layoutLines() const {
    relayout();
    if (text_.length() == 0)
        return {};
    gfx::Rect area{inset_.left + padding_, inset_.top, laidOutWidth_, std::max(textHeight_, 1.0) + 1};
    text::Frame frame = framesetter_->createFrame({0, 0}, area);
    return frame.lines();
}

text::Attributes TextView::baseAttributes() const {
    text::Attributes a;
    a.font = font_;
    a.foregroundColor = color_;
    text::ParagraphStyle p;
    p.alignment = alignment_;
    p.lineSpacing = lineSpacing_;
    a.paragraphStyle = p;
    return a;
}

std::string TextView::text() const {
    return text_.string();
}

void TextView::setText(const std::string& t) {
    text_ = text::AttributedString(t, baseAttributes());
    pushToStorage();
}

void TextView::setAttributedText(text::AttributedString t) {
    text_ = std::move(t);
    pushToStorage();
}

void TextView::setFont(const gfx::Font& font) {
    font_ = font;
    text::Attributes a;
    a.font = font;
    addToAllText(a);
}

void TextView::setTextColor(const gfx::Color& color) {
    color_ = color;
    text::Attributes a;
    a.foregroundColor = color;
    addToAllText(a);
}

void TextView::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    text::Attributes a;
    a.paragraphStyle = baseAttributes().paragraphStyle;
    addToAllText(a);
}

void TextView::setLineSpacing(double spacing) {
    lineSpacing_ = spacing;
    text::Attributes a;
    a.paragraphStyle = baseAttributes().paragraphStyle;
    addToAllText(a);
}

void TextView::setTextContainerInset(gfx::EdgeInsets inset) {
    inset_ = inset;
    changed();
}

void TextView::setLineFragmentPadding(double padding) {
    padding_ = std::max(0.0, padding);
    changed();
}

void TextView::setTextDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    textDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::changed() {
    framesetter_.reset();
    laidOutWidth_ = -1;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextView::relayout() const {
    double width = std::max(1.0, bounds().width() - inset_.left - inset_.right - 2 * padding_);
    if (framesetter_ && laidOutWidth_ == width)
        return;
    framesetter_ = std::make_unique<text::Framesetter>(text_);
    laidOutWidth_ = width;
    gfx::Size s = framesetter_->suggestFrameSize({0, 0}, {width, 1e7});
    textHeight_ = std::ceil(s.height);
}

gfx::Size TextView::sizeThatFits(gfx::Size size) const {
    relayout();
    double w = size.width > 0 ? size.width : bounds().width();
    return {w, textHeight_ + inset_.top + inset_.bottom};
}

void TextView::layoutSubviews() {
    relayout();
    setContentSize({bounds().width(), textHeight_ + inset_.top + inset_.bottom});
}

void TextView::draw(gfx::Context& context, const gfx::Rect& rect) {
    ScrollView::draw(context, rect);
    relayout();
    gfx::Rect area{inset_.left + padding_, inset_.top, laidOutWidth_, std::max(textHeight_, 1.0) + 1};
    if (text_.length() > 0) {
        text::Frame frame = framesetter_->createFrame({0, 0}, area);
        frame.draw(context, textContinues_);
    }
    if (isFirstResponder()) {
        // The insertion point, after the last character.
        double x = area.x(), top = area.y(), h = font_.lineHeight();
        if (text_.length() > 0) {
            text::Frame frame = framesetter_->createFrame({0, 0}, area);
            if (!frame.lines().empty()) {
                const text::Line& last = frame.lines().back();
                bool afterBreak = text_.utf16().back() == u'\n';
                x = afterBreak ? area.x() : last.origin.x + last.width;
                top = afterBreak ? last.origin.y + last.descent + last.leading : last.origin.y - last.ascent;
                h = last.ascent + last.descent;
            }
        }
        context.setFillColor(tintColor());
        context.fillRect({x, top, 2, h});
    }
}

std::optional<gfx::Rect> TextView::rectOfText(const std::string& t) const {
    if (t.empty() || text_.length() == 0 || text() != t)
        return std::nullopt;
    return bounds();
}

void TextView::insertText(const std::string& t) {
    if (!editable)
        return;
    auto d = textDelegate();
    if (d && !d->shouldChangeText(*this, t))
        return;
    storage_->append(text::AttributedString(t, baseAttributes()));
    if (d)
        d->textViewDidChange(*this);
}

void TextView::deleteBackward() {
    if (!editable || text_.length() == 0)
        return;
    auto d = textDelegate();
    if (d && !d->shouldChangeText(*this, ""))
        return;
    size_t n = text_.length();
    size_t remove = 1;
    char16_t last = text_.utf16()[n - 1];
    if (last >= 0xDC00 && last <= 0xDFFF && n >= 2)
        remove = 2;
    storage_->replaceCharacters(ns::Range{n - remove, remove}, std::u16string_view());
    if (d)
        d->textViewDidChange(*this);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    auto d = textDelegate();
    if (d && !d->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    setNeedsDisplay();
    if (d)
        d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    auto d = textDelegate();
    if (d && !d->textViewShouldEndEditing(*this))
        return false;
    if (!ScrollView::resignFirstResponder())
        return false;
    setNeedsDisplay();
    if (d)
        d->textViewDidEndEditing(*this);
    return true;
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
    if (editable) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

}  // namespace ui
