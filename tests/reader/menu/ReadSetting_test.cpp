// The further reading settings, presented from the reading screen as it does.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "reader/ReadSettingTableViewController.h"
#include "support/ReaderHost.h"
#include "support/UiDriver.h"

namespace {

ns::UserDefaults& defaults() {
    return ns::UserDefaults::standard();
}

// Each test case builds its own fixture. The constructor shows a fresh ReaderHost in the UiDriver.
// The destructor removes the font and animation keys, so the next case starts with neither key
// stored.
struct SettingFixture {
    SettingFixture() {
        host = std::make_shared<ReaderHost>();
        ui.show(host);
    }
    ~SettingFixture() {
        defaults().removeObjectForKey("Corvanthe_Font_Style");
        defaults().removeObjectForKey("Corvanthe_Read_Animation");
    }
    // The scene comes from the main storyboard by its identifier. The host becomes its delegate
    // unless withDelegate is false. The scene is wrapped in a navigation controller and presented
    // animated, and the one-second advance lets the presentation finish before callers touch the
    // segments.
    std::shared_ptr<ReadSettingTableViewController> present(bool withDelegate = true) {
        auto screen = std::dynamic_pointer_cast<ReadSettingTableViewController>(
            mainStoryboard().instantiate(ReadSettingTableViewController::kSceneIdentifier));
        if (withDelegate) {
            screen->delegate = host;
        }
        host->presentViewController(std::make_shared<ui::NavigationController>(screen), true);
        ui.advance(1);
        return screen;
    }
    void tapSegment(ui::SegmentedControl& segments, int index) {
        gfx::Rect r = segments.segmentRect(index);
        // The segment rect is in the control's own coordinates, so its centre is converted to
        // window coordinates (a nullptr target) before the driver taps it.
        ui.tap(segments.convertPointToView({r.midX(), r.midY()}, nullptr));
    }
    // What a fresh read of the settings file finds: the value was written through.
    static std::int64_t onDisk(const char* key) {
        return ns::UserDefaults(defaults().path()).integerForKey(key);
    }

    // Members are destroyed after the destructor body in reverse order of declaration, so host is
    // released before ui, and both go only after the keys are removed.
    UiDriver ui;
    std::shared_ptr<ReaderHost> host;
};

}  // namespace

TEST(ReadSetting, OpensOnTheStoredChoices) {
    // font and animation are the values stored before opening, where nullopt means the key is left
    // unset. The two indices are what each segmented control must show. For example, stored 4
    // selects segment 4, but font 5 and animation -1 select nothing (-1). The font value 2^32 also
    // selects nothing rather than segment 0, and animation 4 is one past the four animation
    // titles.
    struct Case {
        std::optional<std::int64_t> font, animation;
        int fontSelected, animationSelected;
    };
    for (Case c :
         {Case{2, 3, 2, 3}, Case{4, 0, 4, 0}, Case{5, -1, -1, -1}, Case{std::int64_t{1} << 32, 4, -1, -1}}) {
        SettingFixture f;
        if (c.font) {
            defaults().setInteger("Corvanthe_Font_Style", *c.font);
        }
        if (c.animation) {
            defaults().setInteger("Corvanthe_Read_Animation", *c.animation);
        }
        auto screen = f.present();
        SCOPED_TRACE(c.fontSelected);
        // fontSeg is a weak reference; asserting that it still resolves stops the case before the
        // lock() results below are used.
        ASSERT_TRUE(screen->fontSeg.lock());
        EXPECT_EQ(screen->fontSeg.lock()->selectedSegmentIndex(), c.fontSelected);
        EXPECT_EQ(screen->dongHuaSeg.lock()->selectedSegmentIndex(), c.animationSelected);
        EXPECT_EQ(screen->title(), "更多设置");
        // Opening the screen must not write the font key: a read gives back what was stored, or 0
        // when nothing was set.
        EXPECT_EQ(defaults().integerForKey("Corvanthe_Font_Style"), c.font.value_or(0)) << "nothing stored";
        // reports collects the delegate calls made on the host, and merely opening the screen must
        // make none.
        EXPECT_TRUE(f.host->reports.empty());
    }
    EXPECT_EQ(ReadSettingTableViewController::fontTitles().size(), Common::getFontStyleArry().size());
    EXPECT_EQ(ReadSettingTableViewController::animationTitles().size(), 4u);
}

// "关闭" is drawn white on the theme's bar, as the title is, and closes the screen.
TEST(ReadSetting, TheCloseButtonIsWhiteOnTheBar) {
    SettingFixture f;
    auto screen = f.present();
    const ui::NavigationBar& bar = screen->navigationController()->navigationBar();
    // The bar must hold exactly one button, so front() is the close button.
    ASSERT_EQ(bar.itemButtons().size(), 1u);
    ui::Button* close = bar.itemButtons().front().get();
    EXPECT_EQ(close->currentTitle(), "关闭");
    EXPECT_EQ(close->currentTitleColor(), gfx::Color::white());
    // The label's rect is taken in window coordinates so it can be matched against the screenshot.
    // The loop samples it every half point in both directions and counts samples within 0.05 of
    // white.
    const gfx::Rect title = close->titleLabel().convertRectToView(close->titleLabel().bounds(), nullptr);
    int white = 0;
    const gfx::ImagePtr shot = f.ui.screenshot();
    for (double y = title.y(); y < title.maxY(); y += 0.5) {
        for (double x = title.x(); x < title.maxX(); x += 0.5) {
            white += UiDriver::near(UiDriver::pixelAt(shot, {x, y}), gfx::Color::white(), 0.05) ? 1 : 0;
        }
    }
    // More than ten white samples shows the glyphs were actually drawn white, not only that the
    // colour property was set.
    EXPECT_GT(white, 10);
    f.ui.tapView(*close);
    f.ui.advance(1);
    EXPECT_EQ(f.host->presentedViewController(), nullptr);
}

// There are three cases: a delegate that answers both changes, one that does not answer
// fontStyleChange, and no delegate at all.
TEST(ReadSetting, ChoicesAreStoredAtOnceWithOrWithoutADelegate) {
    {
        SettingFixture f;
        auto screen = f.present();
        f.tapSegment(*screen->fontSeg.lock(), 1);
        f.tapSegment(*screen->dongHuaSeg.lock(), 3);
        EXPECT_EQ(SettingFixture::onDisk("Corvanthe_Font_Style"), 1);
        EXPECT_EQ(SettingFixture::onDisk("Corvanthe_Read_Animation"), 3);
        // Each tap reports one change, in the order the taps were made.
        EXPECT_EQ(f.host->reports, (std::vector<std::string>{"fontStyleChange", "dongHuaChange"}));
    }
    {
        SettingFixture f;
        // Even with fontStyleChange listed as unanswered, the tap still writes the value through,
        // but nothing is reported.
        f.host->unanswered = {"fontStyleChange"};
        auto screen = f.present();
        f.tapSegment(*screen->fontSeg.lock(), 3);
        EXPECT_EQ(SettingFixture::onDisk("Corvanthe_Font_Style"), 3);
        EXPECT_TRUE(f.host->reports.empty());
    }
    {
        SettingFixture f;
        auto screen = f.present(false);
        f.tapSegment(*screen->dongHuaSeg.lock(), 2);
        EXPECT_EQ(SettingFixture::onDisk("Corvanthe_Read_Animation"), 2);
        EXPECT_TRUE(f.host->reports.empty());
        // Calling closeAction directly dismisses the screen just as the bar button does.
        screen->closeAction();
        f.ui.advance(1);
        EXPECT_EQ(f.host->presentedViewController(), nullptr);
    }
}
