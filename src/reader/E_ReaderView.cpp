/*
 * Lays a page of text out, paints keyword and selection highlights behind it, and turns long
 * press, pan and tap gestures into a word selection with cursors, a loupe and an edit menu.
 * render() builds the UTF-16 text, a searchable copy, the text frame and a table of drawn glyph
 * positions, and drawing and every hit test read these, so nothing is found or drawn before
 * render() runs. A long press picks the word under the finger and moves the loupe. On release it
 * places the two cursor views and the menu, and turns on tap and pan. Pan drags a grabbed cursor
 * to move one end of m_selectedRange. A tap or any menu action calls resetting(), which clears the
 * selection and leaves only the long press active, while the delegate is told to switch its own
 * gestures off during selection and back on afterwards.
 */
#include "reader/E_ReaderView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SpeechSynthesizer.h"

namespace {

// A drag of a cursor grabs it when it starts this close to the bar.
constexpr double kGrabMarginX = 25;
constexpr double kGrabMarginY = 10;
// Marks the cursor being dragged: PanAction sets it on Began, and Ended or Cancelled puts 0 back.
constexpr int kGrabbedTag = 1;

// A "not found" value read as the largest signed one, as the page's line walk compares it.
std::int64_t signedOrMax(std::size_t value) {
    // A plain cast would turn SIZE_MAX into -1, the same as the "no index" result, whereas here it
    // becomes INT64_MAX and so fails any `index < length` check.
    return value > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(value);
}

}  // namespace

// --- cursor -------------------------------------------------------------------------------------

E_CursorView::E_CursorView(std::int32_t dir, float height, const gfx::Color& color)
    : ui::View(gfx::Rect{}), direction(dir), cursorHeight(height), cursorColor(color) {
    // The drag dot is framed partly outside the 2-point bar (negative x and y), so clipping would
    // cut it off.
    setClipsToBounds(false);
}

void E_CursorView::setSetupPoint(gfx::Point point) {
    m_setupPoint = point;
    setBackgroundColor(cursorColor);
    // resetCursor calls this on every pan change, so the old dot must leave the view or dots would
    // pile up.
    if (dragDot) {
        dragDot->removeFromSuperview();
    }
    dragDot = std::make_shared<ui::ImageView>(gfx::Image::named("r_drag-dot.png"));
    const double h = cursorHeight;
    // Start cursor (direction 0) stands just left of the point with its dot at the top, end cursor
    // stands at the point with its dot at the bottom; with h = 20 and point y = 100 the bar spans
    // y 80..100 and the end dot y 92..109 in page terms.
    if (direction == 0) {
        setFrame({point.x - 2, point.y - h, 2, h});
        dragDot->setFrame({-7, -8, 15, 17});
    } else {
        setFrame({point.x, point.y - h, 2, h});
        dragDot->setFrame({-6, h - 8, 15, 17});
    }
    addSubview(dragDot);
}

// --- loupe --------------------------------------------------------------------------------------

E_MagnifiterView::E_MagnifiterView() : ui::View(gfx::Rect{0, 0, kSize, kSize}) {
    // The corner radius of half of kSize plus masking turns the square view into a circle.
    layer().setBorderColor(gfx::Color::gray(2.0 / 3));
    layer().setBorderWidth(1);
    layer().setCornerRadius(kSize / 2);
    layer().setMasksToBounds(true);
}

void E_MagnifiterView::setTouchPoint(gfx::Point point) {
    m_touchPoint = point;
    // Lifting by kLift keeps the loupe clear of the finger; redisplay is needed because draw
    // centres on this point.
    setCenter({point.x, point.y - kLift});
    setNeedsDisplay();
}

void E_MagnifiterView::draw(gfx::Context& context, const gfx::Rect&) {
    // Held weakly because the page owns the loupe as a subview; with the page gone nothing is
    // drawn.
    const std::shared_ptr<ui::View> page = viewToMagnify.lock();
    if (!page) {
        return;
    }
    context.saveState();
    // These three steps map the touch point to the loupe centre: touch (100,200) lands at (40,40),
    // and page point (110,200) at 40 + 10 × 1.5 = 55.
    context.translate(bounds().width() / 2, bounds().height() / 2);
    context.scaleBy(kScale, kScale);
    context.translate(-m_touchPoint.x, -m_touchPoint.y);
    // The loupe is one of the page's subviews: the page is drawn without it.
    ui::Renderer::renderViewWithout(*page, *this, context);
    context.restoreState();
}

