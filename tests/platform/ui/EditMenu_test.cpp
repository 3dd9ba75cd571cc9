// The shared edit menu, the general pasteboard and the speech stand-in.
#include <gtest/gtest.h>

#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SpeechSynthesizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// A view that can hold the first responder and carries out the actions it allows.
class EditableView : public View, public MenuActionTarget {
public:
    using View::View;
    // show() asserts becomeFirstResponder, so the view must accept it or every fixture's show
    // fails.
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const std::string& action, Responder*) const override {
        // Only these two are allowed, so the menu's third item, "read:", is refused and tapping it
        // sends nothing.
        return action == "copy:" || action == "look:";
    }
    // Records actions in the order they arrive, so each case can compare against its expected
    // list.
    void performMenuAction(const std::string& action) override { performed.push_back(action); }

    std::vector<std::string> performed;
};

struct MenuFixture {
    MenuFixture() {
        view = std::make_shared<EditableView>(gfx::Rect{0, 100, 375, 400});
        ui.window().addSubview(view);
        tapped = std::make_shared<TapGestureRecognizer>();
        tapped->addAction([this](GestureRecognizer&) { ++taps; });
        view->addGestureRecognizer(tapped);
    }
    // MenuController::shared() is one object for the whole process, so each fixture resets it;
    // otherwise its items, target and visibility would carry into the next test or loop pass.
    ~MenuFixture() { MenuController::shared().resetForTesting(); }

    void show(const gfx::Rect& target) {
        ASSERT_TRUE(view->becomeFirstResponder());
        MenuController& menu = MenuController::shared();
        menu.setMenuItems({{"复制", "copy:"}, {"查", "look:"}, {"朗读", "read:"}});
        // The target is given in the view's coordinates; with the view at y 100, {100, 50} becomes
        // {100, 150} in the window.
        menu.setTargetRect(target, view.get());
        menu.setMenuVisible(true, true);
    }

    UiDriver ui;
    std::shared_ptr<EditableView> view;
    std::shared_ptr<TapGestureRecognizer> tapped;
    int taps = 0;
};

TEST(EditMenuTest, ItemsStandAboveTheTargetOrBelowWithoutRoom) {
    MenuFixture f;
    f.show({100, 50, 40, 20});
    MenuController& menu = MenuController::shared();
    EXPECT_EQ(menu.targetRect(), (gfx::Rect{100, 150, 40, 20}));
    const gfx::Rect bar = menu.menuFrame();
    // The bar's bottom sits 8 points above the target's top: 150 - 8 = 142.
    EXPECT_DOUBLE_EQ(bar.maxY(), 150 - 8);
    // The bar is centred on the target: 100 + 40 / 2 = 120.
    EXPECT_NEAR(bar.midX(), 120, 0.5);
    const auto items = menu.itemFrames();
    ASSERT_EQ(items.size(), 3U);
    EXPECT_DOUBLE_EQ(items[1].x(), items[0].maxX());

    menu.setMenuVisible(false, false);
    // In the window this target spans y 10 to 30, which leaves no room above for the bar, so the
    // bar goes 8 points below it: 30 + 8 = 38.
    f.show({100, -90, 40, 20});
    EXPECT_DOUBLE_EQ(menu.menuFrame().y(), 30 + 8);
}

TEST(EditMenuTest, TappingAnItemSendsAnAllowedActionAndHides) {
    struct Case {
        std::size_t item;
        std::vector<std::string> performed;
    };
    // "朗读" is not an action the responder allows: the menu hides and nothing is sent.
    for (const Case& c : {Case{0, {"copy:"}}, Case{1, {"look:"}}, Case{2, {}}}) {
        MenuFixture f;
        f.show({100, 50, 40, 20});
        // Gives the menu the 0.3 seconds its fade-in takes in the rendering test before an item is
        // tapped.
        f.ui.wait(0.3);
        f.ui.tap(MenuController::shared().itemFrames()[c.item].center());
        EXPECT_EQ(f.view->performed, c.performed) << c.item;
        EXPECT_FALSE(MenuController::shared().isMenuVisible());
        EXPECT_EQ(f.taps, 0) << "the view under the menu gets no touch";
    }
}

