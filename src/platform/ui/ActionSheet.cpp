/*
 * Presents a list of titled buttons that slides up from the bottom of a window inside a dimming
 * overlay. The constructor fixes the index order of the buttons. showInView rebuilds every subview
 * on each call, registers the sheet in a process-wide list, lays it out and animates it up.
 * dismissWithClickedButtonIndex notifies the delegate and onClick, then slides the sheet out. Its
 * finish step unregisters the sheet, detaches the sheet and overlay, and sends the final delegate
 * call. Button views are created in index order, so an index into m_buttonViews is also a button
 * index.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<ActionSheet*>& shownSheets() {
    // The registry is allocated on the heap and never freed, so sheets destroyed during static
    // teardown can still erase themselves from it.
    static auto& list = *new std::vector<ActionSheet*>;
    return list;
}
constexpr double kButtonHeight = 57;
constexpr double kMargin = 8;
}  // namespace

ActionSheet::ActionSheet(std::string title,
                         std::weak_ptr<ActionSheetDelegate> d,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : delegate(std::move(d)), m_title(std::move(title)) {
    // The destructive button takes index 0, the other buttons follow, and cancel comes last. For
    // example, destructive "Delete", others "A" and "B", plus a cancel button give indexes 0, 1,
    // 2, with cancel at 3.
    if (destructiveButtonTitle) {
        m_destructiveIndex = 0;
        m_buttons.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles) {
        m_buttons.push_back(std::move(t));
    }
    if (cancelButtonTitle) {
        m_cancelIndex = static_cast<int>(m_buttons.size());
        m_buttons.push_back(*cancelButtonTitle);
    }
    setBackgroundColor(gfx::Color::clear());
}

ActionSheet::~ActionSheet() {
    auto& list = shownSheets();
    // Removing the sheet here keeps visibleSheets from handing out a pointer to a destroyed sheet.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The new title goes after any cancel button, so m_cancelIndex stays where the constructor put it.
// The returned index is the new last position.
int ActionSheet::addButtonWithTitle(const std::string& title) {
    m_buttons.push_back(title);
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) {
        return {};
    }
    return m_buttons[static_cast<size_t>(index)];
}

int ActionSheet::firstOtherButtonIndex() const {
    // Skips index 0 when it is the destructive button. Returns -1 when that slot is past the end
    // or is the cancel button. For example, with only a destructive and a cancel button, first = 1
    // equals the cancel index, so the result is -1.
    int first = m_destructiveIndex == 0 ? 1 : 0;
    if (first >= numberOfButtons() || first == m_cancelIndex) {
        return -1;
    }
    return first;
}

std::vector<ActionSheet*> ActionSheet::visibleSheets() {
    // Returns a copy, so callers can iterate while sheets dismiss and edit the registry.
    return shownSheets();
}

// Stacks the title and then every non-cancel button down from y = 0 inside the rounded group. The
// cancel button sits in its own group kMargin below. For a width of 320, inner is 304; a 44-point
// title plus two buttons make the group 158 tall, and the cancel group starts at y = 166.
void ActionSheet::layoutSubviews() {
    double w = bounds().width();
    double inner = w - 2 * kMargin;
    double y = 0;
    if (m_titleLabel) {
        // The title is inset 16 points on each side of the group and is at least 44 tall.
        gfx::Size s = m_titleLabel->sizeThatFits({inner - 32, 0});
        double h = std::max(44.0, s.height + 28);
        m_titleLabel->setFrame({16, 0, inner - 32, h});
        y = h;
    }
    for (size_t i = 0; i < m_buttonViews.size(); ++i) {
        // The cancel button is placed further down, inside m_cancelGroup, not in this stack.
        if (static_cast<int>(i) == m_cancelIndex) {
            continue;
        }
        m_buttonViews[i]->setFrame({0, y, inner, kButtonHeight});
        y += kButtonHeight;
    }
    m_group->setFrame({kMargin, 0, inner, y});
    double total = y;
    if (m_cancelGroup) {
        m_cancelGroup->setFrame({kMargin, y + kMargin, inner, kButtonHeight});
        // m_cancelGroup exists only when showInView found a button at m_cancelIndex, so that index
        // is valid here.
        m_buttonViews[static_cast<size_t>(m_cancelIndex)]->setFrame({0, 0, inner, kButtonHeight});
        total = y + kMargin + kButtonHeight;
    }
    (void)total;
}

void ActionSheet::showInView(View* view) {
    // A second show while the sheet is visible is ignored.
    if (m_visible) {
        return;
    }
    Window* window = view ? view->window() : nullptr;
    if (!window) {
        window = Window::keyWindow();
    }
    if (!window) {
        return;
    }
    // Iterates over a copy because removeFromSuperview changes subviews(). Rebuilding on every
    // show also picks up buttons added with addButtonWithTitle.
    for (auto& v : std::vector<ViewPtr>(subviews())) {
        v->removeFromSuperview();
    }
    m_buttonViews.clear();
    m_titleLabel.reset();
    m_cancelGroup.reset();
    m_group = std::make_shared<View>();
    m_group->setBackgroundColor(gfx::Color::gray(0.97, 0.98));
    m_group->layer().setCornerRadius(13);
    m_group->setClipsToBounds(true);
    addSubview(m_group);
    if (!m_title.empty()) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setText(m_title);
        m_titleLabel->setFont(gfx::Font::systemFont(13));
        m_titleLabel->setTextColor(gfx::Color::gray(0.56));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setNumberOfLines(0);
        m_group->addSubview(m_titleLabel);
    }
    // Handlers hold this weak reference and do nothing once the sheet is gone, rather than calling
    // through a dead this.
    std::weak_ptr<Responder> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::withType(ButtonType::System);
        b->setTitle(m_buttons[static_cast<size_t>(i)]);
        bool cancel = i == m_cancelIndex;
        // The cancel button is bold; the destructive button is also tinted red below.
        b->titleLabel().setFont(cancel ? gfx::Font::boldSystemFont(20) : gfx::Font::systemFont(20));
        if (i == m_destructiveIndex) {
            b->setTitleColor(gfx::Color(1, 0.23, 0.19));
        }
        b->addAction(
            [this, weak, i](Control&) {
                if (auto self = weak.lock()) {
                    dismissWithClickedButtonIndex(i, true);
                }
            },
            ControlEventTouchUpInside);
        m_buttonViews.push_back(b);
        if (cancel) {
            m_cancelGroup = std::make_shared<View>();
            m_cancelGroup->setBackgroundColor(gfx::Color::white());
            m_cancelGroup->layer().setCornerRadius(13);
            m_cancelGroup->setClipsToBounds(true);
            m_cancelGroup->addSubview(b);
            addSubview(m_cancelGroup);
        } else {
            // A hairline above each button.
            auto line = std::make_shared<View>();
            line->setBackgroundColor(gfx::Color(0, 0, 0, 0.15));
            b->addSubview(line);
            // The 2000-point width spans any button, and the group clips the excess.
            line->setFrame({0, 0, 2000, 0.5});
            m_group->addSubview(b);
        }
    }
    m_visible = true;
    shownSheets().push_back(this);
    gfx::Rect wb = window->bounds();
    m_overlay = std::make_shared<View>(wb);
    m_overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    m_overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([this, weak](GestureRecognizer&) {
        if (weak.expired()) {
            return;
        }
        if (m_cancelIndex >= 0) {
            dismissWithClickedButtonIndex(m_cancelIndex, true);
        }
    });
    m_overlay->addGestureRecognizer(tap);

    // A provisional frame with the window's width lets layoutSubviews measure against the final
    // width. The height of 100 is only a placeholder.
    setFrame({0, 0, wb.width(), 100});
    layoutSubviews();
    // Total height is the group, plus the cancel group and its gap if present, plus a bottom
    // margin. For example, 158 + 8 + 57 + 8 = 231.
    double height = m_group->frame().height() + (m_cancelGroup ? kMargin + kButtonHeight : 0) + kMargin;
    gfx::Rect shown{0, wb.height() - height, wb.width(), height};
    // Starts one full height below the shown frame, i.e. just off the bottom edge, and the
    // animation moves it to shown.
    setFrame(shown.offsetBy(0, height));
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    m_overlay->addSubview(sharedFromThis());
    window->addSubview(m_overlay);
    // The overlay starts clear so the animation below fades it to 0.4 black while the sheet rises.
    m_overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0));
    View::animate(0.3, 0, AnimationCurveEaseOut, [this, shown] {
        setFrame(shown);
        m_overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    });
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    // Repeated taps while a dismissal is running are ignored.
    if (!m_visible || m_dismissing) {
        return;
    }
    m_dismissing = true;
    // Holds a strong reference so the sheet survives a delegate or onClick that drops its last
    // owner, until finish has run.
    auto keep = std::static_pointer_cast<ActionSheet>(sharedFromThis());
    // Call order is: clicked (delegate), then onClick, then willDismiss. didDismiss comes only
    // after finish.
    if (auto d = delegate.lock()) {
        d->actionSheetClickedButtonAtIndex(*this, index);
    }
    if (onClick) {
        onClick(index);
    }
    if (auto d = delegate.lock()) {
        d->actionSheetWillDismissWithButtonIndex(*this, index);
    }
    // finish captures keep rather than this, so it always works on a live sheet, even when the
    // animation completes later.
    auto finish = [keep, index](bool) {
        ActionSheet& self = *keep;
        self.m_visible = false;
        self.m_dismissing = false;
        auto& list = shownSheets();
        list.erase(std::remove(list.begin(), list.end(), &self), list.end());
        if (self.m_overlay) {
            self.removeFromSuperview();
            self.m_overlay->removeFromSuperview();
            self.m_overlay.reset();
        }
        if (auto d = self.delegate.lock()) {
            d->actionSheetDidDismissWithButtonIndex(self, index);
        }
    };
    if (!animated) {
        finish(true);
        return;
    }
    gfx::Rect f = frame();
    View::animate(
        0.25, 0, AnimationCurveEaseIn,
        [this, f] {
            // Slides the sheet down by its own height, off the bottom of the window, while the
            // dimming fades out.
            setFrame(f.offsetBy(0, f.height()));
            m_overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0));
        },
        finish);
}

}  // namespace ui