// --- page ---------------------------------------------------------------------------------------

const gfx::Color& E_ReaderView::selectionColor() {
    // Function-local statics are built once on first call, so the returned references stay valid
    // for the whole run.
    static const gfx::Color color(228.0 / 255, 100.0 / 255, 166.0 / 255, 0.6);
    return color;
}

const gfx::Color& E_ReaderView::keywordColor() {
    static const gfx::Color orange(1, 0.5, 0, 1);
    return orange;
}

const gfx::Color& E_ReaderView::cursorColor() {
    static const gfx::Color blue(0, 0, 1, 1);
    return blue;
}

// Returns a shared_ptr owner, which magnifierView() relies on when it calls shared_from_this().
std::shared_ptr<E_ReaderView> E_ReaderView::create(const gfx::Rect& frame) {
    return std::make_shared<E_ReaderView>(frame);
}

E_ReaderView::E_ReaderView(const gfx::Rect& frame) : ui::View(frame) {
    setUserInteractionEnabled(true);
    setBackgroundColor(gfx::Color::clear());
    m_longRecognizer = std::make_shared<ui::LongPressGestureRecognizer>();
    m_longRecognizer->addAction([this](ui::GestureRecognizer& r) {
        LongPressAction(static_cast<ui::LongPressGestureRecognizer&>(r));
    });
    addGestureRecognizer(m_longRecognizer);
    m_tapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
    m_tapRecognizer->addAction(
        [this](ui::GestureRecognizer& r) { TapAction(static_cast<ui::TapGestureRecognizer&>(r)); });
    // Tap and pan stay off until a long press ends, so at first only the long press can act on the
    // page.
    m_tapRecognizer->setEnabled(false);
    addGestureRecognizer(m_tapRecognizer);
    m_panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
    m_panRecognizer->addAction(
        [this](ui::GestureRecognizer& r) { PanAction(static_cast<ui::PanGestureRecognizer&>(r)); });
    m_panRecognizer->setEnabled(false);
    addGestureRecognizer(m_panRecognizer);
}

E_ReaderView::~E_ReaderView() {
    // The menu controller is shared, so it is only hidden when this view is the one it serves.
    if (isFirstResponder()) {
        ui::MenuController::shared().setMenuVisible(false, false);
    }
}

text::Attributes E_ReaderView::coreTextAttributes() const {
    text::Attributes attributes;
    attributes.font = gfx::Font::systemFont(static_cast<double>(font));
    text::ParagraphStyle style;
    // Line spacing is half the font size: font 20 gives 10. Justified alignment spreads glyphs,
    // which is why render records their drawn positions.
    style.lineSpacing = static_cast<double>(font) / 2;
    style.alignment = text::TextAlignment::Justified;
    attributes.paragraphStyle = style;
    return attributes;
}

void E_ReaderView::render() {
    // Every derived member is rebuilt from `text` and `font`, so render must follow any change to
    // either.
    m_text = ns::toUtf16(text);
    m_totalString = std::make_unique<ns::CaseFoldedText>(m_text);
    const text::Framesetter framesetter(text::AttributedString(m_text, coreTextAttributes()));
    const gfx::Rect b = bounds();
    m_frame = std::make_unique<text::Frame>(
        framesetter.createFrame({0, 0}, gfx::Rect{0, 0, b.width(), b.height()}));
    // Where each glyph is drawn (justified lines spread them), by the first unit of its cluster.
    m_drawnX.assign(m_text.size() + 1, std::numeric_limits<double>::quiet_NaN());
    // One slot per UTF-16 unit plus one for the end index; NaN marks a unit that has no glyph of
    // its own, such as a later unit of a cluster.
    for (const auto& run : m_frame->glyphRuns()) {
        for (const auto& glyph : run.glyphs) {
            // Only the first glyph seen for a unit is kept, and glyphs pointing past the text are
            // skipped.
            if (glyph.unit < m_drawnX.size() && std::isnan(m_drawnX[glyph.unit])) {
                m_drawnX[glyph.unit] = glyph.x;
            }
        }
    }
    setNeedsDisplay();
}

