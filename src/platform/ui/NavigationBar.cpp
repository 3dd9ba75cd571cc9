#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <map>

#include "platform/gfx/Context.h"

namespace ui {

namespace {

constexpr double kMargin = 8;
constexpr double kItemSpacing = 6;

// The back chevron in a colour, as an image.
gfx::ImagePtr chevron(const gfx::Color& color) {
    auto ctx = gfx::Context::bitmap({13, 21}, 2);
    ctx->setStrokeColor(color);
    ctx->setLineWidth(3);
    ctx->setLineCap(gfx::LineCap::Round);
    ctx->setLineJoin(gfx::LineJoin::Round);
    ctx->beginPath();
    ctx->moveTo({10.5, 2});
    ctx->lineTo({2.5, 10.5});
    ctx->lineTo({10.5, 19});
    ctx->strokePath();
    return ctx->makeImage();
}

}  // namespace

NavigationBarAppearance& NavigationBar::appearance() {
    static NavigationBarAppearance a;
    return a;
}

NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {
    const auto& a = appearance();
    barTintColor_ = a.barTintColor;
    titleAttributes_ = a.titleTextAttributes;
    backgroundImage_ = a.backgroundImage;
    if (a.tintColor)
        setTintColor(*a.tintColor);
    setOpaque(false);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncatingTail);
    addSubview(titleLabel_);
}

NavigationBar::~NavigationBar() {
    for (auto* item : items_)
        item->onChange_ = nullptr;
    for (auto& w : observed_) {
        if (auto item = w.lock())
            item->onChange_ = nullptr;
    }
}

void NavigationBar::setBarTintColor(std::optional<gfx::Color> color) {
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
    titleAttributes_ = std::move(attributes);
    itemsChanged();
}

void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
}

void NavigationBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    itemsChanged();
}

