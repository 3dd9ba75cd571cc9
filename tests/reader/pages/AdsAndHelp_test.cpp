// The banner slot at the foot of the reader and the help overlay.
#include <gtest/gtest.h>

#include "core/AppSession.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "reader/AdsViewController.h"
#include "reader/DAMarksHelper.h"
#include "support/ReaderHost.h"
#include "support/UiDriver.h"

namespace {

// An application delegate holding the shared state, so the slot finds the application's window.
struct StateDelegate : ui::ApplicationDelegate, AppStateOwner {
    // appState hands out a reference to this member, so the test can set the session's window on
    // it and the slot reads the same object.
    AppState state;
    AppState& appState() override { return state; }
};

// Counts the banner's notices reaching a slot.
class CountingSlot : public AdsViewController {
public:
    // Each of the four banner callbacks adds one, so the count shows only whether callbacks
    // reached the slot, not which ones.
    int notices = 0;
    void adViewStartGetAd(sdk::AdBannerView&) override { ++notices; }
    void adViewDidReceiveAd(sdk::AdBannerView&) override { ++notices; }
    void adViewDidClick(sdk::AdBannerView&) override { ++notices; }
    void adViewDidClose(sdk::AdBannerView&) override { ++notices; }
};

}  // namespace

TEST(AdSlot, SizesKeysAndFramesByDevice) {
    // adSize is what a fresh controller reports before its view exists. banner is the ad view's
    // frame inside the slot, band is the slot's frame in the host view, and key and type are the
    // banner's app key and ad type.
    struct Case {
        const char* profile;
        gfx::Size adSize;
        gfx::Rect banner, band;
        const char* key;
        int type;
    };
    const char* phone = AdsViewController::kPhoneAppKey;
    const char* pad = AdsViewController::kPadAppKey;
    // The bands sit at the screen height less the band height: 667 − 50 = 617, 480 − 50 = 430, and
    // 1024 − 90 = 934. A 728-wide pad banner in a 768 band has x = (768 − 728) / 2 = 20, and the
    // landscape band's x of 128 is (1024 − 768) / 2. The unspecified idiom gets the 728 × 90 size
    // inside a 375-wide band, so x = (375 − 728) / 2 = −176.5, and the band clips the overhang.
    const Case cases[] = {
        {"phone-4", {320, 50}, {0, 0, 320, 50}, {0, 430, 320, 50}, phone, 1},
        {"phone-se", {320, 50}, {0, 0, 320, 50}, {0, 518, 320, 50}, phone, 1},
        {"phone", {375, 50}, {0, 0, 375, 50}, {0, 617, 375, 50}, phone, 1},
        {"phone-plus", {414, 50}, {0, 0, 414, 50}, {0, 686, 414, 50}, phone, 1},
        // An unknown phone height keeps the empty banner and the 50-point band.
        {"phone,size=375x812", {0, 0}, {187.5, 0, 0, 0}, {0, 762, 375, 50}, phone, 1},
        {"pad", {728, 90}, {20, 0, 728, 90}, {0, 934, 768, 90}, pad, 2},
        {"pad-7,orientation=landscape-left", {728, 90}, {20, 0, 728, 90}, {128, 678, 768, 90}, pad, 2},
        // A device that cannot say its idiom counts as a phone for the keys, not for the size.
        {"phone,idiom=unspecified", {728, 90}, {-176.5, 0, 728, 90}, {0, 617, 375, 50}, phone, 1},
    };
    for (const Case& c : cases) {
        UiDriver ui(c.profile);
        // A controller made directly reports its ad size without loading its view, and it is not
        // yet shown.
        auto fresh = std::make_shared<AdsViewController>();
        EXPECT_EQ(fresh->adSize(), c.adSize) << c.profile;
        EXPECT_FALSE(fresh->isShown());
        EXPECT_FALSE(fresh->isViewLoaded());

        // Placed by the reading screen: the first touch of the view requests the banner.
        auto host = std::make_shared<ReaderHost>();
        ui.show(host);
        // addFunctionView is what places the slot; from here on the slot must be in the host's
        // view with a banner whose delegates are the slot itself.
        host->addFunctionView();
        auto slot = host->adsViewController();
        ASSERT_TRUE(slot && slot->adView()) << c.profile;
        EXPECT_TRUE(slot->isShown());
        EXPECT_EQ(slot->view()->superview(), host->view().get());
        EXPECT_EQ(slot->view()->frame(), c.band) << c.profile;
        EXPECT_EQ(slot->adView()->frame(), c.banner) << c.profile;
        EXPECT_EQ(slot->adView()->superview(), slot->view().get());
        EXPECT_TRUE(slot->view()->clipsToBounds());
        EXPECT_EQ(slot->adView()->appKey(), c.key) << c.profile;
        EXPECT_EQ(slot->adView()->adType(), c.type) << c.profile;
        EXPECT_EQ(slot->adView()->viewPointType(), 16);
        EXPECT_EQ(slot->adView()->delegate(), slot.get());
        EXPECT_EQ(slot->adView()->adBrowserDelegate(), slot.get());
        // Modal pages opened from the banner are presented by the host that placed the slot.
        EXPECT_EQ(slot->viewControllerForPresentingModalView(), host.get());
        EXPECT_FALSE(slot->adViewShouldShowQuestionView(*slot->adView()));
        EXPECT_EQ(slot->view()->autoresizingMask(), 13u);
    }
}