std::vector<ns::Range> E_ReaderView::calculateRangeArrayWithKeyWord(const std::string& keyword) const {
    // Before render there is nothing to search, so no highlights are drawn.
    if (!m_totalString) {
        return {};
    }
    return m_totalString->findAll(ns::toUtf16(keyword));
}

ns::Range E_ReaderView::rangeIntersection(ns::Range first, ns::Range second) {
    return ns::rangeIntersection(first, second);
}

double E_ReaderView::offsetOf(std::size_t lineIndex, std::size_t index) const {
    const text::Line& line = m_frame->lines()[lineIndex];
    const text::Typesetter& ts = m_frame->typesetter();
    // From the nearest drawn glyph at or before the index on the line, adding the advances between.
    for (std::size_t u = std::min(index, line.range.end()) + 1; u > line.range.location; --u) {
        const std::size_t at = u - 1;
        if (at < m_drawnX.size() && !std::isnan(m_drawnX[at])) {
            double x = m_drawnX[at];
            for (std::size_t k = at; k < index && k < ts.length(); ++k) {
                x += ts.advance(k);
            }
            return x;
        }
    }
    // No drawn glyph at or before the index on this line: the frame's own offset is used instead.
    return m_frame->offsetForStringIndex(lineIndex, index);
}

std::vector<gfx::Rect> E_ReaderView::lineRectsOfRange(ns::Range range) const {
    std::vector<gfx::Rect> rects;
    // Empty for no layout, an empty range or a "not found" range, so callers can pass the
    // selection unchecked.
    if (!m_frame || range.length == 0 || !range.found()) {
        return rects;
    }
    const std::vector<text::Line>& lines = m_frame->lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const text::Line& line = lines[i];
        // A range running from the end of one line into the next yields two rectangles, one for
        // each line piece.
        const ns::Range piece = rangeIntersection(line.range, range);
        if (piece.length == 0) {
            continue;
        }
        const double x0 = offsetOf(i, piece.location);
        const double x1 = offsetOf(i, piece.end());
        // The top is origin.y - ascent, so y grows downward here; the height covers ascent plus
        // descent.
        rects.push_back({x0, line.origin.y - line.ascent, x1 - x0, line.ascent + line.descent});
    }
    return rects;
}

void E_ReaderView::fillRects(gfx::Context& context,
                             const std::vector<gfx::Rect>& rects,
                             const gfx::Color& color) const {
    if (rects.empty()) {
        return;
    }
    context.saveState();
    // All rectangles go into one path and are filled once; save/restore keeps the fill colour from
    // reaching the text drawing.
    context.setFillColor(color);
    context.beginPath();
    for (const gfx::Rect& r : rects) {
        context.addRect(r);
    }
    context.fillPath();
    context.restoreState();
}

void E_ReaderView::draw(gfx::Context& context, const gfx::Rect&) {
    if (!m_frame) {
        return;
    }
    // Keyword hits are searched again on every draw. Keyword, then selection, then text are
    // painted in that order, so the selection sits over keyword colour and both stay behind the
    // glyphs.
    if (!keyWord.empty()) {
        std::vector<gfx::Rect> rects;
        for (const ns::Range& hit : calculateRangeArrayWithKeyWord(keyWord)) {
            const auto pieces = lineRectsOfRange(hit);
            rects.insert(rects.end(), pieces.begin(), pieces.end());
        }
        fillRects(context, rects, keywordColor());
    }
    fillRects(context, lineRectsOfRange(m_selectedRange), selectionColor());
    m_frame->draw(context);
}

