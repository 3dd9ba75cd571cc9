// The renderer draws real pixels: backgrounds, pattern colours, alpha, corner clipping, borders,
// labels inside their frames, and trees that are not in a window; backgrounds that subviews paint
// over are left out without changing a pixel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// An 8-point tile, yellow with a black quarter, or with that quarter transparent.
gfx::ImagePtr tile(bool holed) {
    auto context = gfx::Context::bitmap({8, 8}, 2);
    context->setFillColor(gfx::Color(1, 1, 0));
    context->fillRect({0, 0, 8, 8});
    if (holed) {
        context->clearRect({0, 0, 4, 4});
    } else {
        context->setFillColor(gfx::Color(0, 0, 0));
        context->fillRect({0, 0, 4, 4});
    }
    return context->makeImage();
}

std::vector<uint32_t> pixels(const gfx::ImagePtr& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            out.push_back(image->rawPixel(x, y));
        }
    }
    return out;
}

// How many pixels differ (all of them when the sizes do).
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        n += a[i] != b[i];
    }
    return n;
}

// The view drawn over black, as large as its snapshot, which rounds the view's size to whole pixels.
std::vector<uint32_t> overBlack(const View& view, const gfx::ImagePtr& snapshot) {
    const double k = snapshot->scale();
    const gfx::Size size{snapshot->pixelWidth() / k, snapshot->pixelHeight() / k};
    auto context = gfx::Context::bitmap(size, k);
    context->setFillColor(gfx::Color(0, 0, 0));
    context->fillRect({0, 0, size.width, size.height});
    Renderer::renderView(view, *context);
    return pixels(context->makeImage());
}

// A view over a background, as each case sets it up.
struct CoverCase {
    const char* name;
    std::function<void(View& over)> setUp;
};

const std::vector<CoverCase>& coverCases() {
    static const std::vector<CoverCase> cases = {
        {"whole", [](View& v) { v.setBackgroundColor(gfx::Color(1, 0, 0)); }},
        {"part, at fractions of a pixel",
         [](View& v) {
             v.setFrame({10.25, 20.5, 150.3, 100.7});
             v.setBackgroundColor(gfx::Color(0, 1, 0));
         }},
        {"a translucent colour", [](View& v) { v.setBackgroundColor(gfx::Color(0, 0, 1, 0.5)); }},
        {"a translucent view",
         [](View& v) {
             v.setBackgroundColor(gfx::Color(1, 0, 0));
             v.setAlpha(0.6);
         }},
        {"a pattern with holes",
         [](View& v) { v.setBackgroundColor(gfx::Color::withPatternImage(tile(true))); }},
        {"an opaque pattern",
         [](View& v) {
             v.setFrame({5.5, 5.5, 120, 90});
             v.setBackgroundColor(gfx::Color::withPatternImage(tile(false)));
         }},
        {"rounded corners",
         [](View& v) {
             v.setBackgroundColor(gfx::Color(1, 0, 0));
             v.layer().setCornerRadius(20);
         }},
        {"turned",
         [](View& v) {
             v.setFrame({20, 20, 100, 80});
             v.setBackgroundColor(gfx::Color(1, 0, 0));
             v.setTransform(gfx::AffineTransform::rotation(0.1));
         }},
        {"hidden",
         [](View& v) {
             v.setBackgroundColor(gfx::Color(1, 0, 0));
             v.setHidden(true);
         }},
        {"a clear, scrolled view holding an opaque one",
         [](View& v) {
             v.setBounds({0, 15, 200, 160});
             auto inner = std::make_shared<View>(gfx::Rect{30.5, 10, 100, 100});
             inner->setBackgroundColor(gfx::Color(1, 0, 0));
             v.addSubview(inner);
         }},
        {"a clipping view holding a larger opaque one",
         [](View& v) {
             v.setFrame({20, 20, 80, 60});
             v.setClipsToBounds(true);
             auto inner = std::make_shared<View>(gfx::Rect{-10, -10, 200, 200});
             inner->setBackgroundColor(gfx::Color(1, 0, 0));
             v.addSubview(inner);
         }},
    };
    return cases;
}

}  // namespace

