#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/foundation/TextSearch.h"
#include "platform/gfx/Image.h"
#include "platform/text/Frame.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

// What the selectable page tells its owner.
class E_ReaderViewDelegate {
public:
    virtual ~E_ReaderViewDelegate() = default;
    // True while a long press selects (the owner turns its own gestures off), false when the
    // selection ends.
    virtual void shutOffGesture(bool shutOff) = 0;
    virtual void hideSettingToolBar() = 0;
    // The selected text, for a dictionary lookup.
    virtual void ciBa(const std::string& text) = 0;
};

// A cursor bar at one end of the selection, 2 points wide and as high as the font, with a drag dot
// over its top (start cursor) or bottom (end cursor) end.
class E_CursorView : public ui::View {
public:
    E_CursorView(std::int32_t direction, float height, const gfx::Color& color);

    // Places the bar standing on the point (the bottom of a selected line piece).
    void setSetupPoint(gfx::Point point);
    gfx::Point setupPoint() const { return m_setupPoint; }

    std::int32_t direction = 0;
    float cursorHeight = 0;
    gfx::Color cursorColor;
    std::shared_ptr<ui::ImageView> dragDot;

private:
    gfx::Point m_setupPoint;
};

// The loupe: a circle 80 points across, 70 points above the finger, showing the page around the
// finger magnified 1.5 times.
class E_MagnifiterView : public ui::View {
public:
    E_MagnifiterView();

    void setTouchPoint(gfx::Point point);
    gfx::Point touchPoint() const { return m_touchPoint; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    std::weak_ptr<ui::View> viewToMagnify;

    static constexpr double kSize = 80;
    static constexpr double kScale = 1.5;
    static constexpr double kLift = 70;

private:
    gfx::Point m_touchPoint;
};

// A page of text on which a long press selects the word under the finger (with the loupe), two
// cursors change the selection and an edit menu copies it, hands it to the owner or reads it aloud.
// Occurrences of a keyword are highlighted. An owner sets font and text, calls render() and adds
// the view.
class E_ReaderView : public ui::View, public ui::MenuActionTarget {
public:
    static std::shared_ptr<E_ReaderView> create(const gfx::Rect& frame);
    explicit E_ReaderView(const gfx::Rect& frame);
    ~E_ReaderView() override;

    // Lays the text out in the view's bounds; again after a change of font or text.
    void render();
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    // The keyword's occurrences, each search going on from the end of the previous hit.
    std::vector<ns::Range> calculateRangeArrayWithKeyWord(const std::string& keyword) const;
    text::Attributes coreTextAttributes() const;

    // The string index at a point in the view, or -1.
    std::int64_t getTouchIndexWithTouchPoint(gfx::Point point) const;
    // The word at an index (the frame argument is ignored: the view's own frame is used).
    ns::Range characterRangeAtIndex(std::int64_t index, const text::Frame* frame = nullptr) const;
    static ns::Range rangeIntersection(ns::Range first, ns::Range second);
    // The rectangles (view coordinates) covering a range, one per line piece.
    std::vector<gfx::Rect> lineRectsOfRange(ns::Range range) const;
    // The first rectangle of the selection (the menu points at it); zero without a selection.
    gfx::Rect getMenuRect() const;

    void showCursor();
    void removeCursor();
    void removeMaginfierView();
    void resetting();
    void hideMenuUI();
    void showMenuUI();

    void LongPressAction(ui::LongPressGestureRecognizer& recognizer);
    void PanAction(ui::PanGestureRecognizer& recognizer);
    void TapAction(ui::TapGestureRecognizer& recognizer);

    void copyword();
    void ciBa();
    void readText();

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const std::string& action, ui::Responder* sender) const override;
    void performMenuAction(const std::string& action) override;

    // The loupe, made on first use.
    const std::shared_ptr<E_MagnifiterView>& magnifierView();
    bool hasMagnifier() const { return m_magnifierView != nullptr; }

    const text::Frame* getCTFrame() const { return m_frame.get(); }
    ns::Range selectedRange() const { return m_selectedRange; }
    void setSelectedRange(ns::Range range) { m_selectedRange = range; }

    std::uint64_t font = 20;
    std::string text;
    std::string keyWord;
    std::weak_ptr<E_ReaderViewDelegate> delegate;
    gfx::ImagePtr magnifiterImage;
    std::shared_ptr<E_CursorView> leftCursor;
    std::shared_ptr<E_CursorView> rightCursor;

    const std::shared_ptr<ui::LongPressGestureRecognizer>& longRecognizer() const { return m_longRecognizer; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return m_tapRecognizer; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panRecognizer() const { return m_panRecognizer; }

    static const gfx::Color& selectionColor();
    static const gfx::Color& keywordColor();
    static const gfx::Color& cursorColor();

private:
    std::string selectedText() const;
    // Runs an edit-menu action: tells the owner the selection ends, hands the text on, clears.
    void finishMenuAction(const std::function<void(const std::string&)>& use);
    void fillRects(gfx::Context& context, const std::vector<gfx::Rect>& rects, const gfx::Color& color) const;
    void resetCursor(const std::vector<gfx::Rect>& rects);
    // The x of the boundary before `index` on a line, as the line is drawn.
    double offsetOf(std::size_t lineIndex, std::size_t index) const;

    std::u16string m_text;
    std::unique_ptr<text::Frame> m_frame;
    std::vector<double> m_drawnX;
    std::unique_ptr<ns::CaseFoldedText> m_totalString;
    ns::Range m_selectedRange{0, 0};
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longRecognizer;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapRecognizer;
    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    std::shared_ptr<E_MagnifiterView> m_magnifierView;
};
