/*
 * Opens and closes a drawer around a list panel. create wires the tap recogniser's delegate and
 * calls configUI, which slides the panel in from x = −width. Each close runs through slideOutThen
 * or removeE_ListView into finishClosing. finishClosing drops the panel, calls openTapGes, then
 * runs the chosen action, and finally removes the drawer. m_closing lets only the first close
 * through.
 */
#include "reader/E_DrawerView.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Renderer.h"

std::shared_ptr<E_DrawerView> E_DrawerView::create(const gfx::Rect& frame, std::shared_ptr<ui::View> parent) {
    auto drawer = std::make_shared<E_DrawerView>(frame, std::move(parent));
    // Done here and not in the constructor, because shared_from_this cannot be used before
    // make_shared has returned.
    drawer->m_tap->delegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(drawer);
    drawer->configUI();
    return drawer;
}

E_DrawerView::E_DrawerView(const gfx::Rect& frame, std::shared_ptr<ui::View> parentView)
    : ui::View(frame), parent(std::move(parentView)) {
    setBackgroundColor(gfx::Color::clear());
    setAlpha(0);
    m_snapshotView = std::make_shared<ui::ImageView>(bounds());
    // The snapshot is taken once, at construction; if the parent is already released, the image
    // view stays empty.
    m_snapshotView->setImage(blurredSnapshot());
    insertSubview(m_snapshotView, 0);
    m_tap = std::make_shared<ui::TapGestureRecognizer>();
    m_tap->addAction([this](ui::GestureRecognizer&) { hideDrawView(); });
    addGestureRecognizer(m_tap);
}

gfx::ImagePtr E_DrawerView::blurredSnapshot() const {
    const std::shared_ptr<ui::View> covered = parent.lock();
    if (!covered) {
        return nullptr;
    }
    const gfx::ImagePtr snapshot = ui::Renderer::renderToImage(*covered, 1);
    return gfx::blurImage(snapshot, 2, gfx::Color(1, 1, 1, 0.1), 1.8);
}

void E_DrawerView::configUI() {
    if (m_listView) {
        return;
    }
    const double w = panelWidth();
    const double h = frame().height();
    // The panel starts fully off the left edge, and the animation moves it to x = 0 while the
    // drawer fades from 0 to 1. A 320-wide drawer gives a 240-wide panel moving from −240 to 0.
    m_listView = E_ListView::create({-w, 0, w, h});
    m_listView->delegate = std::static_pointer_cast<E_ListViewDelegate>(
        std::static_pointer_cast<E_DrawerView>(shared_from_this()));
    m_listView->book = book;
    addSubview(m_listView);
    auto panel = m_listView;
    ui::View::animate(kAnimationDuration, 0, ui::AnimationCurveEaseIn, [this, panel, w, h] {
        panel->setFrame({0, 0, w, h});
        setAlpha(1);
    });
}

bool E_DrawerView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    const double w = frame().width();
    // Only touches in the right quarter reach the tap. With width 320 the strip spans x 240 to
    // 320, so touches on the panel stay with the list.
    const gfx::Rect strip{w * 3 / 4, 0, w - w * 3 / 4, frame().height()};
    return strip.contains(touch.locationInView(this));
}

void E_DrawerView::finishClosing(const std::function<void(E_DrawerViewDelegate*)>& then) {
    if (m_listView) {
        m_listView->removeFromSuperview();
        m_listView.reset();
    }
    // The owner may drop the drawer from its callbacks: keep it until the steps are done.
    auto self = shared_from_this();
    if (auto d = delegate.lock()) {
        d->openTapGes();
        if (then) {
            then(d.get());
        }
    }
    removeFromSuperview();
}

void E_DrawerView::slideOutThen(std::function<void(E_DrawerViewDelegate*)> then) {
    if (m_closing) {
        return;
    }
    m_closing = true;
    const double w = panelWidth();
    const double h = frame().height();
    auto panel = m_listView;
    // The completion holds the drawer weakly; if the drawer is freed before the slide ends, no
    // close steps or delegate calls happen.
    std::weak_ptr<E_DrawerView> weak = std::static_pointer_cast<E_DrawerView>(shared_from_this());
    ui::View::animate(
        kAnimationDuration,
        [this, panel, w, h] {
            if (panel) {
                panel->setFrame({-w, 0, w, h});
            }
            setAlpha(0);
        },
        [weak, then = std::move(then)](bool) {
            if (auto self = weak.lock()) {
                self->finishClosing(then);
            }
        });
}

void E_DrawerView::hideDrawView() {
    slideOutThen(nullptr);
}

void E_DrawerView::clickMark(const E_Mark& mark) {
    slideOutThen([mark](E_DrawerViewDelegate* d) { d->turnToClickMark(mark); });
}

void E_DrawerView::clickChapter(std::int64_t row) {
    slideOutThen([row](E_DrawerViewDelegate* d) { d->turnToClickChapter(row); });
}

void E_DrawerView::removeE_ListView() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    // Closes at once, without the slide-out animation and with no follow-up action; the delegate
    // still gets openTapGes.
    finishClosing(nullptr);
}