TEST(Rendering, BackgroundAlphaPatternCornerClipAndBorder) {
    UiDriver ui;
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 200, 200});
    root->setBackgroundColor(gfx::Color::white());
    auto red = std::make_shared<View>(gfx::Rect{10, 10, 100, 100});
    red->setBackgroundColor(gfx::Color(1, 0, 0));
    red->layer().setCornerRadius(30);
    red->setClipsToBounds(true);
    auto child = std::make_shared<View>(gfx::Rect{0, 0, 100, 100});
    child->setBackgroundColor(gfx::Color(0, 1, 0));
    child->setAlpha(0.5);
    red->addSubview(child);
    root->addSubview(red);
    auto bordered = std::make_shared<View>(gfx::Rect{120, 10, 60, 60});
    bordered->layer().setBorderWidth(4);
    bordered->layer().setBorderColor(gfx::Color(0, 0, 1));
    root->addSubview(bordered);
    // A pattern colour tiles its image from the view's corner.
    auto tile = gfx::Context::bitmap({8, 8}, 1);
    tile->setFillColor(gfx::Color(1, 1, 0));
    tile->fillRect({0, 0, 8, 8});
    tile->setFillColor(gfx::Color(0, 0, 0));
    tile->fillRect({0, 0, 4, 4});
    auto patterned = std::make_shared<View>(gfx::Rect{120, 120, 20, 20});
    patterned->setBackgroundColor(gfx::Color::withPatternImage(tile->makeImage()));
    root->addSubview(patterned);

    auto image = ui.render(*root, 2);
    ASSERT_EQ(image->pixelWidth(), 400);
    // Half-transparent green over red.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {60, 60}), gfx::Color(0.5, 0.5, 0), 0.03));
    // The rounded corner is clipped away: white shows.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {12, 12}), gfx::Color::white()));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {121, 40}), gfx::Color(0, 0, 1)));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {150, 40}), gfx::Color::white()));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {122, 122}), gfx::Color(0, 0, 0)));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {126, 122}), gfx::Color(1, 1, 0)));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {130, 122}), gfx::Color(0, 0, 0)));
}

TEST(Rendering, LabelTextStaysInsideItsFrameAndFollowsAlignment) {
    UiDriver ui;
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 300, 120});
    root->setBackgroundColor(gfx::Color::white());
    auto label = std::make_shared<Label>(gfx::Rect{20, 30, 200, 40});
    label->setText("书架里的小说");
    label->setFont(gfx::Font::systemFont(18));
    label->setTextColor(gfx::Color::black());
    root->addSubview(label);

    auto image = ui.render(*root);
    EXPECT_GT(UiDriver::inkPixels(image, label->frame(), gfx::Color::white()), 100);
    // Nothing is drawn outside the label's frame.
    int all = UiDriver::inkPixels(image, root->bounds(), gfx::Color::white());
    EXPECT_EQ(all, UiDriver::inkPixels(image, label->frame(), gfx::Color::white()));
    // Left-aligned: the right part of the wide label stays empty.
    EXPECT_EQ(UiDriver::inkPixels(image, {140, 30, 80, 40}, gfx::Color::white()), 0);

    label->setTextAlignment(TextAlignment::Right);
    image = ui.render(*root);
    EXPECT_EQ(UiDriver::inkPixels(image, {20, 30, 80, 40}, gfx::Color::white()), 0);
    EXPECT_GT(UiDriver::inkPixels(image, {140, 30, 80, 40}, gfx::Color::white()), 50);

    // A long text on one line is cut to the width; a measured size fits it on several lines.
    label->setText("这是一段很长很长的文字，一行放不下，需要截断显示在标签里面");
    label->setTextAlignment(TextAlignment::Left);
    image = ui.render(*root);
    EXPECT_EQ(UiDriver::inkPixels(image, {221, 0, 79, 120}, gfx::Color::white()), 0);
    label->setNumberOfLines(0);
    gfx::Size s = label->sizeThatFits({200, 0});
    EXPECT_LE(s.width, 200);
    EXPECT_GT(s.height, 2 * 18);

    // Lines that do not fit the label's height are not drawn, whatever the line limit.
    for (int lines : {0, 5}) {
        SCOPED_TRACE(lines);
        label->setNumberOfLines(lines);
        for (double height : {40.0, 60.0}) {
            label->setFrame({20, 10, 200, height});
            image = ui.render(*root);
            EXPECT_GT(UiDriver::inkPixels(image, label->frame(), gfx::Color::white()), 100);
            EXPECT_EQ(UiDriver::inkPixels(image, {0, 10 + height, 300, 110 - height}, gfx::Color::white()),
                      0);
            EXPECT_LE(label->textRectForBounds(label->bounds()).height(), height);
        }
    }
}

