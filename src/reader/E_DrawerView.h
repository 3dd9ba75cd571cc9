#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "reader/E_ListView.h"

class BookModel;

// What the drawer tells its owner: it closed (always first), then what was chosen, if anything.
class E_DrawerViewDelegate {
public:
    virtual ~E_DrawerViewDelegate() = default;
    virtual void openTapGes() = 0;
    virtual void turnToClickMark(const E_Mark& mark) = 0;
    virtual void turnToClickChapter(std::int64_t row) = 0;
};

// A side drawer over a page: a blurred snapshot of the page fills it and the list panel slides in
// from the left over three quarters of its width. A tap in the strip beside the panel, a swipe of
// the panel to the left or a choice in a list closes it; a closed drawer leaves its superview for
// good.
class E_DrawerView : public ui::View, public ui::GestureRecognizerDelegate, public E_ListViewDelegate {
public:
    // Makes the drawer over `parent` and opens the panel at once.
    static std::shared_ptr<E_DrawerView> create(const gfx::Rect& frame, std::shared_ptr<ui::View> parent);
    E_DrawerView(const gfx::Rect& frame, std::shared_ptr<ui::View> parent);

    // Builds the panel and slides it in, unless one is shown.
    void configUI();
    // The parent's look at scale 1, blurred.
    gfx::ImagePtr blurredSnapshot() const;

    void hideDrawView();
    void removeE_ListView() override;
    void clickMark(const E_Mark& mark) override;
    void clickChapter(std::int64_t row) override;

    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                             const ui::Touch& touch) override;

    // The covered view, held weakly: an owner usually adds the drawer to it.
    std::weak_ptr<ui::View> parent;
    std::weak_ptr<E_DrawerViewDelegate> delegate;
    // Passed on to the panel when it opens.
    E_BookDetails book;

    const std::shared_ptr<E_ListView>& listView() const { return m_listView; }
    const std::shared_ptr<ui::ImageView>& snapshotView() const { return m_snapshotView; }

    static constexpr double kAnimationDuration = 0.25;

private:
    // Slides the panel out, then closes with `then` run after openTapGes.
    void slideOutThen(std::function<void(E_DrawerViewDelegate*)> then);
    void finishClosing(const std::function<void(E_DrawerViewDelegate*)>& then);
    double panelWidth() const { return frame().width() * 3 / 4; }

    std::shared_ptr<E_ListView> m_listView;
    std::shared_ptr<ui::ImageView> m_snapshotView;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
    // Set by the first closing: a second one (a tap while the panel slides out) does nothing.
    bool m_closing = false;
};