TEST(AdSlot, StoppedOrFreedSlotsHearNothingAndPresentFromTheWindowRoot) {
    UiDriver ui;
    auto delegate = std::make_shared<StateDelegate>();
    // The application is shared across tests, so the delegate installed here is removed again at
    // the end of the test.
    ui::Application::shared().setDelegate(delegate);
    auto host = std::make_shared<ui::ViewController>();
    ui.show(host);
    // The slot's fallback presenter comes from this window, which is stored in the session the
    // delegate owns.
    delegate->state.session().setWindow(std::static_pointer_cast<ui::Window>(ui.window().sharedFromThis()));

    auto slot = std::make_shared<CountingSlot>();
    slot->view()->setFrame({0, 617, 375, 50});
    host->view()->addSubview(slot->view());
    // Pumping after the slot's view joins the window lets the banner request run, producing the
    // start and arrival notices.
    ui.pump();
    EXPECT_EQ(slot->notices, 2) << "the request started and an ad arrived";
    auto banner = slot->adView();
    banner->click();
    EXPECT_EQ(slot->notices, 3);

    // A cleared root controller falls back to the window's root.
    {
        auto reader = std::make_shared<ui::ViewController>();
        // Within the block the slot presents from reader. Once reader goes out of scope the slot
        // no longer yields it, and the window's root (host) takes over.
        slot->setAdRootController(reader);
        EXPECT_EQ(slot->viewControllerForPresentingModalView(), reader.get());
    }
    EXPECT_EQ(slot->viewControllerForPresentingModalView(), host.get());

    // stopAds takes the banner away: the slot's adView is gone, both views leave their superviews,
    // and the banner's delegates are cleared. Later clicks and closes therefore leave the count at
    // 3.
    slot->stopAds();
    EXPECT_FALSE(slot->adView());
    EXPECT_EQ(slot->view()->superview(), nullptr);
    EXPECT_EQ(banner->superview(), nullptr);
    EXPECT_EQ(banner->delegate(), nullptr);
    EXPECT_EQ(banner->adBrowserDelegate(), nullptr);
    banner->click();
    banner->close();
    EXPECT_EQ(slot->notices, 3);

    // A slot freed while it holds a banner leaves it without delegates.
    auto second = std::make_shared<CountingSlot>();
    second->view()->setFrame({0, 617, 375, 50});
    host->view()->addSubview(second->view());
    // held keeps the banner alive after the slot is released. Freeing the slot must clear the
    // banner's delegates, so the click below reaches no slot.
    auto held = second->adView();
    second.reset();
    EXPECT_EQ(held->delegate(), nullptr);
    EXPECT_EQ(held->superview(), nullptr);
    held->click();
    // Pumping lets any queued banner work run while no slot exists.
    ui.pump();
    ui::Application::shared().setDelegate(nullptr);
}