std::int64_t E_ReaderView::getTouchIndexWithTouchPoint(gfx::Point point) const {
    std::int64_t index = -1;
    if (!m_frame) {
        return index;
    }
    const std::vector<text::Line>& lines = m_frame->lines();
    // There is no break, so if line boxes overlap the last line containing the point wins. A point
    // between lines or past a line's width gives -1.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const text::Line& line = lines[i];
        const gfx::Rect box{line.origin.x, line.origin.y - line.ascent, line.width,
                            line.ascent + line.descent};
        if (box.contains(point)) {
            index = signedOrMax(m_frame->stringIndexForPosition(i, point.x));
        }
    }
    return index;
}

ns::Range E_ReaderView::characterRangeAtIndex(std::int64_t index, const text::Frame*) const {
    ns::Range result{};
    if (!m_frame) {
        return result;
    }
    const std::vector<text::Line>& lines = m_frame->lines();
    const auto textLength = static_cast<std::int64_t>(m_text.size());
    // Each line with at least two units whose range holds the index (end inclusive) is searched; a
    // later matching line overwrites an earlier result, and with no match the result stays {0,0}.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A "not found" location becomes INT64_MAX, so `index < first` rejects that line.
        const std::int64_t first = signedOrMax(lines[i].range.location);
        const std::int64_t length =
            lines[i].range.found() ? static_cast<std::int64_t>(lines[i].range.length) : 0;
        const std::int64_t next =
            i + 1 < lines.size() ? static_cast<std::int64_t>(lines[i + 1].range.length) : 0;
        // first + length never overflows: a "not found" first fails the test before it.
        if (length < 2 || index < first || index - first > length) {
            continue;
        }
        // The span runs on through the next line's length, so a word that wraps is still found
        // whole.
        const ns::Range span{static_cast<std::size_t>(first), static_cast<std::size_t>(length + next)};
        for (const ns::Range& word : ns::enumerateWords(m_text, span)) {
            const auto l = static_cast<std::int64_t>(word.location);
            const auto m = static_cast<std::int64_t>(word.length);
            // The index counts as inside a word when it lies after its first unit, up to its end:
            // a word at 10 of length 4 matches indexes 11 to 14, but not 10.
            if (l < index && index <= l + m) {
                result = word;
                // A short word is taken with the character after it, but never past the text.
                if (m <= 2 && textLength >= 2) {
                    // One-unit word at 10 in a 100-unit text: length 2. At 99: length min(2, 1) =
                    // 1.
                    result.length = static_cast<std::size_t>(std::min<std::int64_t>(2, textLength - l));
                }
                break;
            }
        }
    }
    return result;
}

gfx::Rect E_ReaderView::getMenuRect() const {
    const std::vector<gfx::Rect> rects = lineRectsOfRange(m_selectedRange);
    // Only the first line piece is used, so for a selection over several lines the menu points at
    // its first line.
    return rects.empty() ? gfx::Rect{} : rects.front();
}

void E_ReaderView::resetCursor(const std::vector<gfx::Rect>& rects) {
    if (rects.empty()) {
        return;
    }
    if (leftCursor) {
        // The start cursor stands at the bottom-left of the first piece and the end cursor at the
        // bottom-right of the last.
        leftCursor->setSetupPoint({rects.front().x(), rects.front().maxY()});
    }
    if (rightCursor) {
        rightCursor->setSetupPoint({rects.back().maxX(), rects.back().maxY()});
    }
}

void E_ReaderView::showCursor() {
    // Returns early when cursors already exist, so a second long-press release does not stack new
    // ones.
    if (m_selectedRange.length == 0 || !m_selectedRange.found() || leftCursor || rightCursor) {
        return;
    }
    removeCursor();
    // Cursor bars are as tall as the font size in points.
    const auto height = static_cast<float>(font);
    leftCursor = std::make_shared<E_CursorView>(0, height, cursorColor());
    rightCursor = std::make_shared<E_CursorView>(1, height, cursorColor());
    addSubview(leftCursor);
    addSubview(rightCursor);
    resetCursor(lineRectsOfRange(m_selectedRange));
    setNeedsDisplay();
}