// A label made anew for the text, style and size another label showed takes that label's layout;
// one that differs from it in any of them (even only by a bold name of the same face) is laid out
// for itself.
TEST(Rendering, ALabelDrawsItsOwnTextStyleAndSizeAfterAnotherLabel) {
    UiDriver ui;
    const std::string text = "第一章 墨页里的小说，一行放不下的长标题";
    auto make = [&] {
        auto label = std::make_shared<Label>(gfx::Rect{0, 0, 150, 90});
        label->setText(text);
        label->setFont(gfx::Font::systemFont(15));
        label->setNumberOfLines(0);
        return label;
    };
    gfx::Font boldName = gfx::Font::systemFont(15);
    boldName.name = ".system-bold";
    const struct {
        const char* name;
        std::function<void(Label&)> change;
    } variants[] = {
        {"the same", [](Label&) {}},
        {"a bold name", [&](Label& l) { l.setFont(boldName); }},
        {"a larger size", [](Label& l) { l.setFont(gfx::Font::systemFont(17)); }},
        {"two lines at most", [](Label& l) { l.setNumberOfLines(2); }},
        {"centred", [](Label& l) { l.setTextAlignment(TextAlignment::Center); }},
        {"narrower",
         [](Label& l) {
             l.setFrame({0, 0, 110, 90});
         }},
        {"another text", [](Label& l) { l.setText("第二章"); }},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        const auto before = make();
        ASSERT_EQ(before->drawnTexts().size(), 1u);
        const auto label = make();
        variant.change(*label);
        const std::vector<DrawnText> drawn = label->drawnTexts();
        ASSERT_EQ(drawn.size(), 1u);
        const gfx::Size size = label->bounds().size;
        const auto own = TextLayout::fitting(label->text(), label->style(), size);
        const double top = std::max(0.0, (size.height - own->size().height) / 2);
        EXPECT_EQ(drawn[0].inkRect, own->inkRect().offsetBy(0, top));
    }
}

TEST(Rendering, DetachedTreesRenderAtTheScreenScaleWithButtonsAndImages) {
    UiDriver ui;
    auto page = std::make_shared<View>(gfx::Rect{0, 0, 100, 60});
    page->setBackgroundColor(gfx::Color(0.2, 0.2, 0.2));
    auto button = Button::withType(ButtonType::Custom, {10, 10, 80, 40});
    button->setBackgroundImage(gfx::Image::withColor(gfx::Color(0, 0.5, 1)));
    button->setTitle("阅读");
    page->addSubview(button);
    auto image = Renderer::renderToImage(*page);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->pixelWidth(), 200);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {12, 12}), gfx::Color(0, 0.5, 1)));
    // The white title is drawn over the button's background.
    EXPECT_GT(UiDriver::inkPixels(image, button->frame(), gfx::Color(0, 0.5, 1), 0.2), 30);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {5, 5}), gfx::Color(0.2, 0.2, 0.2)));
}

TEST(Rendering, TheScreenShowsTheStatusBarInItsStyleUnlessHidden) {
    UiDriver ui;
    auto vc = std::make_shared<ViewController>();
    ui.show(vc);
    vc->view()->setBackgroundColor(gfx::Color::black());
    gfx::Rect strip{0, 0, 375, 20};
    auto& app = Application::shared();
    app.setStatusBarStyle(StatusBarStyle::LightContent);
    EXPECT_GT(UiDriver::inkPixels(ui.screenshot(), strip, gfx::Color::black()), 100);
    app.setStatusBarHidden(true);
    EXPECT_EQ(UiDriver::inkPixels(ui.screenshot(), strip, gfx::Color::black()), 0);
    app.setStatusBarHidden(false);
    app.setStatusBarStyle(StatusBarStyle::Default);
    // Dark text on black leaves almost nothing visible.
    EXPECT_LT(UiDriver::inkPixels(ui.screenshot(), strip, gfx::Color::black(), 0.3), 40);
}

