#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title,
                                                        BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(gfx::ImagePtr image,
                                                        BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    if (system == BarButtonSystemItem::Done)
        item->style_ = BarButtonItemStyle::Done;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

void BarButtonItem::performAction() {
    if (!enabled_ || !action_)
        return;
    auto keep = shared_from_this();
    auto action = action_;
    action(*this);
}

void BarButtonItem::changed() {
    if (onChange_)
        onChange_();
}

void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void BarButtonItem::setImage(gfx::ImagePtr image) {
    image_ = std::move(image);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void BarButtonItem::setTintColor(std::optional<gfx::Color> color) {
    tintColor_ = std::move(color);
    changed();
}

std::string BarButtonItem::displayTitle() const {
    if (!title_.empty() || !systemItem_)
        return title_;
    // The system's own titles in the application's language (Chinese).
    switch (*systemItem_) {
        case BarButtonSystemItem::Done:
            return "完成";
        case BarButtonSystemItem::Cancel:
            return "取消";
        case BarButtonSystemItem::Edit:
            return "编辑";
        case BarButtonSystemItem::Save:
            return "存储";
        case BarButtonSystemItem::Undo:
            return "撤销";
        case BarButtonSystemItem::Redo:
            return "重做";
        case BarButtonSystemItem::Add:
            return "+";
        case BarButtonSystemItem::Stop:
            return "\u2715";
        case BarButtonSystemItem::Search:
            return "\u2315";
        case BarButtonSystemItem::Refresh:
            return "\u21bb";
        case BarButtonSystemItem::Action:
            return "\u21e7";
        case BarButtonSystemItem::Trash:
            return "\u2672";
        case BarButtonSystemItem::Play:
            return "\u25b6";
        case BarButtonSystemItem::Pause:
            return "\u2016";
        default:
            return "";
    }
}

}  // namespace ui
