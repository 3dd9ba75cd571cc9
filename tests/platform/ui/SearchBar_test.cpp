/*
 * Drives a SearchBar through a UiDriver that shows a view controller, taps, types and presses
 * keys, then checks the bar's text, its label and the order of delegate callbacks. Recorder turns
 * each callback into one string in a shared vector, so a single comparison checks the whole
 * sequence and its order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

class Recorder : public SearchBarDelegate {
public:
    void searchBarTextDidBeginEditing(SearchBar&) override { events.push_back("begin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { events.push_back("end"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override {
        events.push_back("text " + text);
    }
    void searchBarSearchButtonClicked(SearchBar&) override { events.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { events.push_back("cancel"); }
    // Grows in call order; a text change records the bar's full text after the change, not the
    // typed piece.
    std::vector<std::string> events;
};

}  // namespace

// A tap gives the bar the keyboard; typed text, backspace over a whole character, the search key,
// the cancel button and resigning reach the delegate in order.
TEST(SearchBar, TakesTypedTextAndTellsItsDelegate) {
    UiDriver ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto bar = std::make_shared<SearchBar>(gfx::Rect{0, 100, 320, 44});
    bar->setPlaceholder("搜索");
    auto recorder = std::make_shared<Recorder>();
    bar->delegate = recorder;
    screen->view()->addSubview(bar);
    ui.pump();
    // With no text, the label shows the placeholder, which is why tapText can find the bar by it.
    EXPECT_FALSE(bar->text().has_value());
    EXPECT_EQ(bar->textLabel().text(), "搜索");

    ASSERT_TRUE(ui.tapText("搜索"));
    EXPECT_TRUE(bar->isFirstResponder());
    ASSERT_TRUE(ui.type("斗破"));
    // Backspace removes the whole last multibyte character, giving the "text 斗" event.
    ASSERT_TRUE(ui.key("backspace"));
    ASSERT_TRUE(ui.key("return"));
    EXPECT_EQ(bar->text(), std::optional<std::string>("斗"));
    EXPECT_EQ(bar->textLabel().text(), "斗");

    bar->setShowsCancelButton(true);
    // Layout and a pump are needed before the cancel button has a frame that tapView can hit.
    bar->layoutIfNeeded();
    ui.pump();
    ASSERT_TRUE(ui.tapView(bar->cancelButton()));
    // Resigning adds the final "end" event.
    bar->resignFirstResponder();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"begin", "text 斗破", "text 斗", "search", "cancel", "end"}));

    // Its background view can be taken out for a clear bar.
    View& content = *bar->subviews().at(0);
    // The first subview of the bar's content view is taken as its background.
    const size_t before = content.subviews().size();
    content.subviews().at(0)->removeFromSuperview();
    EXPECT_EQ(content.subviews().size(), before - 1);
}