// A background is filled only where no subview paints opaquely over it afterwards; the picture is
// the one a whole fill gives, compared with the background drawn by a view of its own beneath.
TEST(Rendering, BackgroundsUnderSubviewsLookAsWhenFilledWhole) {
    UiDriver ui;
    const gfx::Color parchment = gfx::Color::withPatternImage(tile(false));
    for (const CoverCase& c : coverCases()) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool ownView, double scale) {
            auto root = std::make_shared<View>(gfx::Rect{0, 0, 200, 160});
            if (ownView) {
                auto beneath = std::make_shared<View>(root->bounds());
                beneath->setBackgroundColor(parchment);
                root->addSubview(beneath);
            } else {
                root->setBackgroundColor(parchment);
            }
            auto over = std::make_shared<View>(root->bounds());
            root->addSubview(over);
            c.setUp(*over);
            return pixels(ui.render(*root, scale));
        };
        for (double scale : {2.0, 3.0}) {
            EXPECT_EQ(differing(draw(false, scale), draw(true, scale)), 0u) << "at " << scale << "x";
        }
    }
}

// The screen's frames, drawn into the last frame's pixels: the black a frame starts with and the
// background under a page being revealed are left out only where opaque pixels cover them.
TEST(Rendering, ScreenFramesDuringARevealLookAsWhenFilledWhole) {
    struct Turn {
        gfx::Rect page;
        TransitionSubtype from;
    };
    const Turn turns[] = {
        {{0, 64, 375, 500}, TransitionSubtype::FromRight},
        {{0, 64, 375, 500}, TransitionSubtype::FromBottom},
        {{0.25, 64.5, 300, 400.3}, TransitionSubtype::FromLeft},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.page.x());
        auto frames = [&](bool ownView) {
            UiDriver ui;
            auto vc = std::make_shared<ViewController>();
            ui.show(vc);
            View& root = *vc->view();
            const gfx::Color parchment = gfx::Color::withPatternImage(tile(false));
            if (ownView) {
                auto beneath = std::make_shared<View>(root.bounds());
                beneath->setBackgroundColor(parchment);
                root.addSubview(beneath);
            } else {
                root.setBackgroundColor(parchment);
            }
            auto page = std::make_shared<View>(turn.page);
            page->setBackgroundColor(gfx::Color(0, 0, 1));
            root.addSubview(page);
            std::vector<std::vector<uint32_t>> shown;
            shown.push_back(pixels(ui.screenshot(2)));
            page->setBackgroundColor(gfx::Color(0, 1, 0));
            auto reveal = Transition::make(TransitionType::Reveal, turn.from);
            reveal->duration = 0.3;
            page->layer().addAnimation(reveal);
            for (int frame = 0; frame < 3; ++frame) {
                ui.advance(0.07);
                shown.push_back(pixels(ui.screenshot(2)));
            }
            return shown;
        };
        const auto filled = frames(false), beneath = frames(true);
        ASSERT_EQ(filled.size(), beneath.size());
        for (size_t i = 0; i < filled.size(); ++i) {
            EXPECT_EQ(differing(filled[i], beneath[i]), 0u) << "frame " << i;
        }
    }
}

