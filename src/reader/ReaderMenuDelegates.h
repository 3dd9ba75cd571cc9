#pragma once

// What the reading menu's bars and panels report to the reading screen.
//
// Each protocol is an abstract class whose operations do nothing by default, and whose
// respondsTo() says which of them the delegate implements (all of them unless it says otherwise).
// A view either sends a report only when its delegate is set and responds to it, or sends it
// without asking; the comment of each operation says which. Views hold their delegate weakly, so
// a report to a delegate that is gone does nothing.
#include <cstdint>
#include <memory>

class FontSettingView;

// Sends a report only when the delegate is set and responds to the operation.
template <class Delegate, class Send>
void reportIfAnswered(const std::weak_ptr<Delegate>& delegate, typename Delegate::Op op, Send send) {
    auto d = delegate.lock();
    if (d && d->respondsTo(op)) {
        send(*d);
    }
}

// Sends a report to whatever delegate is set, without asking.
template <class Delegate, class Send>
void reportWithoutAsking(const std::weak_ptr<Delegate>& delegate, Send send) {
    if (auto d = delegate.lock()) {
        send(*d);
    }
}

class E_SettingTopBarDelegate {
public:
    enum class Op { goBack, showMultifunctionButton, bookMarkButtonClick, bookTieBa, changeBookSource };

    virtual ~E_SettingTopBarDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // The back button; sent without asking.
    virtual void goBack() {}
    // Never sent.
    virtual void showMultifunctionButton() {}
    // The bookmark button; only when answered.
    virtual void bookMarkButtonClick() {}
    // The forum button; only when answered.
    virtual void bookTieBa() {}
    // The change-of-source button, which the bar never shows; only when answered.
    virtual void changeBookSource() {}
};

class E_SettingBottomBarDelegate {
public:
    enum class Op {
        shutOffPageViewControllerGesture,
        callDrawerView,
        turnToNextChapter,
        turnToPreChapter,
        sliderToChapterPage,
        nightModelAction,
        showMoreSettingView,
    };

    virtual ~E_SettingBottomBarDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // After a font-size button changed the size (always false); sent without asking.
    virtual void shutOffPageViewControllerGesture(bool) {}
    // The catalogue button; sent without asking.
    virtual void callDrawerView() {}
    // The chapter buttons; sent without asking.
    virtual void turnToNextChapter() {}
    virtual void turnToPreChapter() {}
    // The page slider released: a page number counted from 1, at most the chapter's page total;
    // sent without asking.
    virtual void sliderToChapterPage(std::int64_t) {}
    // The night button; only when answered.
    virtual void nightModelAction() {}
    // The settings button; only when answered.
    virtual void showMoreSettingView() {}
};

class E_FontSettingDelegate {
public:
    enum class Op {
        brightSlider,
        fontSizeChanged,
        themeButtonAction,
        jianJuChange,
        moreButtonAction,
        openAutoRead
    };

    virtual ~E_FontSettingDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // Each change of the brightness slider (0.3 to 1.0); only when answered.
    virtual void brightSlider(double) {}
    // After a font-size button stored a new size; sent without asking.
    virtual void fontSizeChanged(std::int32_t) {}
    // A colour-style button, index 1 to 9; only when answered.
    virtual void themeButtonAction(FontSettingView&, std::int64_t) {}
    // After a new line spacing was stored; only when answered.
    virtual void jianJuChange() {}
    // The more-settings button; only when answered.
    virtual void moreButtonAction() {}
    // The auto-read button; only when answered.
    virtual void openAutoRead() {}
};

class ReadBookSettingDelegate {
public:
    enum class Op { fontStyleChange, dongHuaChange };

    virtual ~ReadBookSettingDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // After a new font index was stored and synchronised; only when answered.
    virtual void fontStyleChange() {}
    // After a new page-turn style was stored and synchronised; only when answered.
    virtual void dongHuaChange() {}
};

class AutoReadCloseDelegate {
public:
    enum class Op { closeAutoRead };

    virtual ~AutoReadCloseDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // The speed panel's stop button; only when answered.
    virtual void closeAutoRead() {}
};

class AutoReadProcessDelegate {
public:
    enum class Op { autoReadChapterEnd, autoReadPageEnd };

    virtual ~AutoReadProcessDelegate() = default;
    virtual bool respondsTo(Op) const { return true; }

    // Never sent by the curtain.
    virtual void autoReadChapterEnd() {}
    // The line passed the bottom; the curtain has paused itself and put the line back at the top.
    // Only when answered.
    virtual void autoReadPageEnd() {}
};
