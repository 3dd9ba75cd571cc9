/*
 * Builds one reader page. loadView makes a white, screen-sized view with a thin status strip
 * across its top, and viewDidLoad adds the chapter-name and page-number labels along the foot and
 * a hidden bookmark badge. It also makes the page view, but leaves inserting it to the reading
 * screen. changeViewFrame sizes the view to the screen less the ad band and places every child
 * from that height. It runs at the end of viewDidLoad and again on each status-bar orientation
 * change. statusBackgroundViewColor colours the strip from the stored reading mode and style, and
 * does nothing once the strip is gone.
 */
#include "reader/PageReadingViewController.h"

#include "core/Common.h"
#include "core/ImageSet.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "reader/ReaderSettings.h"
#include "reader/SearchReaderStyle.h"

namespace {

// The height kept free at the foot of the screen for the ad band.
double adBandHeight() {
    return ns::DeviceProfile::current().isPad() ? 90 : 50;
}

}  // namespace

PageReadingViewController::~PageReadingViewController() = default;

void PageReadingViewController::loadView() {
    // Starts at the full screen bounds; changeViewFrame later shortens it by the ad band.
    auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
    view->setBackgroundColor(gfx::Color::white());
    auto strip = std::make_shared<ui::View>(gfx::Rect{0, 0, view->bounds().width(), kStatusStripHeight});
    strip->setAutoresizingMask(ui::FlexibleWidth);
    view->addSubview(strip);
    // Only a weak reference is kept here, so the strip stays reachable only while something else
    // holds it, such as the view it was just added to.
    m_statusBackgroundView = strip;
    setView(view);
}

void PageReadingViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const ui::ViewPtr& v = view();
    gfx::Rect frame = v->frame();
    // The page view takes the view's whole frame for now, and changeViewFrame at the end of this
    // method resizes it. It is not added as a subview here.
    m_pageview = std::make_shared<PageView>(frame);

    // A label set earlier through setChapterNameLabel is kept as it is and is not added to the
    // view here.
    if (!m_chapterNameLabel) {
        // The left three quarters of the width, 35 points above the bottom. On a 320-wide view
        // that is 240 wide. The height of 10 lasts only until changeViewFrame sets it to 30.
        m_chapterNameLabel =
            std::make_shared<ui::Label>(gfx::Rect{0, frame.height() - 35, frame.width() * 3 * 0.25, 10});
        m_chapterNameLabel->setTextAlignment(ui::TextAlignment::Center);
        v->addSubview(m_chapterNameLabel);
    }

    // Made at the origin; changeViewFrame moves it to the top right.
    m_bookMarkImageView = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 23, 35});
    m_bookMarkImageView->setImage(
        ImageSet::colorizeImage(gfx::Image::named("haveNewSub"), ThemeColor::at("Title")));
    m_bookMarkImageView->setHidden(true);
    v->addSubview(m_bookMarkImageView);

    if (!m_pageNumLabel) {
        // The right quarter less a 10-point margin: on a 320-wide view, x is 240 and the width 70.
        m_pageNumLabel = std::make_shared<ui::Label>(
            gfx::Rect{frame.width() * 3 * 0.25, frame.height() - 35, frame.width() * 0.25 - 10, 10});
        m_pageNumLabel->setTextAlignment(ui::TextAlignment::Right);
        v->addSubview(m_pageNumLabel);
    }

    // This must follow the creation of the children, because it lays out only those that already
    // exist.
    changeViewFrame();

    // Each orientation change lays the page out again for the new screen bounds.
    lifetime().observe(ui::ApplicationDidChangeStatusBarOrientationNotification,
                       [this](const ns::Notification&) { changeViewFrame(); });

    statusBackgroundViewColor();
}

void PageReadingViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    // The view is released only when it is loaded and not in a window, so a page on screen keeps
    // its view.
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        setView(nullptr);
    }
}

void PageReadingViewController::changeViewFrame() {
    const ui::ViewPtr& v = view();
    const ns::DeviceProfile& device = ns::DeviceProfile::current();
    gfx::Rect screen = ui::Screen::main().bounds();
    gfx::Rect current = v->frame();
    double x = current.x(), y = current.y();
    // On a phone the current width is kept and the height becomes the screen height less 50.
    if (!device.isPad()) {
        v->setFrame({x, y, current.width(), screen.height() - adBandHeight()});
    } else if (device.systemVersionFloat() >= 8.0f || !Common::getDeviceDirection()) {
        v->setFrame({x, y, screen.width(), screen.height() - adBandHeight()});
    } else {
        // Systems before 8.0 report the screen's bounds in portrait whatever the orientation.
        v->setFrame({x, y, screen.height(), screen.width() - adBandHeight()});
    }
    // Every child below is placed from these two values.
    double w = v->frame().width(), h = v->frame().height();

    // The label's height before this pass: 10 when it was just made, 30 afterwards.
    double labelHeight = m_chapterNameLabel ? m_chapterNameLabel->frame().height() : 0;
    // The page view's height is h less the label's previous height, plus 10. On the first pass the
    // label is 10 high, so the page view gets the full h; on later passes it gets h − 20. For
    // example, h = 518 gives 518 and then 498. With no label, the height is h + 10.
    if (m_pageview) {
        m_pageview->setFrame({0, 0, w, h - labelHeight + 10});
    }
    if (m_chapterNameLabel) {
        // Setting the label's height to 30 here is what changes labelHeight on later passes, so
        // this must stay after the page view's frame.
        m_chapterNameLabel->setFrame({0, h - 35, w * 3 * 0.25, 30});
    }
    if (m_pageNumLabel) {
        m_pageNumLabel->setFrame({w * 3 * 0.25, h - 35, w * 0.25 - 10, 30});
    }
    if (m_bookMarkImageView) {
        // The badge sits 35 points in from the right edge: w = 320 gives x = 285.
        m_bookMarkImageView->setFrame({w - 35, 0, 23, 35});
    }
}

void PageReadingViewController::statusBackgroundViewColor() {
    auto strip = statusBackgroundView();
    // The strip is held weakly and may already be gone.
    if (!strip) {
        return;
    }
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // Only day mode uses the reading style; Night and Unset both take the dark colour in the else
    // branch.
    if (storedReadingMode() == ReadingMode::Day) {
        // styleAtIndex replaces an out-of-range stored index with its fallback style.
        auto style = SearchReaderStyle::styleAtIndex(defaults.integerForKey(settings_key::kReadingStyle));
        bool padLandscape = ns::DeviceProfile::current().isPad() && Common::getDeviceDirection();
        // A pad with getDeviceDirection() true takes statusColorL; every phone, and a pad
        // otherwise, takes statusColorV.
        strip->setBackgroundColor(padLandscape ? style->statusColorL() : style->statusColorV());
    } else {
        strip->setBackgroundColor(Common::getColor("292929"));
    }
}
