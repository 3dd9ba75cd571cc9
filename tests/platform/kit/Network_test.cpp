// The components that talk HTTP: the image loader and the web page screen, against a loopback
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Context.h"
#include "platform/kit/ImageLoader.h"
#include "platform/kit/WebViewController.h"
#include "platform/net/LoopbackServer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "support/UiDriver.h"

using namespace kit;

namespace {

std::string pngOf(const gfx::Color& color) {
    auto ctx = gfx::Context::bitmap({4, 6}, 1);
    ctx->setFillColor(color);
    ctx->fillRect({0, 0, 4, 6});
    return *ctx->makeImage()->pngData();
}

// Runs the loop until `done`, for at most a minute of real time (the virtual clock may race
// ahead while the answer is on its way).
bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ns::RunLoop::main().runUntil(done, 0.05);
    }
    return true;
}

}  // namespace

TEST(ImageLoader, LoadsOnceCachesAndGivesEachViewItsOwnLatestImage) {
    UiDriver ui;
    std::string red = pngOf(gfx::Color(1, 0, 0)), blue = pngOf(gfx::Color(0, 0, 1));
    test::LoopbackServer server([&](const test::LoopbackServer::Request& r) {
        test::LoopbackServer::Response response;
        if (r.target == "/red.png") {
            response.body = red;
        } else if (r.target == "/blue.png") {
            response.body = blue, response.delaySeconds = 0.2;
        } else if (r.target == "/text") {
            response.body = "not an image";
        } else {
            response.status = 404;
        }
        return response;
    });
    std::string base = "http://" + server.target();
    auto& loader = ImageLoader::shared();
    loader.clearMemory();

    int answers = 0;
    gfx::ImagePtr got;
    loader.loadImage(base + "/red.png",
                     [&](gfx::ImagePtr image, std::optional<net::Error> error, bool cached) {
                         ++answers;
                         got = image;
                         EXPECT_FALSE(error);
                         EXPECT_FALSE(cached);
                     });
    loader.loadImage(base + "/red.png", [&](gfx::ImagePtr, std::optional<net::Error>, bool) { ++answers; });
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixelWidth(), 4);
    EXPECT_EQ(server.requestCount(), 1u);

    // From the cache: at once, no request.
    bool cachedAnswer = false;
    loader.loadImage(base + "/red.png", [&](gfx::ImagePtr image, std::optional<net::Error>, bool cached) {
        cachedAnswer = cached && image == got;
    });
    EXPECT_TRUE(cachedAnswer);
    EXPECT_EQ(server.requestCount(), 1u);

    // A view asked for a slow image, then for another: the late answer does not overwrite.
    auto view = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 40, 60});
    auto placeholder = gfx::Image::withColor(gfx::Color::gray(0.5));
    loader.setImage(*view, base + "/blue.png", placeholder);
    EXPECT_EQ(view->image(), placeholder);
    loader.setImage(*view, base + "/red.png", placeholder);
    EXPECT_EQ(view->image(), got);
    ASSERT_TRUE(waitFor([&] { return loader.cachedImage(base + "/blue.png") != nullptr; }));
    EXPECT_EQ(view->image(), got);

    // The two loads run side by side and may finish in either order.
    std::map<std::string, int> errors;
    for (const char* path : {"/missing", "/text"}) {
        loader.loadImage(base + path, [&, path](gfx::ImagePtr image, std::optional<net::Error> error, bool) {
            EXPECT_FALSE(image);
            errors[path] = error ? error->codeValue() : 0;
        });
    }
    ASSERT_TRUE(waitFor([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors, (std::map<std::string, int>{{"/missing", -1011}, {"/text", -1016}}));
}

TEST(WebViewController, ShowsThePagesTitleAndTextAndLeavesTheBarAsItsFlagSays) {
    UiDriver ui;
    test::LoopbackServer server([](const test::LoopbackServer::Request&) {
        test::LoopbackServer::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body =
            "<html><head><title>书友吧 &amp; 论坛</title><style>p{color:red}</style></head>"
            "<body><script>var x = '<p>no</p>';</script><h1>置顶</h1><p>第一段&nbsp;文字</p>"
            "<div>第二段<br>第三行 &#x4E2D;</div></body></html>";
        return response;
    });
    auto root = std::make_shared<ui::ViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root);
    nav->setNavigationBarHidden(true);
    ui.show(nav);

    for (bool leavesBarHidden : {false, true}) {
        auto page = std::make_shared<WebViewController>("http://" + server.target() + "/forum");
        page->setTitle("书名吧");
        page->setLeavesNavigationBarHidden(leavesBarHidden);
        bool loaded = false;
        page->onLoad = [&](WebViewController&) { loaded = true; };
        nav->pushViewController(page, false);
        EXPECT_FALSE(nav->isNavigationBarHidden());
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        EXPECT_FALSE(page->loadError());
        EXPECT_EQ(page->pageTitle(), "书友吧 & 论坛");
        EXPECT_EQ(page->pageText(), "置顶\n第一段 文字\n第二段\n第三行 中");
        EXPECT_EQ(page->title(), "书名吧");
        EXPECT_TRUE(ui.findText("书友吧 & 论坛").has_value());
        EXPECT_FALSE(page->isPresentedModally());
        // Pushed: leaving restores the bar as it was found (hidden for the first push, shown after).
        bool barBefore = leavesBarHidden ? false : true;
        nav->popViewController(false);
        EXPECT_EQ(nav->isNavigationBarHidden(), barBefore);
        nav->setNavigationBarHidden(false);
    }

    // Presented in a stack of its own: a close button, and the flag alone decides the bar.
    auto page = std::make_shared<WebViewController>("http://" + server.target() + "/forum");
    page->setLeavesNavigationBarHidden(true);
    auto modal = std::make_shared<ui::NavigationController>(page);
    root->presentViewController(modal, false);
    EXPECT_TRUE(page->isPresentedModally());
    ASSERT_TRUE(page->navigationItem().rightBarButtonItem());
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->title(), page->closeButtonTitle);
    EXPECT_TRUE(ui.tapText(page->closeButtonTitle));
    ui.wait(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(modal->isNavigationBarHidden());
}

