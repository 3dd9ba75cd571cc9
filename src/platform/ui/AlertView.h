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

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    std::weak_ptr<AlertViewDelegate> delegate;
    // Called with the button index after the delegate's clickedButtonAtIndex (block-style use).
    std::function<void(int buttonIndex)> onClick;

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    int firstOtherButtonIndex() const;

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return m_visible; }

    // The alerts on screen now, oldest first (tests look here).
    static std::vector<AlertView*> visibleAlerts();

    static constexpr double kWidth = 270;

    void layoutSubviews() override;

private:
    void build();

    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttons;
    int m_cancelIndex = -1;
    bool m_visible = false;
    bool m_dismissing = false;
    ViewPtr m_overlay;
    LabelPtr m_titleLabel;
    LabelPtr m_messageLabel;
    std::vector<ButtonPtr> m_buttonViews;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui
