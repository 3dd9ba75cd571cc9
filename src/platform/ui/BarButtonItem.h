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
        action_ = [weak, method](BarButtonItem& item) {
            if (auto t = weak.lock())
                ((*t).*method)(item);
        };
    }
    void setAction(Action action) { action_ = std::move(action); }
    // Runs the action (what a tap on the item does).
    void performAction();
    bool hasAction() const { return static_cast<bool>(action_); }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const gfx::ImagePtr& image() const { return image_; }
    void setImage(gfx::ImagePtr image);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::optional<gfx::Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<gfx::Color> color);
    double width = 0;
    int tag = 0;

    // What the bar shows for a system item without a title of its own ("完成", "取消" ...; the
    // stop item shows a cross).
    std::string displayTitle() const;

    // Set by the bar that shows the item, to hear about changes.
    std::function<void()> onChange_;

private:
    void changed();

    std::string title_;
    gfx::ImagePtr image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> systemItem_;
    std::shared_ptr<View> customView_;
    bool enabled_ = true;
    std::optional<gfx::Color> tintColor_;
    Action action_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui
