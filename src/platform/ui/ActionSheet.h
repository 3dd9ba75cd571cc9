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

class ActionSheet;

// UIActionSheetDelegate (held weakly).
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
};

// UIActionSheet: a sheet of buttons rising from the bottom of the window, over a dimmed screen.
// Button indexes run: the destructive button (drawn in red) first, then the others in order, then
// the cancel button (set apart at the bottom). A tap on the dimmed area counts as cancel.
class ActionSheet : public View {
public:
    ActionSheet(std::string title,
                std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});
    ~ActionSheet() override;

    const std::string& title() const { return m_title; }
    std::weak_ptr<ActionSheetDelegate> delegate;
    std::function<void(int buttonIndex)> onClick;

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    int firstOtherButtonIndex() const;

    // Shows the sheet over the window of `view` (the key window when it has none).
    void showInView(View* view);
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return m_visible; }

    static std::vector<ActionSheet*> visibleSheets();

    void layoutSubviews() override;

private:
    std::string m_title;
    std::vector<std::string> m_buttons;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    bool m_visible = false;
    bool m_dismissing = false;
    ViewPtr m_overlay;
    ViewPtr m_group;
    ViewPtr m_cancelGroup;
    LabelPtr m_titleLabel;
    std::vector<ButtonPtr> m_buttonViews;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui
