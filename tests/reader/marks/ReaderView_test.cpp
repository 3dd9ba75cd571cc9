// The selectable page: words under a long press, the loupe, the cursors, the edit menu and the
// keyword highlights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SpeechSynthesizer.h"
#include "platform/ui/Window.h"
#include "reader/E_ReaderView.h"
#include "support/UiDriver.h"

namespace {

// Records each delegate call as a string, in call order, so a test can compare the whole sequence.
class PageOwner : public E_ReaderViewDelegate {
public:
    void shutOffGesture(bool shutOff) override { calls.push_back(shutOff ? "off" : "on"); }
    void hideSettingToolBar() override { calls.push_back("hide bar"); }
    void ciBa(const std::string& text) override { calls.push_back("ciBa " + text); }
    std::vector<std::string> calls;
};

// A page view sized to a page on white, with an owner.
struct PageFixture {
    explicit PageFixture(const std::string& text, double width = 375, std::uint64_t font = 20) {
        // The pasteboard and the spoken list are process-wide, so each fixture empties them before
        // its own checks.
        ui::Pasteboard::general().resetForTesting();
        ui::SpeechSynthesizer::spoken().clear();
        // A white view behind the page gives the pixel tests a known background to blend against.
        auto paper = std::make_shared<ui::View>(ui.window().bounds());
        paper->setBackgroundColor(gfx::Color::white());
        ui.window().addSubview(paper);
        page = E_ReaderView::create({0, 0, width, 600});
        page->font = font;
        page->text = text;
        owner = std::make_shared<PageOwner>();
        page->delegate = owner;
        // The page is rendered before it joins the window, and the pump lets layout run before the
        // first check.
        page->render();
        paper->addSubview(page);
        ui.pump();
    }
    // The menu controller is shared, so its state is reset when the fixture goes.
    ~PageFixture() { ui::MenuController::shared().resetForTesting(); }

    const text::Line& line(std::size_t i) const { return page->getCTFrame()->lines().at(i); }
    // The middle of a unit's glyph on the first line it is on.
    gfx::Point pointOf(std::size_t unit) const {
        // Only the first rectangle is used. A unit with no rectangle, such as one past the text,
        // gives the default point.
        for (const gfx::Rect& r : page->lineRectsOfRange({unit, 1})) {
            return r.center();
        }
        return {};
    }
    // Reports the long-press, tap and pan recognisers in that order, for example "off on on" while
    // a selection is shown.
    std::string states() const {
        const auto mark = [](const auto& r) { return r->isEnabled() ? "on" : "off"; };
        return std::string(mark(page->longRecognizer())) + " " + mark(page->tapRecognizer()) + " " +
               mark(page->panRecognizer());
    }
    std::string selection() const { return ns::stringFromRange(page->selectedRange()); }

