#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<AlertView*>& shownAlerts() {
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
    : delegate(std::move(d)), title_(std::move(title)), message_(std::move(message)) {
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(*cancelButtonTitle);
    }
    for (auto& t : otherButtonTitles)
        buttons_.push_back(std::move(t));
    setBackgroundColor(gfx::Color::gray(0.97, 0.98));
    layer().setCornerRadius(12);
    setClipsToBounds(true);
}

AlertView::~AlertView() {
    auto& list = shownAlerts();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons())
        return {};
    return buttons_[static_cast<size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
    int first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

std::vector<AlertView*> AlertView::visibleAlerts() {
    return shownAlerts();
}

void AlertView::build() {
    for (auto& v : std::vector<ViewPtr>(subviews()))
        v->removeFromSuperview();
    buttonViews_.clear();
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(gfx::Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(title_);
    addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(gfx::Font::systemFont(13));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message_);
    addSubview(messageLabel_);
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::withType(ButtonType::System);
        b->setTitle(buttons_[static_cast<size_t>(i)]);
        b->titleLabel().setFont(i == cancelIndex_ ? gfx::Font::boldSystemFont(17)
                                                  : gfx::Font::systemFont(17));
        b->setBackgroundColor(gfx::Color::clear());
        std::weak_ptr<Responder> weak = weak_from_this();
        b->addAction(
            [this, weak, i](Control&) {
                if (auto self = weak.lock())
                    dismissWithClickedButtonIndex(i, true);
            },
            ControlEventTouchUpInside);
        addSubview(b);
        buttonViews_.push_back(b);
    }
}

void AlertView::layoutSubviews() {
    double w = bounds().width();
    double y = 20;
    double textWidth = w - 32;
    if (titleLabel_ && !title_.empty()) {
        gfx::Size s = titleLabel_->sizeThatFits({textWidth, 0});
        titleLabel_->setFrame({16, y, textWidth, s.height});
        y += s.height + 4;
    }
    if (messageLabel_ && !message_.empty()) {
        gfx::Size s = messageLabel_->sizeThatFits({textWidth, 0});
        messageLabel_->setFrame({16, y, textWidth, s.height});
        y += s.height;
    }
    y += 20;
    // Two buttons side by side, more stacked (the cancel button last, as UIKit orders them).
    size_t n = buttonViews_.size();
    if (n == 2) {
        buttonViews_[0]->setFrame({0, y, w / 2, kButtonHeight});
        buttonViews_[1]->setFrame({w / 2, y, w / 2, kButtonHeight});
    } else {
        std::vector<size_t> order;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<int>(i) != cancelIndex_)
                order.push_back(i);
        }
        if (cancelIndex_ >= 0)
            order.push_back(static_cast<size_t>(cancelIndex_));
        double by = y;
        for (size_t i : order) {
            buttonViews_[i]->setFrame({0, by, w, kButtonHeight});
            by += kButtonHeight;
        }
    }
}

void AlertView::show() {
    if (visible_)
        return;
    Window* window = Window::keyWindow();
    if (!window)
        return;
    build();
    visible_ = true;
    shownAlerts().push_back(this);
    gfx::Rect wb = window->bounds();
    overlay_ = std::make_shared<View>(wb);
    overlay_->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Measure: the box is as tall as its content.
    setFrame({0, 0, kWidth, 100});
    layoutSubviews();
    double height =
        20 + 20 + (buttonViews_.size() == 2 ? kButtonHeight : kButtonHeight * buttonViews_.size());
    if (!title_.empty())
        height += titleLabel_->frame().height() + 4;
    if (!message_.empty())
        height += messageLabel_->frame().height();
    setFrame({(wb.width() - kWidth) / 2, (wb.height() - height) / 2, kWidth, height});
    setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
    overlay_->addSubview(sharedFromThis());
    window->addSubview(overlay_);
    overlay_->setAlpha(0);
    View::animate(0.2, [this] { overlay_->setAlpha(1); });
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!visible_ || dismissing_)
        return;
    dismissing_ = true;
    auto keep = std::static_pointer_cast<AlertView>(sharedFromThis());
    if (auto d = delegate.lock())
        d->alertViewClickedButtonAtIndex(*this, index);
    if (onClick)
        onClick(index);
    if (auto d = delegate.lock())
        d->alertViewWillDismissWithButtonIndex(*this, index);
    auto finish = [keep, index](bool) {
        AlertView& self = *keep;
        self.visible_ = false;
        self.dismissing_ = false;
        auto& list = shownAlerts();
        list.erase(std::remove(list.begin(), list.end(), &self), list.end());
        if (self.overlay_) {
            self.removeFromSuperview();
            self.overlay_->removeFromSuperview();
            self.overlay_.reset();
        }
        if (auto d = self.delegate.lock())
            d->alertViewDidDismissWithButtonIndex(self, index);
    };
    if (animated)
        View::animate(
            0.2, [this] { overlay_->setAlpha(0); }, finish);
    else
        finish(true);
}

}  // namespace ui
