#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<ActionSheet*>& shownSheets() {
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
    : delegate(std::move(d)), title_(std::move(title)) {
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles)
        buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(*cancelButtonTitle);
    }
    setBackgroundColor(gfx::Color::clear());
}

ActionSheet::~ActionSheet() {
    auto& list = shownSheets();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return static_cast<int>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons())
        return {};
    return buttons_[static_cast<size_t>(index)];
}

int ActionSheet::firstOtherButtonIndex() const {
    int first = destructiveIndex_ == 0 ? 1 : 0;
    if (first >= numberOfButtons() || first == cancelIndex_)
        return -1;
    return first;
}

std::vector<ActionSheet*> ActionSheet::visibleSheets() {
    return shownSheets();
}

void ActionSheet::layoutSubviews() {
    double w = bounds().width();
    double inner = w - 2 * kMargin;
    double y = 0;
    if (titleLabel_) {
        gfx::Size s = titleLabel_->sizeThatFits({inner - 32, 0});
        double h = std::max(44.0, s.height + 28);
        titleLabel_->setFrame({16, 0, inner - 32, h});
        y = h;
    }
    for (size_t i = 0; i < buttonViews_.size(); ++i) {
        if (static_cast<int>(i) == cancelIndex_)
            continue;
        buttonViews_[i]->setFrame({0, y, inner, kButtonHeight});
        y += kButtonHeight;
    }
    group_->setFrame({kMargin, 0, inner, y});
    double total = y;
    if (cancelGroup_) {
        cancelGroup_->setFrame({kMargin, y + kMargin, inner, kButtonHeight});
        buttonViews_[static_cast<size_t>(cancelIndex_)]->setFrame({0, 0, inner, kButtonHeight});
        total = y + kMargin + kButtonHeight;
    }
    (void)total;
}

void ActionSheet::showInView(View* view) {
    if (visible_)
        return;
    Window* window = view ? view->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return;
    for (auto& v : std::vector<ViewPtr>(subviews()))
        v->removeFromSuperview();
    buttonViews_.clear();
    titleLabel_.reset();
    cancelGroup_.reset();
    group_ = std::make_shared<View>();
    group_->setBackgroundColor(gfx::Color::gray(0.97, 0.98));
    group_->layer().setCornerRadius(13);
    group_->setClipsToBounds(true);
    addSubview(group_);
    if (!title_.empty()) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(title_);
        titleLabel_->setFont(gfx::Font::systemFont(13));
        titleLabel_->setTextColor(gfx::Color::gray(0.56));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        group_->addSubview(titleLabel_);
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = Button::withType(ButtonType::System);
        b->setTitle(buttons_[static_cast<size_t>(i)]);
        bool cancel = i == cancelIndex_;
        b->titleLabel().setFont(cancel ? gfx::Font::boldSystemFont(20) : gfx::Font::systemFont(20));
        if (i == destructiveIndex_)
            b->setTitleColor(gfx::Color(1, 0.23, 0.19));
        b->addAction(
            [this, weak, i](Control&) {
                if (auto self = weak.lock())
                    dismissWithClickedButtonIndex(i, true);
            },
            ControlEventTouchUpInside);
        buttonViews_.push_back(b);
        if (cancel) {
            cancelGroup_ = std::make_shared<View>();
            cancelGroup_->setBackgroundColor(gfx::Color::white());
            cancelGroup_->layer().setCornerRadius(13);
            cancelGroup_->setClipsToBounds(true);
            cancelGroup_->addSubview(b);
            addSubview(cancelGroup_);
        } else {
            // A hairline above each button.
            auto line = std::make_shared<View>();
            line->setBackgroundColor(gfx::Color(0, 0, 0, 0.15));
            b->addSubview(line);
            line->setFrame({0, 0, 2000, 0.5});
            group_->addSubview(b);
        }
    }
    visible_ = true;
    shownSheets().push_back(this);
    gfx::Rect wb = window->bounds();
    overlay_ = std::make_shared<View>(wb);
    overlay_->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([this, weak](GestureRecognizer&) {
        if (weak.expired())
            return;
        if (cancelIndex_ >= 0)
            dismissWithClickedButtonIndex(cancelIndex_, true);
    });
    overlay_->addGestureRecognizer(tap);

    setFrame({0, 0, wb.width(), 100});
    layoutSubviews();
    double height = group_->frame().height() + (cancelGroup_ ? kMargin + kButtonHeight : 0) + kMargin;
    gfx::Rect shown{0, wb.height() - height, wb.width(), height};
    setFrame(shown.offsetBy(0, height));
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    overlay_->addSubview(sharedFromThis());
    window->addSubview(overlay_);
    overlay_->setBackgroundColor(gfx::Color(0, 0, 0, 0));
    View::animate(0.3, 0, AnimationCurveEaseOut, [this, shown] {
        setFrame(shown);
        overlay_->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    });
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!visible_ || dismissing_)
        return;
    dismissing_ = true;
    auto keep = std::static_pointer_cast<ActionSheet>(sharedFromThis());
    if (auto d = delegate.lock())
        d->actionSheetClickedButtonAtIndex(*this, index);
    if (onClick)
        onClick(index);
    if (auto d = delegate.lock())
        d->actionSheetWillDismissWithButtonIndex(*this, index);
    auto finish = [keep, index](bool) {
        ActionSheet& self = *keep;
        self.visible_ = false;
        self.dismissing_ = false;
        auto& list = shownSheets();
        list.erase(std::remove(list.begin(), list.end(), &self), list.end());
        if (self.overlay_) {
            self.removeFromSuperview();
            self.overlay_->removeFromSuperview();
            self.overlay_.reset();
        }
        if (auto d = self.delegate.lock())
            d->actionSheetDidDismissWithButtonIndex(self, index);
    };
    if (!animated) {
        finish(true);
        return;
    }
    gfx::Rect f = frame();
    View::animate(
        0.25, 0, AnimationCurveEaseIn,
        [this, f] {
            setFrame(f.offsetBy(0, f.height()));
            overlay_->setBackgroundColor(gfx::Color(0, 0, 0, 0));
        },
        finish);
}

}  // namespace ui