TEST(HelpOverlay, FadesInClosesOnATapAndStacks) {
    UiDriver ui;
    auto host = std::make_shared<ui::ViewController>();
    ui.show(host);
    host->view()->setBackgroundColor(gfx::Color::white());
    // The first overlay becomes the host view's only subview. It covers the host's bounds and
    // holds one picture centred on the host.
    DAMarksHelper::showHomeMarksInViewController(*host);
    ASSERT_EQ(host->view()->subviews().size(), 1u);
    auto overlay = host->view()->subviews().back();
    EXPECT_EQ(overlay->frame(), host->view()->bounds());
    EXPECT_EQ(overlay->autoresizingMask(), 18u);
    ASSERT_EQ(overlay->subviews().size(), 1u);
    auto picture = overlay->subviews()[0];
    EXPECT_EQ(picture->center(), host->view()->center());
    EXPECT_EQ(picture->autoresizingMask(), 45u);
    EXPECT_GT(picture->frame().width(), 0);

    ui.wait(0.15);
    EXPECT_EQ(overlay->alpha(), 1) << "the model value is set at once";
    // The total of 0.35 s is past the fade, so the screenshot shows the final veil.
    ui.wait(0.2);
    // White under the black 0.6 veil shows as 0x666666.
    auto shot = ui.screenshot();
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {20, 600}), gfx::Color::fromHex("666666"), 0.02));
    // The screenshot is written to disk only when this environment variable names a directory.
    if (const char* dir = std::getenv("MOYE_SCREENSHOT_DIR")) {
        shot->writePng(std::string(dir) + "/help-overlay.png");
    }

    // A second overlay stacks; the first tap closes only the upper one, 0.3 s later.
    DAMarksHelper::showHomeMarksInViewController(*host);
    // The wait lets the second overlay finish fading in before the tap.
    ui.wait(0.35);
    ASSERT_EQ(host->view()->subviews().size(), 2u);
    auto upper = host->view()->subviews().back();
    // The tap lands on the upper overlay. It stays attached at once and is gone after 0.31 s,
    // while the lower overlay remains; a second tap then empties the host view.
    ui.tap({20, 600});
    EXPECT_EQ(upper->superview(), host->view().get());
    ui.wait(0.31);
    EXPECT_EQ(upper->superview(), nullptr);
    EXPECT_EQ(overlay->superview(), host->view().get());
    ui.tap({20, 600});
    ui.wait(0.31);
    EXPECT_TRUE(host->view()->subviews().empty());
}