// A frame drawn into the last frame's pixels is the one a fresh surface shows: the black a frame
// starts with is left out only under opaque pixels.
TEST(Rendering, AFrameOverTheLastOneLooksAsOnAFreshSurface) {
    const std::function<void(View&)> covers[] = {
        [](View& v) { v.setBackgroundColor(gfx::Color(0, 0, 1)); },
        [](View& v) {
            v.setBackgroundColor(gfx::Color(0, 0, 1));
            v.setFrame({10.5, 30.25, 300, 500});
        },
        [](View& v) { v.setBackgroundColor(gfx::Color(0, 0, 1, 0.5)); },
        [](View& v) {
            v.setBackgroundColor(gfx::Color(0, 0, 1));
            v.setAlpha(0.5);
        },
    };
    for (const auto& setUp : covers) {
        UiDriver ui;
        auto vc = std::make_shared<ViewController>();
        ui.show(vc);
        ui.window().setBackgroundColor(gfx::Color::clear());
        vc->view()->setBackgroundColor(gfx::Color::clear());
        auto cover = std::make_shared<View>(ui.window().bounds());
        cover->setBackgroundColor(gfx::Color(1, 0, 0));
        ui.window().addSubview(cover);
        ui.screenshot(2);
        setUp(*cover);
        const gfx::ImagePtr over = ui.screenshot(2);
        // Held, that frame's surface is not drawn into again: the next frame gets a fresh one.
        const gfx::ImagePtr fresh = ui.screenshot(2);
        ASSERT_NE(over, fresh);
        EXPECT_EQ(differing(pixels(over), pixels(fresh)), 0u);
    }
}

// A view's snapshot is the view alone, as it stands before the change: a push started from it moves
// the view's old content and nothing that lay over the view (a sibling above it, the status bar),
// where one started from the last frame carries both away with it.
TEST(Rendering, APushFromAViewsSnapshotMovesTheViewAlone) {
    for (bool fromSnapshot : {true, false}) {
        SCOPED_TRACE(fromSnapshot ? "from the snapshot" : "from the last frame");
        UiDriver ui;
        auto vc = std::make_shared<ViewController>();
        ui.show(vc);
        View& root = *vc->view();
        auto page = std::make_shared<View>(root.bounds());
        page->setBackgroundColor(gfx::Color(0, 0, 1));
        root.addSubview(page);
        auto over = std::make_shared<View>(gfx::Rect{200, 400, 175, 100});
        over->setBackgroundColor(gfx::Color(1, 0, 0));
        root.addSubview(over);
        Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
        ASSERT_TRUE(ui.screenshot());

        gfx::ImagePtr before = fromSnapshot ? Renderer::snapshot(*page) : nullptr;
        page->setBackgroundColor(gfx::Color(0, 1, 0));
        auto push = Transition::make(TransitionType::Push, TransitionSubtype::FromRight);
        push->duration = 0.4;
        push->timingFunction = MediaTimingFunction::named(MediaTimingFunction::Name::Linear);
        push->m_fromImage = before;
        page->layer().addAnimation(push);
        ui.advance(0.1);
        const gfx::ImagePtr shot = ui.screenshot();
        // A quarter of the way: the old page on the left, the new one coming in at the right, the
        // view above still in its place, the status bar once at the top.
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {60, 300}), gfx::Color(0, 0, 1)));
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {340, 300}), gfx::Color(0, 1, 0)));
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(shot, {300, 450}), gfx::Color(1, 0, 0)));
        // Where the old page's copies of that view and of the status bar's battery would be, moved
        // left by a quarter of the width.
        const bool carried = UiDriver::near(UiDriver::pixelAt(shot, {150, 450}), gfx::Color(1, 0, 0)) ||
                             UiDriver::inkPixels(shot, {245, 4, 32, 12}, gfx::Color(0, 0, 1), 0.3) > 0;
        EXPECT_EQ(carried, !fromSnapshot);
        Application::shared().setStatusBarStyle(StatusBarStyle::Default);
    }
}

