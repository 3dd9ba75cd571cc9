// The renderer draws real pixels: backgrounds, pattern colours, alpha, corner clipping, borders,
// labels inside their frames, and trees that are not in a window.
#include <gtest/gtest.h>

#include "platform/gfx/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/UiDriver.h"

using namespace ui;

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