void E_ReaderView::removeCursor() {
    // Loops over pointers to both members so each cursor is both detached from the view and
    // released.
    for (std::shared_ptr<E_CursorView>* cursor : {&leftCursor, &rightCursor}) {
        if (*cursor) {
            (*cursor)->removeFromSuperview();
            cursor->reset();
        }
    }
}

const std::shared_ptr<E_MagnifiterView>& E_ReaderView::magnifierView() {
    if (!m_magnifierView) {
        m_magnifierView = std::make_shared<E_MagnifiterView>();
        m_magnifierView->setBackgroundColor(magnifiterImage ? gfx::Color::withPatternImage(magnifiterImage)
                                                            : gfx::Color::white());
        // The back link is weak, so the page, which owns the loupe, and the loupe do not keep each
        // other alive.
        m_magnifierView->viewToMagnify = std::static_pointer_cast<ui::View>(shared_from_this());
        addSubview(m_magnifierView);
    }
    return m_magnifierView;
}

void E_ReaderView::removeMaginfierView() {
    if (m_magnifierView) {
        m_magnifierView->removeFromSuperview();
        // After reset, the next magnifierView() call builds and adds a fresh loupe.
        m_magnifierView.reset();
    }
}

void E_ReaderView::showMenuUI() {
    // Long press is switched off first, so pressing the selection while the menu shows does not
    // start a new selection. If first responder is refused, no menu appears and long press stays
    // off.
    m_longRecognizer->setEnabled(false);
    if (!becomeFirstResponder()) {
        return;
    }
    ui::MenuController& menu = ui::MenuController::shared();
    // Each title is paired with the selector that canPerformAction and performMenuAction match.
    menu.setMenuItems({{"复制", "copyword:"}, {"词霸", "ciBa:"}, {"朗读", "readText:"}});
    menu.setTargetRect(getMenuRect(), this);
    menu.setMenuVisible(true, true);
}

void E_ReaderView::hideMenuUI() {
    if (resignFirstResponder()) {
        ui::MenuController::shared().setMenuVisible(false, true);
    }
}

void E_ReaderView::resetting() {
    // Puts the gesture state back to how the constructor left it: only the long press is enabled.
    m_selectedRange = {0, 0};
    removeCursor();
    hideMenuUI();
    setNeedsDisplay();
    m_panRecognizer->setEnabled(false);
    m_tapRecognizer->setEnabled(false);
    m_longRecognizer->setEnabled(true);
}

void E_ReaderView::LongPressAction(ui::LongPressGestureRecognizer& recognizer) {
    const gfx::Point p = recognizer.locationInView(this);
    const ui::GestureState state = recognizer.state();
    if (state == ui::GestureState::Began || state == ui::GestureState::Changed) {
        if (auto d = delegate.lock()) {
            d->shutOffGesture(true);
            d->hideSettingToolBar();
        }
        const std::int64_t i = getTouchIndexWithTouchPoint(p);
        // An index at or past the text end, including INT64_MAX, keeps the previous selection.
        if (i != -1 && i < static_cast<std::int64_t>(m_text.size())) {
            m_selectedRange = characterRangeAtIndex(i, m_frame.get());
        }
        magnifierView()->setTouchPoint(p);
        return;
    }
    // Any state other than Began or Changed (Ended, Cancelled and the rest) finishes the press.
    removeMaginfierView();
    showCursor();
    const bool selected = m_selectedRange.length > 0 && m_selectedRange.found();
    if (selected) {
        showMenuUI();
    } else {
        m_panRecognizer->setEnabled(false);
    }
    m_tapRecognizer->setEnabled(true);
    // Pan is only enabled with a selection, because dragging needs the cursors that showCursor
    // only makes for one.
    if (selected) {
        m_panRecognizer->setEnabled(true);
    }
    setNeedsDisplay();
}