// A turn's first frame, where none of the new content shows yet, is the last frame pixel for pixel,
// whatever the kind of transition, and the page's subviews are placed in it as in any frame; where a
// move brings in content that sticks out of the page, that content shows from the first frame.
TEST(Rendering, ATurnsFirstFrameShowsTheOldPageExactlyAndWhatTheMoveBringsIn) {
    using enum TransitionType;
    const gfx::Color yellow(1, 1, 0);
    const struct {
        TransitionType type;
        TransitionSubtype from;
    } kinds[] = {{Reveal, TransitionSubtype::FromRight}, {Reveal, TransitionSubtype::FromBottom},
                 {MoveIn, TransitionSubtype::FromRight}, {Push, TransitionSubtype::FromRight},
                 {Fade, TransitionSubtype::None},        {FlipFromLeft, TransitionSubtype::None}};
    for (bool sticksOut : {false, true}) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind.type)) + (sticksOut ? ", sticking out" : ""));
            UiDriver ui;
            auto vc = std::make_shared<ViewController>();
            ui.show(vc);
            auto page = std::make_shared<View>(gfx::Rect{20, 100, 335, 400});
            page->setBackgroundColor(gfx::Color(0, 0, 1));
            auto label = std::make_shared<Label>(gfx::Rect{10, 10, 300, 40});
            label->setText("第一章 墨页");
            page->addSubview(label);
            if (sticksOut) {
                auto out = std::make_shared<View>(gfx::Rect{-20, 200, 20, 50});
                out->setBackgroundColor(yellow);
                page->addSubview(out);
            }
            vc->view()->addSubview(page);
            const auto last = pixels(ui.screenshot(2));

            gfx::ImagePtr before = Renderer::snapshot(*page);
            label->setText("第二章");
            page->setBackgroundColor(gfx::Color(0, 1, 0));
            auto turn = Transition::make(kind.type, kind.from);
            turn->duration = 0.5;
            turn->m_fromImage = before;
            page->layer().addAnimation(turn);
            const gfx::ImagePtr first = ui.screenshot(2);
            EXPECT_NE(Renderer::lastDrawnImage(label->layer()), nullptr);
            if (!sticksOut) {
                EXPECT_EQ(differing(pixels(first), last), 0u);
            } else if (kind.type == MoveIn || kind.type == Push) {
                // Coming in from the right, the part left of the page leads at the page's right edge.
                EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(first, {345, 320}), yellow));
            }
        }
    }
}

// A view's snapshot is the view drawn alone over black, pixel for pixel, though black is painted
// only where the view leaves pixels uncovered: for each kind of cover, and for a page under a
// reveal's old image.
TEST(Rendering, AViewsSnapshotIsTheViewOverBlack) {
    UiDriver ui;
    std::vector<CoverCase> cases = coverCases();
    cases.push_back({"under a reveal's old image", [](View& v) {
                         v.setBackgroundColor(gfx::Color(1, 0, 0));
                         auto reveal = Transition::make(TransitionType::Reveal, TransitionSubtype::FromRight);
                         reveal->m_fromImage = Renderer::snapshot(v);
                         v.setBackgroundColor(gfx::Color(0, 0, 1));
                         v.layer().addAnimation(reveal);
                     }});
    for (double scale : {2.0, 3.0}) {
        ui.screenshot(scale);
        for (const CoverCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            auto view = std::make_shared<View>(gfx::Rect{0, 0, 200, 160});
            c.setUp(*view);
            ui.advance(0.1);
            const gfx::ImagePtr snapshot = Renderer::snapshot(*view);
            ASSERT_EQ(snapshot->scale(), scale);
            EXPECT_EQ(differing(pixels(snapshot), overBlack(*view, snapshot)), 0u);
        }
    }
}

// A view whose transition has not moved yet shows its old image alone: its snapshot is that image
// pixel for pixel, and stays so while a later turn holds it and other snapshots are taken. Once the
// transition has moved, the snapshot shows the new content it brings in.
TEST(Rendering, ASnapshotBeforeATransitionMovesIsItsOldImage) {
    using enum TransitionType;
    const struct {
        TransitionType type;
        TransitionSubtype from;
    } kinds[] = {{Reveal, TransitionSubtype::FromRight}, {Reveal, TransitionSubtype::FromBottom},
                 {MoveIn, TransitionSubtype::FromLeft},  {Push, TransitionSubtype::FromRight},
                 {Fade, TransitionSubtype::None},        {FlipFromRight, TransitionSubtype::None}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        UiDriver ui;
        ui.screenshot(2);
        auto page = std::make_shared<View>(gfx::Rect{0, 0, 200, 160});
        page->setBackgroundColor(gfx::Color(1, 0, 0));
        auto label = std::make_shared<Label>(gfx::Rect{10, 10, 180, 40});
        label->setText("第一章 墨页");
        page->addSubview(label);
        auto turn = [&](const gfx::Color& background, gfx::ImagePtr from) {
            label->setText(label->text() + "页");
            page->setBackgroundColor(background);
            auto transition = Transition::make(kind.type, kind.from);
            transition->duration = 0.5;
            transition->m_fromImage = std::move(from);
            page->layer().addAnimation(transition);
        };
        turn(gfx::Color(0, 0, 1), Renderer::snapshot(*page));
        const gfx::ImagePtr unmoved = Renderer::snapshot(*page);
        const std::vector<uint32_t> unmovedPixels = pixels(unmoved);
        EXPECT_EQ(differing(unmovedPixels, overBlack(*page, unmoved)), 0u);

        // The next turn holds that image while the page moves on and more snapshots are taken.
        turn(gfx::Color(0, 1, 0), unmoved);
        ui.advance(0.1);
        const gfx::ImagePtr moved = Renderer::snapshot(*page);
        EXPECT_EQ(differing(pixels(moved), overBlack(*page, moved)), 0u);
        EXPECT_NE(differing(pixels(moved), unmovedPixels), 0u);
        auto other = std::make_shared<View>(gfx::Rect{0, 0, 200, 160});
        other->setBackgroundColor(gfx::Color(1, 1, 0));
        for (int i = 0; i < 3; ++i) {
            Renderer::snapshot(*other);
        }
        EXPECT_EQ(differing(pixels(unmoved), unmovedPixels), 0u);
    }
}

