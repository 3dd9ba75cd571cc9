#include "reader/ReaderMenuView.h"

gfx::Color ReaderMenuView::barGrey() {
    return gfx::Color(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

ReaderMenuView::ReaderMenuView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(barGrey());
}

void ReaderMenuView::slide(double travel, double duration, std::function<void()> completion) {
    std::weak_ptr<ui::View> weak = sharedFromThis();
    gfx::Rect f = frame();
    f.origin.y += travel;
    ui::View::animate(
        duration,
        [weak, f] {
            if (auto v = weak.lock()) {
                v->setFrame(f);
            }
        },
        [completion = std::move(completion)](bool) {
            if (completion) {
                completion();
            }
        });
}

void ReaderMenuView::slideAway(double travel, double duration, std::function<void()> beforeRemoval) {
    std::weak_ptr<ui::View> weak = sharedFromThis();
    slide(travel, duration, [weak, beforeRemoval = std::move(beforeRemoval)] {
        if (beforeRemoval) {
            beforeRemoval();
        }
        if (auto v = weak.lock()) {
            v->removeFromSuperview();
        }
    });
}