    UiDriver ui;
    std::shared_ptr<E_ReaderView> page;
    std::shared_ptr<PageOwner> owner;
};

TEST(ReaderViewTest, WordAtAnIndex) {
    struct Case {
        const char* what;
        const char* text;
        double width;
        std::int64_t index;
        std::string word;
    };
    // Traced from the table: an index at a word's end still picks that word, and a boundary
    // between two Chinese words picks the earlier one. A one-character word is widened by the next
    // character unless it ends the text. An index just after a space, or past the text, gives the
    // not-found range: the largest 64-bit location with length 0.
    const Case cases[] = {
        {"inside a word", "Hello big world", 375, 2, "{0, 5}"},
        {"at a word's end", "Hello big world", 375, 5, "{0, 5}"},
        {"at a word's start after a space", "Hello big world", 375, 6, "{18446744073709551615, 0}"},
        {"at a word's start right after another word", "我们今天去学校", 375, 2, "{0, 2}"},
        {"a Chinese word", "我们今天去学校", 375, 3, "{2, 2}"},
        {"a one-character word takes the next one", "I am here", 375, 1, "{0, 2}"},
        {"a one-character word at the text's end", "go a", 375, 4, "{3, 1}"},
        {"a word wrapping to the next line", "extraordinarily", 80, 3, "{0, 15}"},
        {"past the text", "Hello", 375, 9, "{18446744073709551615, 0}"},
    };
    for (const Case& c : cases) {
        PageFixture f(c.text, c.width);
        EXPECT_EQ(ns::stringFromRange(f.page->characterRangeAtIndex(c.index)), c.word) << c.what;
    }
    // The block only scopes a second fixture, which checks that the wrap case really spans two
    // lines at width 80.
    if (true) {
        PageFixture f("extraordinarily", 80);
        EXPECT_GE(f.page->getCTFrame()->lines().size(), 2U) << "the fixture's word must wrap";
    }
}

TEST(ReaderViewTest, TouchIndexOnLinesOnly) {
    PageFixture f("第一行的文字很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长");
    ASSERT_GE(f.page->getCTFrame()->lines().size(), 2U);
    const text::Line& first = f.line(0);
    const text::Line& second = f.line(1);
    struct Case {
        const char* what;
        gfx::Point point;
        std::int64_t index;
    };
    // Halfway between the bottom of the first line's descent and the top of the second line's
    // ascent, with y growing downward, so the point lies on no line.
    const double gap = (first.origin.y + first.descent + second.origin.y - second.ascent) / 2;
    // A point in the right half of a glyph maps to the index after it, so x = 15 on the first
    // glyph gives 1. Points off the lines, or beside a line's end, give -1.
    const Case cases[] = {
        {"above the first line", {10, first.origin.y - first.ascent - 1}, -1},
        {"between the lines", {10, gap}, -1},
        {"left half of the first glyph", {1, first.origin.y}, 0},
        {"right half of the first glyph", {15, first.origin.y}, 1},
        {"on the second line", {1, second.origin.y}, static_cast<std::int64_t>(second.range.location)},
        {"beside the line's end", {374, first.origin.y}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.page->getTouchIndexWithTouchPoint(c.point), c.index) << c.what;
    }
    auto bare = E_ReaderView::create({0, 0, 100, 100});
    // A view that was never rendered has no frame and answers -1 for any point.
    EXPECT_EQ(bare->getTouchIndexWithTouchPoint({10, 10}), -1) << "no frame";
}

TEST(ReaderViewTest, RecognisersFollowTheSelection) {
    PageFixture f("Hello big world and more words here");
    // A fresh page listens only for long presses.
    EXPECT_EQ(f.states(), "on off off") << "created";

    // A long press on a word: selected, menu shown, cursors placed.
    f.ui.longPress(f.pointOf(7));
    // Unit 7 is the "i" of "big", which occupies {6, 3}.
    EXPECT_EQ(f.selection(), "{6, 3}");
    EXPECT_EQ(f.states(), "off on on");
    EXPECT_TRUE(ui::MenuController::shared().isMenuVisible());
    ASSERT_NE(f.page->leftCursor, nullptr);
    EXPECT_FALSE(f.page->hasMagnifier());
    // The owner first hears shutOffGesture(true), then hideSettingToolBar.
    EXPECT_EQ(f.owner->calls.front(), "off");
    EXPECT_EQ(f.owner->calls[1], "hide bar");

    // A tap clears it.
    f.owner->calls.clear();
    f.ui.tap({200, 400});
    EXPECT_EQ(f.selection(), "{0, 0}");
    EXPECT_EQ(f.states(), "on off off");
    EXPECT_EQ(f.page->leftCursor, nullptr);
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
    // Clearing the selection sends only shutOffGesture(false).
    EXPECT_EQ(f.owner->calls, (std::vector<std::string>{"on"}));

    // A long press below the text selects nothing.
    f.ui.longPress({200, 400});
    EXPECT_EQ(f.selection(), "{0, 0}");
    // A long press that finds no word still turns the tap recogniser on, unlike the state after a
    // tap.
    EXPECT_EQ(f.states(), "on on off");
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

TEST(ReaderViewTest, CursorDragsNeverCrossTheEnds) {
    // A long word, so that the start cursor's grip does not reach over the end cursor.
    PageFixture f("Hello wonderful world and more words here");
    f.ui.longPress(f.pointOf(8));
    // Unit 8 falls in "wonderful", which spans units 6 to 14.
    ASSERT_EQ(f.selection(), "{6, 9}");
    // A drag that starts the pan with a short move, then goes to its end in one move.
    const auto drag = [&](gfx::Point from, gfx::Point to) {
        f.ui.touchDown(from);
        f.ui.advance(0.02);
        f.ui.touchMove({from.x + (to.x > from.x ? 12 : -12), from.y});
        f.ui.advance(0.02);
        f.ui.touchMove(to);
        f.ui.touchUp(to);
        f.ui.advance(0.1);
    };
    const gfx::Point endGrip = f.page->rightCursor->frame().center();
    const gfx::Point startGrip = f.page->leftCursor->frame().center();
    // The end cursor dragged before the start, the start cursor beyond the end: nothing changes.
    drag(endGrip, {f.pointOf(2).x, endGrip.y});
    EXPECT_EQ(f.selection(), "{6, 9}");
    drag(startGrip, {f.pointOf(18).x, startGrip.y});
    EXPECT_EQ(f.selection(), "{6, 9}");
    // The end cursor dragged over "world" grows the selection; the menu comes back.
    drag(f.page->rightCursor->frame().center(), {f.pointOf(20).x + 2, endGrip.y});
    EXPECT_EQ(f.selection(), "{6, 15}");
    EXPECT_EQ(f.states(), "off on on");
    EXPECT_TRUE(ui::MenuController::shared().isMenuVisible());
    // The end cursor's x matches the right edge of the selection's last line rectangle.
    EXPECT_NEAR(f.page->rightCursor->frame().x(), f.page->lineRectsOfRange({6, 15}).back().maxX(), 0.01);
}

TEST(ReaderViewTest, MenuActionsHandTheTextOnAndClear) {
    struct Case {
        std::size_t item;
        const char* title;
        std::vector<std::string> calls;
        bool copied;
        bool spoken;
    };
    // Each item ends the selection and sends shutOffGesture(false) first. Only 词霸 passes the
    // selected text on to the owner, here "big".
    const Case cases[] = {
        {0, "复制", {"on"}, true, false},
        {1, "词霸", {"on", "ciBa big"}, false, false},
        {2, "朗读", {"on"}, false, true},
    };
    for (const Case& c : cases) {
        PageFixture f("Hello big world");
        f.ui.longPress(f.pointOf(7));
        ui::MenuController& menu = ui::MenuController::shared();
        ASSERT_EQ(menu.menuItems().size(), 3U);
        EXPECT_EQ(menu.menuItems()[c.item].title, c.title);
        // The menu points at the first line rectangle of the selection.
        EXPECT_EQ(menu.targetRect(), f.page->lineRectsOfRange({6, 3}).front());
        f.owner->calls.clear();
        f.ui.advance(0.3);
        f.ui.tap(menu.itemFrames()[c.item].center());
        EXPECT_EQ(f.owner->calls, c.calls) << c.title;
        EXPECT_EQ(ui::Pasteboard::general().string().value_or(""), c.copied ? "big" : "") << c.title;
        ASSERT_EQ(ui::SpeechSynthesizer::spoken().size(), c.spoken ? 1U : 0U) << c.title;
        if (c.spoken) {
            EXPECT_EQ(ui::SpeechSynthesizer::spoken()[0].text, "big");
            // Speech uses a rate of 0.2 and a pitch multiplier of 0.5.
            EXPECT_FLOAT_EQ(ui::SpeechSynthesizer::spoken()[0].rate, 0.2f);
            EXPECT_FLOAT_EQ(ui::SpeechSynthesizer::spoken()[0].pitchMultiplier, 0.5f);
        }
        EXPECT_EQ(f.selection(), "{0, 0}") << c.title;
        EXPECT_EQ(f.states(), "on off off") << c.title;
        EXPECT_FALSE(menu.isMenuVisible()) << c.title;
        f.ui.advance(2);
    }
}

TEST(ReaderViewTest, KeywordsAreFoundOnEveryDrawingAndSearchesEnd) {
    // "Straße" is 6 units long; the two runs of spaces are at 6 to 7 and 15 to 17.
    PageFixture f("Straße  STRASSE   strasse");
    struct Case {
        const char* keyword;
        std::vector<std::string> hits;
    };
    // Matching folds case and "ß" to "ss", so hits differ in length from the keyword: "ß" is 1
    // unit in "Straße" and 2 in each "SS". The three spaces at 15 to 17 give one hit, since hits
    // do not overlap.
    for (const Case& c : {Case{"ß", {"{4, 1}", "{12, 2}", "{22, 2}"}}, Case{"  ", {"{6, 2}", "{15, 2}"}},
                          Case{"strasse", {"{0, 6}", "{8, 7}", "{18, 7}"}}}) {
        // The two passes show that a second computation returns the same ranges.
        for (int drawing = 0; drawing < 2; ++drawing) {
            std::vector<std::string> found;
            for (const ns::Range& r : f.page->calculateRangeArrayWithKeyWord(c.keyword)) {
                found.push_back(ns::stringFromRange(r));
            }
            EXPECT_EQ(found, c.hits) << c.keyword << " drawing " << drawing;
        }
    }
}

TEST(ReaderViewTest, PixelsOfSelectionHighlightCursorsAndLoupe) {
    PageFixture f("Hello big world and more words here");
    f.page->keyWord = "more";
    f.ui.longPress(f.pointOf(7));
    f.ui.advance(0.5);
    const gfx::ImagePtr shot = f.ui.screenshot();
    // Behind the glyphs, below the baseline where no ink is: the pink fill at 0.6 over white.
    const gfx::Rect selected = f.page->lineRectsOfRange({6, 3}).front();
    const gfx::Point underBig{selected.midX(), selected.maxY() - 1};
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, underBig), gfx::Color::rgb255(239, 162, 202), 0.03));
    // The keyword's fill is orange, on this drawing and on the next.
    const gfx::Rect more = f.page->lineRectsOfRange({20, 4}).front();
    for (int drawing = 0; drawing < 2; ++drawing) {
        const gfx::ImagePtr image = f.ui.screenshot();
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {more.midX(), more.maxY() - 1}),
                                   gfx::Color(1, 0.5, 0), 0.03))
            << drawing;
    }
    // Blue 2-point cursors at both ends of the selection, with their dots above and below.
    const gfx::Color blue(0, 0, 1);
    // The cursors sit just outside the selection's ends, 1 point left of the start and 1 point
    // right of the end.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {selected.x() - 1, selected.maxY() - 5}), blue, 0.05));
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {selected.maxX() + 1, selected.maxY() - 5}), blue, 0.05));
    // The start dot is checked font + 2 points above the line rectangle's bottom, and the end dot
    // 3 points below it.
    const double h = static_cast<double>(f.page->font);
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {selected.x() - 1.5, selected.maxY() - h - 2}), blue, 0.2));
    EXPECT_TRUE(
        UiDriver::near(UiDriver::pixelAt(shot, {selected.maxX() + 1.5, selected.maxY() + 3}), blue, 0.2));
}