// Numeric character references read as a browser reads them, and only UTF-8 comes out.
TEST(WebViewController, DecodesNumericReferencesAsBrowsersDo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a&#x4E2D;b", "a中b"},
        {"a&#20013b", "a中b"},
        {"a&#X1F600;b", "a😀b"},
        {"a&#x10FFFF;b", "a\U0010FFFFb"},
        // Nothing that is no character: a surrogate (alone or paired), zero, past the last code point.
        {"a&#xD800;b", "a\uFFFDb"},
        {"a&#xD83D;&#xDE00;b", "a\uFFFD\uFFFDb"},
        {"a&#0;b", "a\uFFFDb"},
        {"a&#x110000;b", "a\uFFFDb"},
        {"a&#99999999999999999999;b", "a\uFFFDb"},
        // 0x80 to 0x9F as Windows pages mean them; its five undefined ones keep their own number.
        {"a&#150;b", "a–b"},
        {"a&#147;&#148;b", "a“”b"},
        {"a&#x80;&#x82;&#x9F;b", "a€‚Ÿb"},
        {"a&#x81;&#x8D;&#x8F;&#x90;&#x9D;b", "a\u0081\u008D\u008F\u0090\u009Db"},
        // The reference ends at the first character that is no digit; what follows stays.
        {"a&#65abc;b", "aAabc;b"},
        {"a&#x0x41;b", "a\uFFFDx41;b"},
        {"a&#x41g;b", "aAg;b"},
        // No digits: the text stays as it is.
        {"a&#+65;b", "a&#+65;b"},
        {"a&# 65;b", "a&# 65;b"},
        {"a&#;b", "a&#;b"},
        {"a&#x;b", "a&#x;b"},
        {"a&#xG;b&#", "a&#xG;b&#"},
        {"a&amp;#65;b", "a&#65;b"},
    };
    for (const auto& [html, text] : cases) {
        SCOPED_TRACE(html);
        const std::string decoded = WebViewController::textOfHtml(html);
        EXPECT_EQ(decoded, text);
        EXPECT_TRUE(ns::isValidUtf8(decoded));
    }
}