void NavigationBar::setBackgroundImage(gfx::ImagePtr image) {
    backgroundImage_ = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setShadowImage(gfx::ImagePtr image) {
    shadowImage_ = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    for (auto* item : items_) {
        if (std::find(items.begin(), items.end(), item) == items.end())
            item->onChange_ = nullptr;
    }
    items_ = std::move(items);
    for (auto* item : items_)
        item->onChange_ = [this]() { itemsChanged(); };
    itemsChanged();
}

void NavigationBar::itemsChanged() {
    dirty_ = true;
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::tintColorDidChange() {
    itemsChanged();
}

gfx::Color NavigationBar::effectiveTitleColor() const {
    if (titleAttributes_.foregroundColor)
        return *titleAttributes_.foregroundColor;
    return barStyle_ == BarStyle::Black ? gfx::Color::white() : gfx::Color::black();
}

gfx::Font NavigationBar::effectiveTitleFont() const {
    if (titleAttributes_.font)
        return *titleAttributes_.font;
    return gfx::Font::boldSystemFont(17);
}

gfx::Color NavigationBar::effectiveBarColor() const {
    if (barTintColor_)
        return *barTintColor_;
    return barStyle_ == BarStyle::Black ? gfx::Color::gray(0.1) : gfx::Color::gray(0.97);
}

void NavigationBar::refreshButton(Button& button, const BarButtonItem& item) {
    button.setTintColor(item.tintColor());
    if (item.image()) {
        button.setImage(item.image());
        button.setTitle(std::nullopt);
    } else {
        button.setImage(nullptr);
        button.setTitle(item.displayTitle());
        button.titleLabel().setFont(item.style() == BarButtonItemStyle::Done ? gfx::Font::boldSystemFont(17)
                                                                             : gfx::Font::systemFont(17));
    }
    button.setEnabled(item.isEnabled());
    gfx::Size s = button.sizeThatFits({0, 0});
    double w = item.width > 0 ? item.width : std::max(s.width, 30.0);
    gfx::Rect f = button.frame();
    button.setFrame({f.x(), f.y(), w, kHeight});
}

ViewPtr NavigationBar::viewForItem(const BarButtonItemPtr& item) {
    item->onChange_ = [this]() { itemsChanged(); };
    observed_.push_back(item);
    if (item->customView())
        return item->customView();
    ButtonPtr button;
    auto found = buttonsByItem_.find(item.get());
    if (found != buttonsByItem_.end()) {
        button = found->second;
    } else {
        button = Button::withType(ButtonType::System);
        std::weak_ptr<BarButtonItem> weak = item;
        button->addAction(
            [weak](Control&) {
                if (auto i = weak.lock())
                    i->performAction();
            },
            ControlEventTouchUpInside);
        buttonsByItem_[item.get()] = button;
    }
    refreshButton(*button, *item);
    itemButtons_.push_back(button);
    return button;
}

void NavigationBar::rebuild() {
    dirty_ = false;
    observed_.erase(std::remove_if(observed_.begin(), observed_.end(), [](auto& w) { return w.expired(); }),
                    observed_.end());
    std::vector<ViewPtr> oldViews = leftViews_;
    oldViews.insert(oldViews.end(), rightViews_.begin(), rightViews_.end());
    if (titleView_)
        oldViews.push_back(titleView_);
    leftViews_.clear();
    rightViews_.clear();
    itemButtons_.clear();
    ViewPtr oldTitleView = titleView_;
    titleView_.reset();

    NavigationItem* top = topItem();
    titleLabel_->setFont(effectiveTitleFont());
    titleLabel_->setTextColor(effectiveTitleColor());
    if (titleAttributes_.shadowColor)
        titleLabel_->setShadow(titleAttributes_.shadowColor,
                               titleAttributes_.shadowOffset.value_or(gfx::Size{0, -1}));
    titleLabel_->setText(top ? top->title() : std::string());

    bool showBack = top && backItem() && !top->hidesBackButton() &&
                    (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton);
    if (showBack) {
        NavigationItem* back = backItem();
        std::string title =
            back->backBarButtonItem() ? back->backBarButtonItem()->displayTitle() : back->title();
        // A long title does not fit beside the next screen's title; the system says "返回".
        if (title.empty() || title.size() > 18)
            title = "返回";
        if (!backButton_) {
            backButton_ = Button::withType(ButtonType::System);
            backButton_->titleLabel().setFont(gfx::Font::systemFont(17));
            backButton_->setTitleEdgeInsets({0, 6, 0, -6});
            backButton_->addAction(
                [this](Control&) {
                    if (onBack_)
                        onBack_();
                },
                ControlEventTouchUpInside);
        }
        backButton_->setImage(chevron(tintColor()));
        backButton_->setTitle(title);
        gfx::Size s = backButton_->sizeThatFits({0, 0});
        gfx::Rect f = backButton_->frame();
        backButton_->setFrame({f.x(), f.y(), s.width + 6, kHeight});
        leftViews_.push_back(backButton_);
    } else if (backButton_) {
        backButton_->removeFromSuperview();
        backButton_.reset();
    }

    std::map<const BarButtonItem*, ButtonPtr> kept;
    if (top) {
        for (auto& item : top->leftBarButtonItems())
            leftViews_.push_back(viewForItem(item));
        for (auto& item : top->rightBarButtonItems())
            rightViews_.push_back(viewForItem(item));
        for (auto* list : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
            for (auto& item : *list) {
                auto it = buttonsByItem_.find(item.get());
                if (it != buttonsByItem_.end())
                    kept.insert(*it);
            }
        }
        if (top->titleView())
            titleView_ = top->titleView();
    }
    buttonsByItem_ = std::move(kept);

    // Views no longer shown leave; the ones that stay are not touched.
    auto shown = [&](const ViewPtr& v) {
        return std::find(leftViews_.begin(), leftViews_.end(), v) != leftViews_.end() ||
               std::find(rightViews_.begin(), rightViews_.end(), v) != rightViews_.end() || v == titleView_;
    };
    for (auto& v : oldViews) {
        if (v != backButton_ && !shown(v) && v->superview() == this)
            v->removeFromSuperview();
    }
    for (auto* list : {&leftViews_, &rightViews_}) {
        for (auto& v : *list) {
            if (v->superview() != this)
                addSubview(v);
        }
    }
    if (titleView_ && titleView_->superview() != this)
        addSubview(titleView_);
    titleLabel_->setHidden(titleView_ != nullptr);
}

void NavigationBar::layoutSubviews() {
    if (dirty_)
        rebuild();
    gfx::Rect b = bounds();
    double left = kMargin;
    for (auto& v : leftViews_) {
        gfx::Rect f = v->frame();
        v->setFrame({left, (b.height() - f.height()) / 2, f.width(), f.height()});
        left += f.width() + kItemSpacing;
    }
    double right = b.width() - kMargin;
    for (auto& v : rightViews_) {
        gfx::Rect f = v->frame();
        right -= f.width();
        v->setFrame({right, (b.height() - f.height()) / 2, f.width(), f.height()});
        right -= kItemSpacing;
    }
    // The title stays centred while it fits between the items.
    double room = std::max(0.0, std::min(b.width() / 2 - left, right - b.width() / 2)) * 2;
    if (titleView_) {
        gfx::Rect f = titleView_->frame();
        double w = std::min(f.width(), std::max(0.0, right - left));
        double x = std::clamp(b.width() / 2 - w / 2, left, std::max(left, right - w));
        titleView_->setFrame({x, (b.height() - f.height()) / 2, w, f.height()});
    } else {
        gfx::Size s = titleLabel_->sizeThatFits({0, 0});
        double w = std::min(s.width, room > 0 ? room : std::max(0.0, right - left));
        titleLabel_->setFrame({b.width() / 2 - w / 2, 0, w, b.height()});
    }
}

void NavigationBar::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    // The background reaches up under the status bar when the bar sits below it.
    double above = std::max(0.0, frame().y());
    gfx::Rect fill{b.x(), b.y() - above, b.width(), b.height() + above};
    if (backgroundImage_) {
        context.drawImage(backgroundImage_, fill);
    } else {
        context.setFillColor(effectiveBarColor());
        context.fillRect(fill);
    }
    if (shadowImage_) {
        context.drawImage(shadowImage_, {b.x(), b.maxY(), b.width(), shadowImage_->size().height});
    } else {
        context.setFillColor(gfx::Color(0, 0, 0, 0.3));
        context.fillRect({b.x(), b.maxY() - 0.5, b.width(), 0.5});
    }
}

}  // namespace ui