TEST(ReaderViewTest, TheLoupeShowsThePageAroundTheFingerMagnified) {
    // The four line breaks push the text down, so the loupe, 70 points above the finger, has room
    // above the touch.
    PageFixture f("\n\n\n\nHello big world");
    // A red mark on the page 12 points right of and below the touch: the loupe shows it 18 points
    // right of and below its centre.
    const gfx::Point touch = f.pointOf(11);
    ASSERT_GT(touch.y, 100);
    // The 4-point mark's centre sits 12 points right of and below the touch; magnified 1.5 times,
    // it appears 18 points from the loupe's centre.
    auto mark = std::make_shared<ui::View>(gfx::Rect{touch.x + 10, touch.y + 10, 4, 4});
    mark->setBackgroundColor(gfx::Color(1, 0, 0));
    f.page->addSubview(mark);
    f.ui.touchDown(touch);
    // Holding the touch for 0.7 seconds brings the loupe up while the finger stays down.
    f.ui.advance(0.7);
    ASSERT_TRUE(f.page->hasMagnifier());
    const auto loupe = f.page->magnifierView();
    EXPECT_EQ(loupe->center(), (gfx::Point{touch.x, touch.y - 70}));
    const gfx::ImagePtr shot = f.ui.screenshot();
    const gfx::Point seen{loupe->center().x + 12 * 1.5, loupe->center().y + 12 * 1.5};
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, seen), gfx::Color(1, 0, 0), 0.05));
    // Drawn once: the loupe inside the loupe is left out (a white disc would show there).
    f.ui.touchUp(touch);
    f.ui.pump();
    // Lifting the finger removes the loupe.
    EXPECT_FALSE(f.page->hasMagnifier());
}

}  // namespace
