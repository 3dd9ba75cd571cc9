/*
 * Builds bar button items through four factories, each returning a new shared item that holds a
 * title, an image, a system item or a custom view, plus a style and an action. Each setter stores
 * its value and then calls changed(), which runs m_onChange so the bar showing the item can redraw
 * it. performAction runs the stored action only while the item is enabled. displayTitle supplies
 * the text a bar shows for a system item that has no title of its own.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title,
                                                        BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(gfx::ImagePtr image,
                                                        BarButtonItemStyle style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_systemItem = system;
    // Only the Done system item gets the Done style; every other system item keeps the default
    // Plain style.
    if (system == BarButtonSystemItem::Done) {
        item->m_style = BarButtonItemStyle::Done;
    }
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_customView = std::move(view);
    return item;
}

// Does nothing for a disabled item or for one without an action.
void BarButtonItem::performAction() {
    if (!m_enabled || !m_action) {
        return;
    }
    // The item is kept alive and the action is copied, so the call finishes even if the action
    // drops the bar's last reference to the item or replaces its action through setAction or
    // setTarget.
    auto keep = shared_from_this();
    auto action = m_action;
    action(*this);
}

void BarButtonItem::changed() {
    // With no bar listening, the change is only stored.
    if (m_onChange) {
        m_onChange();
    }
}

void BarButtonItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setImage(gfx::ImagePtr image) {
    m_image = std::move(image);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    m_style = style;
    changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    changed();
}

void BarButtonItem::setTintColor(std::optional<gfx::Color> color) {
    m_tintColor = std::move(color);
    changed();
}

std::string BarButtonItem::displayTitle() const {
    // A title of its own always wins. An item with neither a title nor a system item shows its
    // title, which may be empty.
    if (!m_title.empty() || !m_systemItem) {
        return m_title;
    }
    // The system's own titles in the application's language (Chinese).
    switch (*m_systemItem) {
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
        // System items not listed above, such as the spaces, Compose or Camera, show no text.
        default:
            return "";
    }
}

}  // namespace ui
