/*
 * Keeps an ordered list of segments, each with a title or an image, an enabled flag and an
 * optional fixed width, plus the selected and pressed indices. segmentRect splits the bounds:
 * fixed widths first, then equal shares of the rest. Hit testing, drawing and text reporting all
 * use that split. Touch handlers track one pressed segment from began to ended and select it only
 * if the touch ends on that same segment, sending value-changed; the code setters only redraw.
 * Fonts and colours come from text attributes stored per control state, falling back to the normal
 * state, then to the tint colour and a 13-point system font.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ui/TextLayout.h"

namespace ui {

// The control starts 29 high. With titles, it is resized to sizeThatFits; with no titles it stays
// 0 × 29.
SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control({0, 0, 0, 29}) {
    setOpaque(false);
    for (auto& t : titles) {
        Segment s;
        s.title = std::move(t);
        m_segments.push_back(std::move(s));
    }
    if (!m_segments.empty()) {
        gfx::Size size = sizeThatFits({0, 0});
        setFrame({0, 0, size.width, size.height});
    }
}

void SegmentedControl::insertSegment(const std::string& title, int index, bool) {
    Segment s;
    s.title = title;
    // An out-of-range index inserts at either end: 99 into 3 segments appends at 3.
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(m_segments.begin() + index, std::move(s));
    // Shifts the selection so it keeps the same segment. kNoSegment (-1) is never ≥ a clamped
    // index, so no selection stays none.
    if (m_selected >= index) {
        ++m_selected;
    }
    setNeedsDisplay();
}

void SegmentedControl::insertSegment(gfx::ImagePtr image, int index, bool) {
    Segment s;
    s.image = std::move(image);
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(m_segments.begin() + index, std::move(s));
    if (m_selected >= index) {
        ++m_selected;
    }
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) {
        return;
    }
    m_segments.erase(m_segments.begin() + index);
    // Removing the selected segment clears the selection; a selection after the removed one moves
    // down one.
    if (m_selected == index) {
        m_selected = kNoSegment;
    } else if (m_selected > index) {
        --m_selected;
    }
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    m_segments.clear();
    m_selected = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) {
        return;
    }
    m_segments[static_cast<size_t>(segment)].title = title;
    // A segment shows a title or an image, never both: setting one clears the other.
    m_segments[static_cast<size_t>(segment)].image.reset();
    setNeedsDisplay();
}

// Out of range gives nullopt, as does an image segment.
std::optional<std::string> SegmentedControl::titleForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) {
        return std::nullopt;
    }
    return m_segments[static_cast<size_t>(segment)].title;
}

void SegmentedControl::setImage(gfx::ImagePtr image, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) {
        return;
    }
    m_segments[static_cast<size_t>(segment)].image = std::move(image);
    m_segments[static_cast<size_t>(segment)].title.reset();
    setNeedsDisplay();
}

gfx::ImagePtr SegmentedControl::imageForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) {
        return nullptr;
    }
    return m_segments[static_cast<size_t>(segment)].image;
}

void SegmentedControl::setEnabled(bool enabled, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) {
        return;
    }
    m_segments[static_cast<size_t>(segment)].enabled = enabled;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) {
        return false;
    }
    return m_segments[static_cast<size_t>(segment)].enabled;
}

void SegmentedControl::setWidth(double width, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) {
        return;
    }
    // A negative width becomes 0, which segmentRect treats as flexible.
    m_segments[static_cast<size_t>(segment)].width = std::max(0.0, width);
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Any index outside -1…n-1 becomes no selection. No value-changed is sent.
    if (index < kNoSegment || index >= numberOfSegments()) {
        index = kNoSegment;
    }
    m_selected = index;
    setNeedsDisplay();
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    m_attributes[state] = attributes;
    setNeedsDisplay();
}

// Exact state match only, with no fallback to normal. An unset state yields empty attributes.
TextAttributes SegmentedControl::titleTextAttributes(unsigned state) const {
    auto it = m_attributes.find(state);
    if (it != m_attributes.end()) {
        return it->second;
    }
    return {};
}

gfx::Rect SegmentedControl::segmentRect(int segment) const {
    gfx::Rect b = bounds();
    int n = numberOfSegments();
    if (segment < 0 || segment >= n) {
        return {};
    }
    // With bounds width 300 and widths {0, 100, 0}: fixed = 100 and flexible = 2, so each = 100.
    // Segment 2 then starts at x = 0 + 100 + 100 = 200. If the fixed widths exceed the bounds,
    // flexible segments get 0.
    double fixed = 0;
    int flexible = 0;
    for (auto& s : m_segments) {
        if (s.width > 0) {
            fixed += s.width;
        } else {
            ++flexible;
        }
    }
    double each = flexible > 0 ? std::max(0.0, b.width() - fixed) / flexible : 0;
    double x = b.x();
    for (int i = 0; i < segment; ++i) {
        x += m_segments[static_cast<size_t>(i)].width > 0 ? m_segments[static_cast<size_t>(i)].width : each;
    }
    double w = m_segments[static_cast<size_t>(segment)].width > 0
                   ? m_segments[static_cast<size_t>(segment)].width
                   : each;
    return {x, b.y(), w, b.height()};
}

// The first segment whose rect contains p wins; -1 if none.
int SegmentedControl::segmentAt(gfx::Point p) const {
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (segmentRect(i).contains(p)) {
            return i;
        }
    }
    return kNoSegment;
}

gfx::Size SegmentedControl::sizeThatFits(gfx::Size) const {
    double widest = 0;
    TextStyle style;
    style.font = titleTextAttributes(ControlStateNormal).font.value_or(gfx::Font::systemFont(13));
    for (auto& s : m_segments) {
        double w = s.image ? s.image->size().width : 0;
        if (s.title) {
            w = TextLayout(*s.title, style, 0).size().width;
        }
        widest = std::max(widest, w);
    }
    return {std::ceil((widest + 20) * std::max(1, numberOfSegments())), 29};
}

void SegmentedControl::touchesBegan(const TouchSet& touches, const Event&) {
    if (!isEnabled() || touches.empty()) {
        return;
    }
    // Only the first touch counts. A press on a disabled segment records nothing.
    m_pressed = segmentAt(touches.front()->locationInView(this));
    if (m_pressed != kNoSegment && !m_segments[static_cast<size_t>(m_pressed)].enabled) {
        m_pressed = kNoSegment;
    }
    setNeedsDisplay();
}

void SegmentedControl::touchesMoved(const TouchSet& touches, const Event&) {
    if (m_pressed == kNoSegment || touches.empty()) {
        return;
    }
    // Leaving the pressed segment drops the press for the rest of this touch; moving back does not
    // restore it.
    if (segmentAt(touches.front()->locationInView(this)) != m_pressed) {
        m_pressed = kNoSegment;
        setNeedsDisplay();
    }
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const Event&) {
    if (m_pressed == kNoSegment || touches.empty()) {
        return;
    }
    int index = m_pressed;
    // The press is cleared and redrawn before any action is sent, so handlers see an unpressed
    // control.
    m_pressed = kNoSegment;
    setNeedsDisplay();
    if (segmentAt(touches.front()->locationInView(this)) != index) {
        return;
    }
    // In momentary mode the selection is set only while actions are sent, so handlers can read the
    // tapped index, then it is cleared. This fires on every tap, including repeats of the same
    // segment.
    if (momentary) {
        m_selected = index;
        sendActionsForControlEvents(ControlEventValueChanged);
        m_selected = kNoSegment;
        return;
    }
    // Tapping the already selected segment sends nothing.
    if (index == m_selected) {
        return;
    }
    m_selected = index;
    sendActionsForControlEvents(ControlEventValueChanged);
}

void SegmentedControl::touchesCancelled(const TouchSet&, const Event&) {
    m_pressed = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    gfx::Color tint = tintColor();
    if (!isEnabled()) {
        // A disabled control fades the outline, dividers and fill to 40% of the tint's alpha.
        tint = tint.withAlpha(tint.alpha * 0.4);
    }
    const double radius = 4;
    // The selected segment's fill, within the rounded outline.
    context.saveState();
    context.beginPath();
    context.addRoundedRect(b.insetBy(0.5, 0.5), radius);
    // The clip keeps the fills inside the rounded outline. restoreState drops it before the
    // outline is stroked.
    context.clip();
    for (int i = 0; i < numberOfSegments(); ++i) {
        gfx::Rect r = segmentRect(i);
        if (i == m_selected) {
            context.setFillColor(tint);
            context.fillRect(r);
        } else if (i == m_pressed) {
            // The pressed highlight uses a fixed alpha of 0.15, whatever the enabled state.
            context.setFillColor(tint.withAlpha(0.15));
            context.fillRect(r);
        }
    }
    context.restoreState();
    context.beginPath();
    context.addRoundedRect(b.insetBy(0.5, 0.5), radius);
    context.setStrokeColor(tint);
    context.setLineWidth(1);
    context.strokePath();
    context.setFillColor(tint);
    // One divider per boundary, 1 point wide and centred on each segment's left edge from the
    // second segment on.
    for (int i = 1; i < numberOfSegments(); ++i) {
        gfx::Rect r = segmentRect(i);
        context.fillRect({r.x() - 0.5, b.y(), 1, b.height()});
    }

    for (int i = 0; i < numberOfSegments(); ++i) {
        const Segment& s = m_segments[static_cast<size_t>(i)];
        gfx::Rect r = segmentRect(i);
        gfx::Color color = segmentColor(i);
        if (s.image) {
            gfx::Size sz = s.image->size();
            gfx::Rect ir{r.midX() - sz.width / 2, r.midY() - sz.height / 2, sz.width, sz.height};
            context.saveState();
            // The image acts as a mask filled with the segment's state colour.
            context.clipToMask(ir, s.image);
            context.setFillColor(color);
            context.fillRect(ir);
            context.restoreState();
        } else if (auto title = titleLayout(i)) {
            title->layout->draw(context, title->origin, color);
        }
    }
}

gfx::Color SegmentedControl::segmentColor(int i) const {
    // Precedence: the normal colour or tint; then, if selected, the selected colour or the
    // background (white when clear); then, if disabled, the disabled colour or a 40% fade. With no
    // attributes, a disabled segment with an opaque tint gets alpha 0.4.
    TextAttributes normal = titleTextAttributes(ControlStateNormal);
    TextAttributes selected = titleTextAttributes(ControlStateSelected);
    TextAttributes disabled = titleTextAttributes(ControlStateDisabled);
    // A disabled title fades once, as the outline does (not again for the control's own fade).
    gfx::Color color = normal.foregroundColor.value_or(tintColor());
    if (i == m_selected) {
        // The selected title shows in the control's background over the tint fill.
        color = selected.foregroundColor.value_or(backgroundColor().isClear() ? gfx::Color::white()
                                                                              : backgroundColor());
    }
    // A disabled control and a disabled segment are treated alike.
    bool isDisabled = !isEnabled() || !m_segments[static_cast<size_t>(i)].enabled;
    if (isDisabled && disabled.foregroundColor) {
        color = *disabled.foregroundColor;
    } else if (isDisabled) {
        color = color.withAlpha(color.alpha * 0.4);
    }
    return color;
}

std::optional<SegmentedControl::TitleLayout> SegmentedControl::titleLayout(int i) const {
    const Segment& s = m_segments[static_cast<size_t>(i)];
    // Image segments and segments without a title have no layout.
    if (s.image || !s.title) {
        return std::nullopt;
    }
    TextAttributes normal = titleTextAttributes(ControlStateNormal);
    const TextAttributes& a = i == m_selected ? titleTextAttributes(ControlStateSelected) : normal;
    TextStyle style;
    // The font is the selected font for the selected segment if set, else the normal font, else
    // the 13-point system font.
    style.font = a.font ? *a.font : normal.font.value_or(gfx::Font::systemFont(13));
    style.alignment = TextAlignment::Center;
    gfx::Rect r = segmentRect(i);
    // The text is inset 3 points on each side and centred vertically: a 100-wide segment gets a
    // 94-wide layout starting at r.x() + 3.
    auto layout = std::make_shared<TextLayout>(*s.title, style, std::max(0.0, r.width() - 6));
    gfx::Point origin{r.x() + 3, r.midY() - layout->size().height / 2};
    return TitleLayout{layout, origin};
}

std::vector<DrawnText> SegmentedControl::drawnTexts() const {
    std::vector<DrawnText> texts;
    for (int i = 0; i < numberOfSegments(); ++i) {
        auto title = titleLayout(i);
        // Titles with an empty ink rect are skipped. The rest are reported in bounds coordinates
        // by offsetting the ink rect by the draw origin.
        if (!title || title->layout->inkRect().isEmpty()) {
            continue;
        }
        texts.push_back({*m_segments[static_cast<size_t>(i)].title,
                         title->layout->inkRect().offsetBy(title->origin.x, title->origin.y), segmentColor(i),
                         title->layout->isTruncated()});
    }
    return texts;
}

std::optional<gfx::Rect> SegmentedControl::rectOfText(const std::string& text) const {
    for (int i = 0; i < numberOfSegments(); ++i) {
        // The first segment whose title matches exactly wins. The whole segment rect is returned,
        // not the text's ink.
        if (m_segments[static_cast<size_t>(i)].title == text) {
            return segmentRect(i);
        }
    }
    return std::nullopt;
}

}  // namespace ui
