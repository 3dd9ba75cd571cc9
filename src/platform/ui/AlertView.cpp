/*
 * Presents a title, a message and buttons in a fixed-width box centered in the key window, inside
 * a dimming overlay. show calls build to recreate the labels and buttons, registers the alert,
 * measures it with layoutSubviews, then centers it and fades it in. dismissWithClickedButtonIndex
 * notifies the delegate and onClick, then fades out. Its finish step unregisters the alert,
 * detaches its views and sends didDismiss. Button views are built in index order, so indexes into
 * m_buttonViews match button indexes.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<AlertView*>& shownAlerts() {
    // Like the sheet registry, it is allocated on the heap and never freed, so late destructors
    // can still erase from it.
    static auto& list = *new std::vector<AlertView*>;
    return list;
}
constexpr double kButtonHeight = 44;
}  // namespace

AlertView::AlertView(std::string title,
                     std::string message,
                     std::weak_ptr<AlertViewDelegate> d,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : delegate(std::move(d)), m_title(std::move(title)), m_message(std::move(message)) {
    // Cancel takes index 0 and the others follow; addButtonWithTitle appends after them.
    if (cancelButtonTitle) {
        m_cancelIndex = 0;
        m_buttons.push_back(*cancelButtonTitle);
    }
    for (auto& t : otherButtonTitles) {
        m_buttons.push_back(std::move(t));
    }
    setBackgroundColor(gfx::Color::gray(0.97, 0.98));
    layer().setCornerRadius(12);
    setClipsToBounds(true);
}

AlertView::~AlertView() {
    auto& list = shownAlerts();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int AlertView::addButtonWithTitle(const std::string& title) {
    m_buttons.push_back(title);
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) {
        return {};
    }
    return m_buttons[static_cast<size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
    // With cancel plus two others the result is 1. With only a cancel button, 1 is not below the
    // count of 1, so the result is -1.
    int first = m_cancelIndex == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

std::vector<AlertView*> AlertView::visibleAlerts() {
    return shownAlerts();
}

void AlertView::build() {
    // Iterates over a copy because removeFromSuperview changes subviews() during the loop.
    for (auto& v : std::vector<ViewPtr>(subviews())) {
        v->removeFromSuperview();
    }
    m_buttonViews.clear();
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(gfx::Font::boldSystemFont(17));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setText(m_title);
    addSubview(m_titleLabel);
    m_messageLabel = std::make_shared<Label>();
    m_messageLabel->setFont(gfx::Font::systemFont(13));
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setText(m_message);
    addSubview(m_messageLabel);
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::withType(ButtonType::System);
        b->setTitle(m_buttons[static_cast<size_t>(i)]);
        b->titleLabel().setFont(i == m_cancelIndex ? gfx::Font::boldSystemFont(17)
                                                   : gfx::Font::systemFont(17));
        b->setBackgroundColor(gfx::Color::clear());
        // Handlers keep only a weak reference and do nothing after the alert is destroyed.
        std::weak_ptr<Responder> weak = weak_from_this();
        b->addAction(
            [this, weak, i](Control&) {
                if (auto self = weak.lock()) {
                    dismissWithClickedButtonIndex(i, true);
                }
            },
            ControlEventTouchUpInside);
        addSubview(b);
        m_buttonViews.push_back(b);
    }
}

void AlertView::layoutSubviews() {
    double w = bounds().width();
    // Vertical rhythm is: 20 top padding, title, a 4-point gap, message, 20 bottom padding, then
    // the buttons.
    double y = 20;
    double textWidth = w - 32;
    if (m_titleLabel && !m_title.empty()) {
        gfx::Size s = m_titleLabel->sizeThatFits({textWidth, 0});
        m_titleLabel->setFrame({16, y, textWidth, s.height});
        y += s.height + 4;
    }
    if (m_messageLabel && !m_message.empty()) {
        gfx::Size s = m_messageLabel->sizeThatFits({textWidth, 0});
        m_messageLabel->setFrame({16, y, textWidth, s.height});
        y += s.height;
    }
    y += 20;
    // Two buttons side by side, more stacked (the cancel button last, as UIKit orders them).
    size_t n = m_buttonViews.size();
    // Exactly two buttons go side by side in index order, so cancel (index 0) is on the left. Any
    // other count is one column with cancel moved to the end.
    if (n == 2) {
        m_buttonViews[0]->setFrame({0, y, w / 2, kButtonHeight});
        m_buttonViews[1]->setFrame({w / 2, y, w / 2, kButtonHeight});
    } else {
        std::vector<size_t> order;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<int>(i) != m_cancelIndex) {
                order.push_back(i);
            }
        }
        if (m_cancelIndex >= 0) {
            order.push_back(static_cast<size_t>(m_cancelIndex));
        }
        double by = y;
        for (size_t i : order) {
            m_buttonViews[i]->setFrame({0, by, w, kButtonHeight});
            by += kButtonHeight;
        }
    }
}

void AlertView::show() {
    if (m_visible) {
        return;
    }
    Window* window = Window::keyWindow();
    if (!window) {
        return;
    }
    build();
    m_visible = true;
    shownAlerts().push_back(this);
    gfx::Rect wb = window->bounds();
    m_overlay = std::make_shared<View>(wb);
    m_overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    m_overlay->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Measure: the box is as tall as its content.
    setFrame({0, 0, kWidth, 100});
    layoutSubviews();
    // Repeats layoutSubviews' arithmetic: 20 + 20 padding, plus one row for two buttons or one row
    // per button otherwise. For example, a 21-point title, a 32-point message and three buttons
    // give 40 + 132 + 25 + 32 = 229.
    double height =
        20 + 20 + (m_buttonViews.size() == 2 ? kButtonHeight : kButtonHeight * m_buttonViews.size());
    if (!m_title.empty()) {
        height += m_titleLabel->frame().height() + 4;
    }
    if (!m_message.empty()) {
        height += m_messageLabel->frame().height();
    }
    // Centered in the window; the flexible margins keep it centered when the window resizes.
    setFrame({(wb.width() - kWidth) / 2, (wb.height() - height) / 2, kWidth, height});
    setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
    m_overlay->addSubview(sharedFromThis());
    window->addSubview(m_overlay);
    // The alert is a child of the overlay, so fading the overlay's alpha fades box and dimming
    // together.
    m_overlay->setAlpha(0);
    View::animate(0.2, [this] { m_overlay->setAlpha(1); });
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    // Repeated taps during the fade are ignored.
    if (!m_visible || m_dismissing) {
        return;
    }
    m_dismissing = true;
    // Keeps the alert alive through the callbacks and until finish runs, even if a callback drops
    // its last owner.
    auto keep = std::static_pointer_cast<AlertView>(sharedFromThis());
    if (auto d = delegate.lock()) {
        d->alertViewClickedButtonAtIndex(*this, index);
    }
    // A copy runs, so a click that replaces or drops the alert's handler does not destroy the
    // function that is running.
    if (auto click = onClick) {
        click(index);
    }
    if (auto d = delegate.lock()) {
        d->alertViewWillDismissWithButtonIndex(*this, index);
    }
    // Captures keep, not this, so it operates on a live alert whenever the fade completes.
    auto finish = [keep, index](bool) {
        AlertView& self = *keep;
        self.m_visible = false;
        self.m_dismissing = false;
        auto& list = shownAlerts();
        list.erase(std::remove(list.begin(), list.end(), &self), list.end());
        if (self.m_overlay) {
            self.removeFromSuperview();
            self.m_overlay->removeFromSuperview();
            self.m_overlay.reset();
        }
        if (auto d = self.delegate.lock()) {
            d->alertViewDidDismissWithButtonIndex(self, index);
        }
    };
    if (animated) {
        View::animate(
            0.2, [this] { m_overlay->setAlpha(0); }, finish);
    } else {
        finish(true);
    }
}

}  // namespace ui
