#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace net {
class DataTask;
}

namespace kit {

// The in-app web page screen: fetches its address over HTTP and shows the page's title and its
// text (there is no HTML engine: scripts, styles and markup are dropped, block ends become line
// breaks, entities are decoded).
//
// When its view loads the navigation bar is shown with a white button tint and the title
// attributes set here. Presented modally without a navigation stack of its own, it offers a close
// button (done style) on the left on a pad and on the right otherwise. When it goes away, the
// navigation bar of its navigation controller is hidden if leavesNavigationBarHidden is set (a
// screen under it that draws without the bar) and shown if not; a pushed screen then restores,
// animated, the toolbar and bar visibility it found when it arrived (before it showed its own bar).
class WebViewController : public ui::ViewController {
public:
    explicit WebViewController(std::string address);
    ~WebViewController() override;

    const std::string& address() const { return m_address; }
    bool leavesNavigationBarHidden() const { return m_leavesNavigationBarHidden; }
    void setLeavesNavigationBarHidden(bool hidden) { m_leavesNavigationBarHidden = hidden; }

    // Set before the view loads. New screens start from the defaults below.
    ui::TextAttributes titleTextAttributes = defaultTitleTextAttributes();
    std::string closeButtonTitle = defaultCloseButtonTitle();

    // What every new page screen starts from (the application sets its own look here once).
    static ui::TextAttributes& defaultTitleTextAttributes();
    static std::string& defaultCloseButtonTitle();

    // The page as it arrived (empty until then) and what failed, if the request did.
    const std::string& pageTitle() const { return m_pageTitle; }
    const std::string& pageText() const { return m_pageText; }
    const std::optional<std::string>& loadError() const { return m_loadError; }
    bool isLoading() const { return m_loading; }
    // Called on the main thread when the page has arrived or failed.
    std::function<void(WebViewController&)> onLoad;

    // Whether the screen is presented modally rather than pushed onto a stack of others.
    bool isPresentedModally() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContainer() override;

    // The page's title and text from its HTML.
    static std::string titleOfHtml(const std::string& html);
    static std::string textOfHtml(const std::string& html);

private:
    void load();

    std::string m_address;
    bool m_leavesNavigationBarHidden = false;
    std::string m_pageTitle;
    std::string m_pageText;
    std::optional<std::string> m_loadError;
    bool m_loading = false;
    bool m_barWasHidden = false;
    bool m_toolbarWasHidden = true;
    std::shared_ptr<net::DataTask> m_task;
    ui::LabelPtr m_titleLabel;
    ui::TextViewPtr m_textView;
};

}  // namespace kit