TEST(EditMenuTest, ATouchElsewhereHidesTheMenuAndReachesTheViews) {
    MenuFixture f;
    f.show({100, 50, 40, 20});
    // (200, 400) lies below the bar, which ends at y 142, but inside the view, which spans y 100
    // to 500, so one tap both hides the menu and reaches the view's recognizer.
    f.ui.tap({200, 400});
    EXPECT_FALSE(MenuController::shared().isMenuVisible());
    EXPECT_EQ(f.taps, 1);
    EXPECT_TRUE(f.view->performed.empty());
}

TEST(EditMenuTest, TheRendererDrawsTheMenuFadingInOverTheWindows) {
    MenuFixture f;
    f.view->setBackgroundColor(gfx::Color::white());
    f.show({100, 50, 40, 20});
    const gfx::Rect bar = MenuController::shared().menuFrame();
    const gfx::Point inside{bar.x() + 3, bar.midY()};
    const gfx::Color dark(0.19, 0.19, 0.19, 1);  // the bar at 0.9 over white
    // Taken right after show, before the bar has faded in, so the pixel is still the view's white.
    const gfx::Color start = UiDriver::pixelAt(f.ui.screenshot(), inside);
    f.ui.wait(0.3);
    const gfx::Color shown = UiDriver::pixelAt(f.ui.screenshot(), inside);
    EXPECT_TRUE(UiDriver::near(start, gfx::Color::white(), 0.05));
    EXPECT_TRUE(UiDriver::near(shown, dark, 0.05));
    // Inside the bar, inset by 6 points, pixels farther than 0.2 from the bar colour are the item
    // titles.
    EXPECT_GT(UiDriver::inkPixels(f.ui.screenshot(), bar.insetBy(6, 6), dark, 0.2), 20) << "the titles";
}

TEST(PasteboardTest, ChangesReachTheObserver) {
    Pasteboard& board = Pasteboard::general();
    // The general pasteboard is shared by the whole process, so it is reset both before and after
    // the test.
    board.resetForTesting();
    std::vector<std::string> mirrored;
    board.setObserver([&](const std::string& text) { mirrored.push_back(text); });
    EXPECT_FALSE(board.string().has_value());
    board.setString("第一");
    board.setString("second");
    EXPECT_EQ(board.string(), "second");
    EXPECT_EQ(board.changeCount(), 2);
    EXPECT_EQ(mirrored, (std::vector<std::string>{"第一", "second"}));
    board.resetForTesting();
}

TEST(SpeechTest, UtterancesAreRecordedAndEndAfterTheirTime) {
    UiDriver ui;
    // spoken() is a process-wide record of started utterances; it is cleared so that only this
    // test's utterances appear.
    SpeechSynthesizer::spoken().clear();
    std::vector<std::string> finished;
    {
        auto synthesizer = SpeechSynthesizer::create();
        synthesizer->didFinish = [&](const SpeechUtterance& u) { finished.push_back(u.text); };
        synthesizer->speakUtterance({"天龙八部", 0.2f, 0.5f});
        synthesizer->speakUtterance({"ok", 0.5f, 1.0f});
        // Dropped at once: the synthesizer lives on until it has spoken.
    }
    // Only the first utterance has started; the second waits until the first finishes.
    ASSERT_EQ(SpeechSynthesizer::spoken().size(), 1U);
    EXPECT_FLOAT_EQ(SpeechSynthesizer::spoken()[0].rate, 0.2f);
    EXPECT_FLOAT_EQ(SpeechSynthesizer::spoken()[0].pitchMultiplier, 0.5f);
    EXPECT_EQ(SpeechSynthesizer::speakingCount(), 1);

    const double first = SpeechSynthesizer::duration({"天龙八部", 0.2f, 0.5f});
    // Duration grows with the length of the text and shrinks as the rate rises.
    EXPECT_GT(first, SpeechSynthesizer::duration({"天龙", 0.2f, 0.5f}));
    EXPECT_GT(first, SpeechSynthesizer::duration({"天龙八部", 0.5f, 0.5f}));
    // Checking just before and just after the duration shows that didFinish fires at its end, not
    // earlier.
    ui.wait(first - 0.05);
    EXPECT_TRUE(finished.empty());
    ui.wait(0.1);
    EXPECT_EQ(finished, (std::vector<std::string>{"天龙八部"}));
    ASSERT_EQ(SpeechSynthesizer::spoken().size(), 2U);
    ui.wait(1);
    EXPECT_EQ(finished, (std::vector<std::string>{"天龙八部", "ok"}));
    // Once both utterances have finished, no synthesizer counts as speaking.
    EXPECT_EQ(SpeechSynthesizer::speakingCount(), 0);
}

}  // namespace