TEST(HelpOverlay, RotationKeepsTheCentredPictureAndAMissingPictureStillCloses) {
    UiDriver ui("pad");
    auto host = std::make_shared<ui::ViewController>();
    ui.show(host);
    DAMarksHelper::showPhotoWallMarksInViewController(*host);
    auto overlay = host->view()->subviews().back();
    ASSERT_EQ(overlay->subviews().size(), 2u);
    auto bottom = overlay->subviews()[0], centred = overlay->subviews()[1];
    // On the 768 × 1024 pad, one picture sits at the bottom centre (384, 924) and the other at the
    // screen centre (384, 512).
    EXPECT_EQ(bottom->center(), (gfx::Point{384, 924}));
    EXPECT_EQ(centred->center(), (gfx::Point{384, 512}));

    ui::Device::current().rotate(ns::Orientation::LandscapeLeft);
    // Pumping after the rotation lets layout apply the new orientation before the frames are
    // checked.
    ui.pump();
    EXPECT_EQ(overlay->frame(), host->view()->bounds());
    EXPECT_EQ(centred->center(), host->view()->center()) << "flexible margins keep it centred";
    EXPECT_EQ(bottom->center(), (gfx::Point{384, 924})) << "the bottom picture does not move";

    // A picture the bundle lacks: an empty image view, an overlay that still closes.
    auto empty = std::make_shared<ui::ImageView>(gfx::Image::named("noSuchHelpPicture"));
    EXPECT_EQ(empty->frame().size, (gfx::Size{0, 0}));
    ui.wait(0.35);
    ui.tap({30, 30});
    ui.wait(0.31);
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST(ReaderHostFirstChapter, PlacesTheBandChecksForHelpAndStopsTheBandOnLeaving) {
    struct Case {
        // needHelp is the stored flag before opening, where nullopt means the key is absent.
        // storedAfter is the flag afterwards, where nullopt means it must still be absent. overlay
        // says whether help is shown.
        int contentType;
        std::optional<bool> needHelp;
        std::optional<bool> storedAfter;
        bool overlay;
    };
    // Tracing the table: sources 0 and 1 with nothing stored end with false and no overlay. Source
    // 2 leaves the key absent. A stored true shows help for sources 0 and 1 but not for 4, and in
    // all three cases it stays true.
    const Case cases[] = {
        {0, std::nullopt, false, false},
        {1, std::nullopt, false, false},
        {2, std::nullopt, std::nullopt, false},
        {0, true, true, true},
        {1, true, true, true},
        {4, true, true, false},
        {1, false, false, false},
    };
    for (const Case& c : cases) {
        UiDriver ui;
        ns::UserDefaults::resetStandardForTesting();
        // The last case's settings may have reached the disk already.
        ns::UserDefaults::standard().removeObjectForKey("needTxtHelp");
        // A fixed normal theme keeps the page and background colours the same in every case.
        ns::UserDefaults::standard().setObject("NightModelKey", ns::Value("ThemeName_Normal"));
        if (c.needHelp) {
            ns::UserDefaults::standard().setBool("needTxtHelp", *c.needHelp);
        }
        auto host = std::make_shared<ReaderHost>();
        ui.show(host);
        host->showFirstChapter("第一章", "　　第一段。\n　　第二段。\n", c.contentType);
        std::string what = "source " + std::to_string(c.contentType);
        auto stored = ns::UserDefaults::standard().objectForKey("needTxtHelp");
        EXPECT_EQ(stored.has_value(), c.storedAfter.has_value()) << what;
        if (stored && c.storedAfter) {
            EXPECT_EQ(ns::UserDefaults::standard().boolForKey("needTxtHelp"), *c.storedAfter) << what;
        }
        // The page and the band are always reported first. The menu and the help come after them
        // only when the overlay is shown.
        std::vector<std::string> expected{"page: 0", "ads: placed"};
        if (c.overlay) {
            expected.push_back("menuViewShow");
            expected.push_back("help: shown");
        }
        EXPECT_EQ(host->reports, expected) << what;

        // The band is the top subview unless the overlay lies over it.
        ui.wait(0.4);
        auto shot = ui.screenshot();
        auto slot = host->adsViewController();
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->view()->convertRectToView(slot->view()->bounds(), nullptr),
                  (gfx::Rect{0, 617, 375, 50}));
        // On the phone the band spans y 617 to 667, so 640 samples inside it and 600 samples the
        // page just above it.
        gfx::Color underBand = UiDriver::pixelAt(shot, {10, 640});
        gfx::Color underPage = UiDriver::pixelAt(shot, {10, 600});
        if (c.overlay) {
            EXPECT_LT(underBand.red, 0.5) << what;  // dimmed
        } else {
            // The empty slot draws nothing: the screen behind it shows.
            EXPECT_TRUE(UiDriver::near(underBand, host->view()->backgroundColor(), 0.01)) << what;
            EXPECT_FALSE(UiDriver::near(underPage, gfx::Color::white(), 0.01))
                << what << ": the page colour ends above the band";
        }

        auto banner = slot->adView();
        // leave stops the band: the host no longer has a slot, the banner is detached with its
        // delegate cleared, and the last report says so.
        host->leave();
        EXPECT_FALSE(host->adsViewController());
        EXPECT_EQ(banner->superview(), nullptr);
        EXPECT_EQ(banner->delegate(), nullptr);
        EXPECT_EQ(host->reports.back(), "ads: stopped");
    }
}
