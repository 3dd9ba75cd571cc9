#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/TextLayout.h"

namespace ui {

// UISegmentedControl: a row of segments (titles or images), one of them selected. A tap on
// another segment selects it and sends value-changed; setting the selection in code sends nothing.
// Drawn in the tint colour: the outline, the dividers and the selected segment's fill; titles take
// the text attributes set for their state.
class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(std::vector<std::string> titles = {});

    int numberOfSegments() const { return static_cast<int>(m_segments.size()); }
    void insertSegment(const std::string& title, int index, bool animated = false);
    void insertSegment(gfx::ImagePtr image, int index, bool animated = false);
    void removeSegment(int index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, int segment);
    std::optional<std::string> titleForSegment(int segment) const;
    void setImage(gfx::ImagePtr image, int segment);
    gfx::ImagePtr imageForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    void setWidth(double width, int segment);
    using Control::setEnabled;

    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    bool momentary = false;

    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
    TextAttributes titleTextAttributes(unsigned state) const;

    // The rectangle of a segment (bounds coordinates).
    gfx::Rect segmentRect(int segment) const;

    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    std::optional<gfx::Rect> rectOfText(const std::string& text) const override;
    std::vector<DrawnText> drawnTexts() const override;

private:
    // A segment's title laid out, and where draw() puts its top-left.
    struct TitleLayout {
        std::shared_ptr<TextLayout> layout;
        gfx::Point origin;
    };
    std::optional<TitleLayout> titleLayout(int segment) const;
    // The colour of a segment's title or image for its state.
    gfx::Color segmentColor(int segment) const;
    struct Segment {
        std::optional<std::string> title;
        gfx::ImagePtr image;
        bool enabled = true;
        double width = 0;
    };
    int segmentAt(gfx::Point p) const;

    std::vector<Segment> m_segments;
    int m_selected = kNoSegment;
    int m_pressed = kNoSegment;
    std::map<unsigned, TextAttributes> m_attributes;
};

using SegmentedControlPtr = std::shared_ptr<SegmentedControl>;

}  // namespace ui