void E_ReaderView::PanAction(ui::PanGestureRecognizer& recognizer) {
    const gfx::Point p = recognizer.locationInView(this);
    const auto grown = [](const std::shared_ptr<E_CursorView>& cursor) {
        const gfx::Rect f = cursor->frame();
        // Example: a 2×20 bar at (100,80) gives the grab box (75,70,52,40).
        return gfx::Rect{f.x() - kGrabMarginX, f.y() - kGrabMarginY, f.width() + 2 * kGrabMarginX,
                         f.height() + 2 * kGrabMarginY};
    };
    switch (recognizer.state()) {
        case ui::GestureState::Began:
            // The start cursor is tested first, so where both grab boxes overlap, as on a short
            // one-line selection, it wins.
            if (leftCursor && grown(leftCursor).contains(p)) {
                leftCursor->setTag(kGrabbedTag);
            } else if (rightCursor && grown(rightCursor).contains(p)) {
                rightCursor->setTag(kGrabbedTag);
            } else {
                removeMaginfierView();
            }
            break;
        case ui::GestureState::Changed: {
            hideMenuUI();
            const std::int64_t i = getTouchIndexWithTouchPoint(p);
            // A point off the text keeps the selection and also skips the final redisplay.
            if (i == -1) {
                return;
            }
            const auto location = static_cast<std::int64_t>(m_selectedRange.location);
            const auto end = location + static_cast<std::int64_t>(m_selectedRange.length);
            // Each end moves only while the other stays behind it, so a drag never empties or
            // inverts the selection. Example: with {10,5}, dragging the start to 12 gives {12,3},
            // and to 16 is ignored.
            if (leftCursor && leftCursor->tag() == kGrabbedTag && i < end) {
                m_selectedRange = {static_cast<std::size_t>(i), static_cast<std::size_t>(end - i)};
                magnifierView()->setTouchPoint(p);
            } else if (rightCursor && rightCursor->tag() == kGrabbedTag && i > location) {
                m_selectedRange.length = static_cast<std::size_t>(i - location);
                magnifierView()->setTouchPoint(p);
            }
            resetCursor(lineRectsOfRange(m_selectedRange));
            break;
        }
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
            // Tags go back to 0, so the next pan must grab a cursor afresh.
            if (leftCursor) {
                leftCursor->setTag(0);
            }
            if (rightCursor) {
                rightCursor->setTag(0);
            }
            removeMaginfierView();
            if (m_selectedRange.length > 0) {
                showMenuUI();
            } else {
                m_panRecognizer->setEnabled(false);
            }
            break;
        default:
            break;
    }
    setNeedsDisplay();
}

void E_ReaderView::TapAction(ui::TapGestureRecognizer&) {
    if (auto d = delegate.lock()) {
        d->shutOffGesture(false);
    }
    resetting();
}

std::string E_ReaderView::selectedText() const {
    // substr shortens a length that runs past the text, so only the start needs checking.
    if (!m_selectedRange.found() || m_selectedRange.location >= m_text.size()) {
        return {};
    }
    return ns::fromUtf16(m_text.substr(m_selectedRange.location, m_selectedRange.length));
}

void E_ReaderView::finishMenuAction(const std::function<void(const std::string&)>& use) {
    if (auto d = delegate.lock()) {
        d->shutOffGesture(false);
    }
    // The text is taken before resetting(), which clears m_selectedRange; the other way round an
    // empty string would be passed on.
    use(selectedText());
    resetting();
}

void E_ReaderView::copyword() {
    finishMenuAction([](const std::string& text) { ui::Pasteboard::general().setString(text); });
}

void E_ReaderView::ciBa() {
    finishMenuAction([this](const std::string& text) {
        if (auto d = delegate.lock()) {
            d->ciBa(text);
        }
    });
}

void E_ReaderView::readText() {
    finishMenuAction([](const std::string& text) {
        // The synthesizer keeps itself until it has spoken.
        ui::SpeechSynthesizer::create()->speakUtterance({text, 0.2f, 0.5f});
    });
}

bool E_ReaderView::canPerformAction(const std::string& action, ui::Responder*) const {
    // Answers yes only for the three selectors the menu installs.
    return action == "copyword:" || action == "ciBa:" || action == "readText:";
}

void E_ReaderView::performMenuAction(const std::string& action) {
    // Unknown actions are ignored.
    if (action == "copyword:") {
        copyword();
    } else if (action == "ciBa:") {
        ciBa();
    } else if (action == "readText:") {
        readText();
    }
}