// A view the last frame shows as it stands is taken from that frame, and is still pixel for pixel
// the view drawn alone over black: what lay over it (the status bar, a translucent bar, a panel with
// its shadow) drawn away, glyphs cut by their edges whole again.
TEST(Rendering, ASnapshotTakenFromTheLastFrameIsTheViewDrawnAlone) {
    for (double scale : {1.0, 2.0}) {
        for (bool bars : {false, true}) {
            SCOPED_TRACE(std::string(bars ? "under bars" : "under the status bar") + " at " +
                         std::to_string(scale));
            UiDriver ui;
            auto vc = std::make_shared<ViewController>();
            ui.show(vc);
            View& root = *vc->view();
            const double w = root.bounds().width(), h = root.bounds().height();
            auto page = std::make_shared<View>(root.bounds());
            page->setBackgroundColor(gfx::Color::withPatternImage(tile(false)));
            root.addSubview(page);
            // Lines across the status bar's lower edge, the bar's and the panel's.
            for (double y : {8.0, 52.0, h - 112}) {
                auto line = std::make_shared<Label>(gfx::Rect{12, y, w - 24, 30});
                line->setFont(gfx::Font::systemFont(24));
                line->setText("第一章 墨页 gjpq");
                page->addSubview(line);
            }
            if (bars) {
                auto bar = std::make_shared<View>(gfx::Rect{0, 0, w, 64});
                bar->setBackgroundColor(gfx::Color(0.1, 0.1, 0.1, 0.8));
                root.addSubview(bar);
                auto panel = std::make_shared<View>(gfx::Rect{0, h - 100, w, 100});
                panel->setBackgroundColor(gfx::Color(1, 1, 1));
                panel->layer().setShadowOpacity(0.6);
                panel->layer().setShadowRadius(6);
                root.addSubview(panel);
            }
            const gfx::ImagePtr frame = ui.screenshot(scale);
            ASSERT_TRUE(frame);
            const gfx::ImagePtr fromFrame = Renderer::snapshot(*page);
            ASSERT_EQ(fromFrame->scale(), scale);
            EXPECT_EQ(differing(pixels(fromFrame), overBlack(*page, fromFrame)), 0u);

            // It is the frame's copy: a mark put into the frame where nothing lay over the page
            // shows in the next snapshot, and once the page changes it is drawn again.
            const double px = std::floor(w / 2 * scale), py = std::floor(h / 2 * scale);
            cairo_t* cr = cairo_create(frame->surface());
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_rectangle(cr, px, py, 1, 1);
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_mark_dirty(frame->surface());
            const gfx::Point mark{(px + 0.5) / scale, (py + 0.5) / scale};
            EXPECT_TRUE(
                UiDriver::near(UiDriver::pixelAt(Renderer::snapshot(*page), mark), gfx::Color(1, 0, 0)));
            page->setNeedsDisplay();
            const gfx::ImagePtr drawn = Renderer::snapshot(*page);
            EXPECT_EQ(differing(pixels(drawn), overBlack(*page, drawn)), 0u);
        }
    }
}
