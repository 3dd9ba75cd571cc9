#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace ui {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem {
    Done,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
};

// UIBarButtonItem: a button of a navigation bar or toolbar, by title, image, system item or a
// custom view. Bars show it as a button and call its action when it is tapped.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title,
                                                    BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                    Action action = {});
    static std::shared_ptr<BarButtonItem> withImage(gfx::ImagePtr image,
                                                    BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                    Action action = {});
    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = {});
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    // Target-action with a weakly held target.
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)(BarButtonItem&)) {
        std::weak_ptr<T> weak = target;
        m_action = [weak, method](BarButtonItem& item) {
            if (auto t = weak.lock()) {
                ((*t).*method)(item);
            }
        };
    }
    void setAction(Action action) { m_action = std::move(action); }
    // Runs the action (what a tap on the item does).
    void performAction();
    bool hasAction() const { return static_cast<bool>(m_action); }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const gfx::ImagePtr& image() const { return m_image; }
    void setImage(gfx::ImagePtr image);
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return m_systemItem; }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    const std::optional<gfx::Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<gfx::Color> color);
    double width = 0;
    int tag = 0;

    // What the bar shows for a system item without a title of its own ("完成", "取消" ...; the
    // stop item shows a cross).
    std::string displayTitle() const;

    // Set by the bar that shows the item, to hear about changes.
    std::function<void()> m_onChange;

private:
    void changed();

    std::string m_title;
    gfx::ImagePtr m_image;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> m_systemItem;
    std::shared_ptr<View> m_customView;
    bool m_enabled = true;
    std::optional<gfx::Color> m_tintColor;
    Action m_action;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui
