/*
 * Keeps at most one bubble at a time, in a process-wide optional that show fills and dismiss
 * empties. show first dismisses any bubble, then measures the text and places a dark bubble beside
 * the anchor in the anchor's window according to the arrow. It also schedules a timer that
 * dismisses only if that same bubble is still the one showing. current reports what show recorded.
 */
#include "platform/kit/PopoverLabel.h"

#include <algorithm>

#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace kit {

namespace {

// The arrow length adds to the bubble's height (Up, Down) or width (Left, Right), on the side
// facing the anchor. The padding surrounds the text.
constexpr double kArrowLength = 8;
constexpr double kPadding = 10;
constexpr double kFontSize = 14;

struct Showing {
    PopoverLabel::Shown shown;
    std::shared_ptr<ui::View> bubble;
    std::shared_ptr<ns::Timer> timer;
};

std::optional<Showing>& showing() {
    // Allocated and never freed, so it is never destroyed during exit.
    static auto* now = new std::optional<Showing>;
    return *now;
}

}  // namespace

void PopoverLabel::show(ui::View& anchor,
                        const std::string& title,
                        const std::string& text,
                        PopoverArrow arrow,
                        double duration) {
    // The dismiss happens before the window check, so a show on an anchor in no window still
    // removes the bubble already showing.
    dismiss();
    ui::Window* window = anchor.window();
    if (!window) {
        return;
    }
    auto label = std::make_shared<ui::Label>();
    label->setText(title.empty() ? text : title + "\n" + text);
    label->setNumberOfLines(0);
    label->setFont(gfx::Font::systemFont(kFontSize));
    label->setTextColor(gfx::Color::white());
    // Text wraps at the window width less four paddings; 1000 is the height limit.
    const gfx::Size textSize = label->sizeThatFits({window->bounds().width() - 4 * kPadding, 1000});
    const gfx::Size size{textSize.width + 2 * kPadding, textSize.height + 2 * kPadding};
    const gfx::Rect anchorFrame = anchor.convertRectToView(anchor.bounds(), window);

    gfx::Rect frame;
    // Down puts the bubble above the anchor with its frame's bottom at the anchor's top. For a
    // 100-wide bubble on an anchor centred at x 50, x is 0. Up starts at the anchor's bottom, Left
    // at its right edge, and Right ends at its left edge.
    switch (arrow) {
        case PopoverArrow::Down:
            frame = {anchorFrame.midX() - size.width / 2, anchorFrame.y() - size.height - kArrowLength,
                     size.width, size.height + kArrowLength};
            break;
        case PopoverArrow::Up:
            frame = {anchorFrame.midX() - size.width / 2, anchorFrame.maxY(), size.width,
                     size.height + kArrowLength};
            break;
        case PopoverArrow::Left:
            frame = {anchorFrame.maxX(), anchorFrame.midY() - size.height / 2, size.width + kArrowLength,
                     size.height};
            break;
        case PopoverArrow::Right:
            frame = {anchorFrame.x() - size.width - kArrowLength, anchorFrame.midY() - size.height / 2,
                     size.width + kArrowLength, size.height};
            break;
    }
    // Kept on screen sideways.
    const double maxX = window->bounds().width() - frame.width();
    // Only x is kept on screen, in 0 through the window width less the frame width. In a 320-wide
    // window with a 120-wide frame, x −20 becomes 0 and 250 becomes 200. A frame wider than the
    // window sits at 0, and y is never adjusted.
    frame = {std::clamp(frame.x(), 0.0, std::max(0.0, maxX)), frame.y(), frame.width(), frame.height()};

    auto bubble = std::make_shared<ui::View>(frame);
    bubble->setBackgroundColor(gfx::Color(0.1, 0.1, 0.1, 1));
    bubble->layer().setCornerRadius(6);
    bubble->setUserInteractionEnabled(false);
    // Moves the label past the arrow space when that space is at the top (Up) or the left (Left).
    const double top = arrow == PopoverArrow::Up ? kArrowLength : 0;
    const double left = arrow == PopoverArrow::Left ? kArrowLength : 0;
    label->setFrame({left + kPadding, top + kPadding, textSize.width, textSize.height});
    bubble->addSubview(label);
    window->addSubview(bubble);

    Showing now;
    now.shown = {title, text, arrow, duration, frame};
    now.bubble = bubble;
    // The weak capture keeps the timer from holding the bubble, and the identity check stops an
    // old timer from dismissing a newer bubble.
    now.timer = ns::performAfterDelay(duration, [weak = std::weak_ptr<ui::View>(bubble)] {
        if (auto shownBubble = weak.lock(); shownBubble && showing() && showing()->bubble == shownBubble) {
            dismiss();
        }
    });
    showing() = std::move(now);
}

std::optional<PopoverLabel::Shown> PopoverLabel::current() {
    if (!showing()) {
        return std::nullopt;
    }
    return showing()->shown;
}

void PopoverLabel::dismiss() {
    if (!showing()) {
        return;
    }
    // The state is emptied before the timer is stopped and the bubble removed, so current()
    // already reports nothing during the removal.
    Showing was = std::move(*showing());
    showing().reset();
    if (was.timer) {
        was.timer->invalidate();
    }
    if (was.bubble) {
        was.bubble->removeFromSuperview();
    }
}

}  // namespace kit
