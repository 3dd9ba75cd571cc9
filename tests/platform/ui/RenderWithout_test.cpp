// Drawing a view tree with one of its views left out: a view that shows its own superview.
#include <gtest/gtest.h>

#include "platform/gfx/Context.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// Shows its superview's top-left 40 × 40 points, shrunk to half, without itself.
class Mirror : public View {
public:
    using View::View;
    void draw(gfx::Context& context, const gfx::Rect&) override {
        ++draws;
        if (superview() == nullptr) {
            return;
        }
        context.saveState();
        context.scaleBy(0.5, 0.5);
        Renderer::renderViewWithout(*superview(), *this, context);
        context.restoreState();
    }
    int draws = 0;
};

TEST(RenderWithoutTest, AViewShowingItsSuperviewIsNotDrawnInsideItself) {
    UiDriver ui;
    const auto filled = [](std::shared_ptr<View> view, const gfx::Color& color) {
        view->setBackgroundColor(color);
        return view;
    };
    auto root = filled(std::make_shared<View>(gfx::Rect{0, 0, 100, 100}), gfx::Color::white());
    root->addSubview(filled(std::make_shared<View>(gfx::Rect{0, 0, 20, 20}), gfx::Color(1, 0, 0)));
    auto mirror = std::make_shared<Mirror>(gfx::Rect{50, 0, 40, 40});
    mirror->setBackgroundColor(gfx::Color(0, 0, 1));
    root->addSubview(mirror);

    const gfx::ImagePtr image = Renderer::renderToImage(*root, 1);
    EXPECT_EQ(mirror->draws, 1);
    // The red square shows at half size in the mirror; where the mirror itself would show inside
    // (x 25 to 45 of the mirror) the root's white shows, not the mirror's blue.
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {55, 5}), gfx::Color(1, 0, 0)));
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {80, 5}), gfx::Color::white()));
    // Left out only while the mirror draws: the next drawing shows the mirror again, once.
    Renderer::renderToImage(*root, 1);
    EXPECT_EQ(mirror->draws, 2);
}

}  // namespace
