/*
 * A scrolling, optionally editable text view that shows a TextStorage it may share. m_text mirrors
 * the storage: setters write to the storage, the storage's notification copies its text back, and
 * changed() drops the cached Framesetter. relayout rebuilds that layout lazily for the current
 * width before measuring, laying out, drawing or reporting lines, and frameIn caches one frame per
 * area. Edits ask the delegate's shouldChangeText and report textViewDidChange; first-responder
 * changes ask and tell it too.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/text/Frame.h"

namespace ui {

// A null storage is replaced by a new one of the view's own; m_text is read before the view starts
// observing.
TextView::TextView(const gfx::Rect& frame, std::shared_ptr<TextStorage> storage)
    : ScrollView(frame), m_storage(storage ? std::move(storage) : std::make_shared<TextStorage>()) {
    setBackgroundColor(gfx::Color::white());
    alwaysBounceVertical = false;
    m_text = m_storage->attributedString();
    m_storage->addObserver(this);
}

// The storage keeps a raw pointer to the view and may outlive it when shared, so the view must
// leave its list here.
TextView::~TextView() {
    m_storage->removeObserver(this);
}

void TextView::textStorageDidProcessEditing(TextStorage& storage) {
    if (m_pushing) {
        return;
    }
    m_text = storage.attributedString();
    changed();
}

// The flag stops the storage's notification from copying back text m_text already holds; changed()
// then runs once here.
void TextView::pushToStorage() {
    m_pushing = true;
    m_storage->setAttributedString(m_text);
    m_pushing = false;
    changed();
}

// The storage's notification already re-reads m_text and calls changed(); this call only repeats
// the invalidation.
void TextView::addToAllText(const text::Attributes& attributes) {
    // An attribute edit of the storage: its characters stay as they are.
    m_storage->addAttributes(attributes, {0, m_storage->length()});
    changed();
}

void TextView::setTextContinues(bool continues) {
    if (m_textContinues == continues) {
        return;
    }
    m_textContinues = continues;
    setNeedsDisplay();
}

// Same area as draw, so the lines match what is drawn; its height is the measured height plus one,
// at least 2 for empty measurements.
std::vector<text::Line> TextView::layoutLines() const {
    relayout();
    if (m_text.length() == 0) {
        return {};
    }
    gfx::Rect area{m_inset.left + m_padding, m_inset.top, m_laidOutWidth, std::max(m_textHeight, 1.0) + 1};
    text::Frame frame = m_framesetter->createFrame({0, 0}, area);
    return frame.lines();
}

text::Attributes TextView::baseAttributes() const {
    text::Attributes a;
    a.font = m_font;
    a.foregroundColor = m_color;
    text::ParagraphStyle p;
    p.alignment = m_alignment;
    p.lineSpacing = m_lineSpacing;
    a.paragraphStyle = p;
    return a;
}

std::string TextView::text() const {
    return m_text.string();
}

// Replaces every attribute with the view's base attributes, dropping any earlier styling.
void TextView::setText(const std::string& t) {
    m_text = text::AttributedString(t, baseAttributes());
    pushToStorage();
}

void TextView::setAttributedText(text::AttributedString t) {
    m_text = std::move(t);
    pushToStorage();
}

// m_font is kept for later setText and insertText calls and for the caret height, and merged onto
// all existing text.
void TextView::setFont(const gfx::Font& font) {
    m_font = font;
    text::Attributes a;
    a.font = font;
    addToAllText(a);
}

void TextView::setTextColor(const gfx::Color& color) {
    m_color = color;
    text::Attributes a;
    a.foregroundColor = color;
    addToAllText(a);
}

// Alignment and line spacing share one paragraph style, so each setter sends both current values.
void TextView::setTextAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    text::Attributes a;
    a.paragraphStyle = baseAttributes().paragraphStyle;
    addToAllText(a);
}

void TextView::setLineSpacing(double spacing) {
    m_lineSpacing = spacing;
    text::Attributes a;
    a.paragraphStyle = baseAttributes().paragraphStyle;
    addToAllText(a);
}

void TextView::setTextContainerInset(gfx::EdgeInsets inset) {
    m_inset = inset;
    changed();
}

void TextView::setLineFragmentPadding(double padding) {
    m_padding = std::max(0.0, padding);
    changed();
}

// The same object serves as scroll delegate; if it has already expired, the scroll delegate
// becomes empty.
void TextView::setTextDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    m_textDelegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

// Width -1 never matches relayout's width, which is at least 1, so the next relayout always
// rebuilds.
void TextView::changed() {
    m_framesetter.reset();
    m_laidOutWidth = -1;
    setNeedsLayout();
    setNeedsDisplay();
}

// Reused while the area is unchanged; relayout clears it whenever the framesetter is rebuilt.
const text::Frame& TextView::frameIn(const gfx::Rect& area) const {
    if (!m_drawnFrame || m_drawnFrame->first != area) {
        m_drawnFrame.emplace(area, m_framesetter->createFrame({0, 0}, area));
    }
    return m_drawnFrame->second;
}

// Example: bounds 320 wide, insets 8 and 8, padding 5 give 320 - 16 - 10 = 294; the 1e7 height
// leaves the measured height unlimited, rounded up.
void TextView::relayout() const {
    double width = std::max(1.0, bounds().width() - m_inset.left - m_inset.right - 2 * m_padding);
    if (m_framesetter && m_laidOutWidth == width) {
        return;
    }
    m_framesetter = std::make_unique<text::Framesetter>(m_text);
    m_drawnFrame.reset();
    m_laidOutWidth = width;
    gfx::Size s = m_framesetter->suggestFrameSize({0, 0}, {width, 1e7});
    m_textHeight = std::ceil(s.height);
}

// The proposed width is returned but not laid out at; the height comes from the current bounds
// width.
gfx::Size TextView::sizeThatFits(gfx::Size size) const {
    relayout();
    double w = size.width > 0 ? size.width : bounds().width();
    return {w, m_textHeight + m_inset.top + m_inset.bottom};
}

// Content width equals the bounds width, so only vertical scrolling is possible.
void TextView::layoutSubviews() {
    relayout();
    setContentSize({bounds().width(), m_textHeight + m_inset.top + m_inset.bottom});
}

void TextView::draw(gfx::Context& context, const gfx::Rect& rect) {
    ScrollView::draw(context, rect);
    relayout();
    gfx::Rect area{m_inset.left + m_padding, m_inset.top, m_laidOutWidth, std::max(m_textHeight, 1.0) + 1};
    if (m_text.length() > 0) {
        frameIn(area).draw(context, m_textContinues);
    }
    if (isFirstResponder()) {
        // The insertion point, after the last character.
        double x = area.x(), top = area.y(), h = m_font.lineHeight();
        if (m_text.length() > 0) {
            text::Frame frame = m_framesetter->createFrame({0, 0}, area);
            if (!frame.lines().empty()) {
                const text::Line& last = frame.lines().back();
                // After a final line break the caret goes to the start of the empty line below the
                // last laid-out line.
                bool afterBreak = m_text.utf16().back() == u'\n';
                x = afterBreak ? area.x() : last.origin.x + last.width;
                top = afterBreak ? last.origin.y + last.descent + last.leading : last.origin.y - last.ascent;
                h = last.ascent + last.descent;
            }
        }
        context.setFillColor(tintColor());
        context.fillRect({x, top, 2, h});
    }
}

// Trailing line breaks, spaces and ideographic spaces are trimmed from each line, and lines left
// empty or zero-wide are skipped; colour comes from the line's first character, black when unset.
std::vector<DrawnText> TextView::drawnTexts() const {
    relayout();
    if (m_text.length() == 0) {
        return {};
    }
    gfx::Rect area{m_inset.left + m_padding, m_inset.top, m_laidOutWidth, std::max(m_textHeight, 1.0) + 1};
    const std::u16string& units = m_text.utf16();
    std::vector<DrawnText> texts;
    for (const text::Line& line : frameIn(area).lines()) {
        size_t end = std::min(line.range.end(), units.size());
        while (end > line.range.location && (units[end - 1] == u'\n' || units[end - 1] == u' ' ||
                                             units[end - 1] == u'\u3000' || units[end - 1] == u'\r')) {
            --end;
        }
        if (end <= line.range.location || line.width <= 0) {
            continue;
        }
        const text::Attributes& attributes = m_text.attributesAt(line.range.location);
        // A justified line that does not end its paragraph is spread to the frame's width.
        const bool spread = line.alignment == TextAlignment::Justified && !line.endsParagraph;
        gfx::Rect box = line.typographicBounds();
        if (spread) {
            // Justified lines keep at least their own width and otherwise stretch to the area's
            // right edge.
            box = {box.x(), box.y(), std::max(box.width(), area.maxX() - box.x()), box.height()};
        }
        texts.push_back(DrawnText{
            ns::fromUtf16(std::u16string_view(units).substr(line.range.location, end - line.range.location)),
            box, attributes.foregroundColor.value_or(gfx::Color::black()), false});
    }
    return texts;
}

std::optional<gfx::Rect> TextView::rectOfText(const std::string& t) const {
    if (t.empty() || m_text.length() == 0 || text() != t) {
        return std::nullopt;
    }
    return bounds();
}

// Text always goes at the end with the base attributes; the storage's notification refreshes
// m_text before textViewDidChange.
void TextView::insertText(const std::string& t) {
    if (!editable) {
        return;
    }
    auto d = textDelegate();
    if (d && !d->shouldChangeText(*this, t)) {
        return;
    }
    m_storage->append(text::AttributedString(t, baseAttributes()));
    if (d) {
        d->textViewDidChange(*this);
    }
}

// A trailing low surrogate is removed together with the unit before it, so deleting an emoji takes
// both code units.
void TextView::deleteBackward() {
    if (!editable || m_text.length() == 0) {
        return;
    }
    auto d = textDelegate();
    if (d && !d->shouldChangeText(*this, "")) {
        return;
    }
    size_t n = m_text.length();
    size_t remove = 1;
    char16_t last = m_text.utf16()[n - 1];
    if (last >= 0xDC00 && last <= 0xDFFF && n >= 2) {
        remove = 2;
    }
    m_storage->replaceCharacters(ns::Range{n - remove, remove}, std::u16string_view());
    if (d) {
        d->textViewDidChange(*this);
    }
}

// The delegate may veto first; textViewDidBeginEditing follows only once the base class has
// accepted.
bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    auto d = textDelegate();
    if (d && !d->textViewShouldBeginEditing(*this)) {
        return false;
    }
    if (!ScrollView::becomeFirstResponder()) {
        return false;
    }
    setNeedsDisplay();
    if (d) {
        d->textViewDidBeginEditing(*this);
    }
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    auto d = textDelegate();
    if (d && !d->textViewShouldEndEditing(*this)) {
        return false;
    }
    if (!ScrollView::resignFirstResponder()) {
        return false;
    }
    setNeedsDisplay();
    if (d) {
        d->textViewDidEndEditing(*this);
    }
    return true;
}

// An editable view takes a tap as a request to edit and does not pass it on to the scroll view.
void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
    if (editable) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

}  // namespace ui
