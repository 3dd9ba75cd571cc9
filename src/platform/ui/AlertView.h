#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;

// UIAlertViewDelegate (held weakly).
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) {}
};

// UIAlertView: a title, a message and buttons in a box in the middle of the key window, over a
// dimmed screen that takes every touch. The cancel button (when there is one) has index 0 and the
// others follow in order. A tap on a button tells the delegate (clicked, will dismiss), fades the
// alert out, then tells it again (did dismiss).
class AlertView : public View {
public:
    AlertView(std::string title,
              std::string message,
              std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    std::weak_ptr<AlertViewDelegate> delegate;
    // Called with the button index after the delegate's clickedButtonAtIndex (block-style use).
    std::function<void(int buttonIndex)> onClick;

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return visible_; }

    // The alerts on screen now, oldest first (tests look here).
    static std::vector<AlertView*> visibleAlerts();

    static constexpr double kWidth = 270;

    void layoutSubviews() override;

private:
    void build();

    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    bool dismissing_ = false;
    ViewPtr overlay_;
    LabelPtr titleLabel_;
    LabelPtr messageLabel_;
    std::vector<ButtonPtr> buttonViews_;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui
