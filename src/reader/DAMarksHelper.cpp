/*
 * Lays a help overlay over a controller's view. addOverlay builds the dimmed layer at alpha 0 and
 * wires its tap to hideMarks, each show function adds its pictures to that layer, and fadeIn
 * raises it to alpha 1 over kFadeDuration. Nothing is kept between calls: the overlay lives only
 * as a subview, and hideMarks finds it again through the recogniser's view.
 */
#include "reader/DAMarksHelper.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace {

bool isPortrait(const ui::ViewController& controller) {
    ns::Orientation o = controller.interfaceOrientation();
    return o == ns::Orientation::Portrait || o == ns::Orientation::PortraitUpsideDown;
}

// The dimmed overlay over the controller's view, transparent until it fades in, closing on a tap.
std::shared_ptr<ui::View> addOverlay(ui::ViewController& controller) {
    const ui::ViewPtr& v = controller.view();
    // Sized to the view's bounds at this moment; the flexible width and height mask then keeps it
    // over the whole view through later resizes.
    auto overlay = std::make_shared<ui::View>(v->bounds());
    overlay->setAlpha(0);
    overlay->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    overlay->setBackgroundColor(gfx::Color(0, 0, 0, 0.6));
    v->addSubview(overlay);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addAction([](ui::GestureRecognizer& recognizer) { DAMarksHelper::hideMarks(recognizer); });
    overlay->addGestureRecognizer(tap);
    return overlay;
}

// "lookHelp" at the view's centre (its coordinates exchanged in landscape), following the view.
void addCentredPicture(ui::ViewController& controller, ui::View& overlay) {
    auto picture = std::make_shared<ui::ImageView>(gfx::Image::named("lookHelp"));
    gfx::Point c = controller.view()->center();
    // The centre is read once. Outside the two upright orientations its coordinates are exchanged,
    // so a centre of (160, 240) becomes (240, 160). The margin mask then keeps the picture centred
    // as the view resizes.
    picture->setCenter(isPortrait(controller) ? c : gfx::Point{c.y, c.x});
    picture->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                 ui::FlexibleBottomMargin);
    overlay.addSubview(picture);
}

void fadeIn(const std::shared_ptr<ui::View>& overlay) {
    ui::View::animate(DAMarksHelper::kFadeDuration, [overlay] { overlay->setAlpha(1); });
}

}  // namespace

void DAMarksHelper::showHomeMarksInViewController(ui::ViewController& controller) {
    auto overlay = addOverlay(controller);
    addCentredPicture(controller, *overlay);
    fadeIn(overlay);
}

void DAMarksHelper::showPhotoWallMarksInViewController(ui::ViewController& controller) {
    auto overlay = addOverlay(controller);
    auto bottom = std::make_shared<ui::ImageView>(gfx::Image::named("lookHelp2"));
    gfx::Rect screen = ui::Screen::main().bounds();
    bool portrait = isPortrait(controller);
    // Placed from the main screen's bounds, not the view's, 100 points above the bottom. On a 320
    // × 480 screen this is (160, 380) upright and (240, 220) otherwise. It has no autoresizing
    // mask, so it stays put when the view resizes.
    bottom->setCenter({portrait ? screen.width() / 2 : screen.height() / 2,
                       portrait ? screen.height() - 100 : screen.width() - 100});
    // Added before the centred picture, so "lookHelp" is drawn above it where the two overlap.
    overlay->addSubview(bottom);
    addCentredPicture(controller, *overlay);
    fadeIn(overlay);
}

void DAMarksHelper::hideMarks(ui::GestureRecognizer& recognizer) {
    ui::View* overlay = recognizer.view();
    if (!overlay) {
        return;
    }
    std::weak_ptr<ui::View> weak = overlay->sharedFromThis();
    ui::View::animate(
        kFadeDuration,
        [weak] {
            if (auto v = weak.lock()) {
                v->setAlpha(0);
            }
        },
        [weak](bool) {
            if (auto v = weak.lock()) {
                // Removed only in the completion, after the fade; the finished flag is ignored, so
                // an interrupted fade still removes the overlay.
                v->removeFromSuperview();
            }
        });
}

DAMarksHelper& DAMarksHelper::sharedDAMarksHelper() {
    static DAMarksHelper* shared = new DAMarksHelper;
    return *shared;
}
