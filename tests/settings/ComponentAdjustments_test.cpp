// What the application sets inside the reused components: the toast banner's defaults, the
// success style of the status-bar message, the web page screen's look.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/kit/Toast.h"
#include "platform/kit/WebViewController.h"
#include "platform/ui/Screen.h"
#include "support/ScreensApp.h"

TEST(ToastDefaults, FixedAtFirstUseFromTheWindowsTint) {
    ScreensApp app;
    kit::Toast::reset();
    adjustInterfaceComponents();
    kit::ToastOptions message;
    message.text = "已加入书架";
    kit::Toast::show(message);
    app.ui().wait(0.1);
    ASSERT_EQ(kit::Toast::history().size(), 1u);
    const kit::ToastOptions shown = kit::Toast::history()[0];
    // The window's tint: the platform's default, as nothing sets the window's own.
    EXPECT_EQ(shown.backgroundColor, app.window().tintColor());
    EXPECT_EQ(shown.font->pointSize, 12);
    EXPECT_EQ(shown.textColor, gfx::Color::white());
    EXPECT_EQ(shown.subtitleColor, gfx::Color::white());
    EXPECT_EQ(shown.textShadowOffset, (gfx::Size{0, 0}));
    EXPECT_EQ(shown.animationInDuration, 0.4);
    EXPECT_EQ(shown.timeInterval, 2.0);
    EXPECT_EQ(shown.animationOutDuration, 0.4);
    EXPECT_EQ(shown.springDamping, 0.6);
    EXPECT_EQ(shown.springInitialVelocity, 1.0);
    EXPECT_EQ(shown.gravityMagnitude, 1.0);
    app.ui().wait(3.0);
    kit::Toast::reset();
}

TEST(ToastDefaults, WithoutAWindowTheThemeColourOfThatMomentStays) {
    ScreensApp app;
    kit::Toast::reset();
    adjustInterfaceComponents();
    // No window yet: the theme's "Title" colour at the first toast.
    app.delegate().setWindow(nullptr);
    kit::ToastOptions message;
    message.text = "下载完成";
    kit::Toast::show(message);
    app.ui().pump();
    // A later change of theme does not reach the toast.
    app.changeTheme("ThemeName_CHINARed");
    kit::Toast::show(message);
    app.ui().wait(6.0);
    ASSERT_EQ(kit::Toast::history().size(), 2u);
    EXPECT_EQ(kit::Toast::history()[0].backgroundColor, Common::getColor("4bc8b6"));
    EXPECT_EQ(kit::Toast::history()[1].backgroundColor, Common::getColor("4bc8b6"));
    kit::Toast::reset();
}

TEST(StatusBarSuccessStyle, FollowsTheTheme) {
    ScreensApp app;
    std::optional<kit::StatusBarStyle> style =
        kit::StatusBarMessage::style(kit::StatusBarMessage::kStyleSuccess);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->barColor, Common::getColor("4bc8b6"));
    EXPECT_EQ(style->textColor, gfx::Color::white());
    EXPECT_EQ(style->progressBarColor, Common::getColor("4bc8b6"));
    EXPECT_DOUBLE_EQ(style->progressBarHeight, 1 + 1 / ui::Screen::main().scale());

    app.changeTheme("ThemeName_Yellow");
    style = kit::StatusBarMessage::style(kit::StatusBarMessage::kStyleSuccess);
    EXPECT_EQ(style->barColor, Common::getColor("f9c100"));
    EXPECT_EQ(style->progressBarColor, Common::getColor("f9c100"));

    // A message shown now uses the new colours.
    kit::StatusBarMessage::show("《三体》下载完成", 1.0, kit::StatusBarMessage::kStyleSuccess);
    app.ui().wait(0.5);
    EXPECT_EQ(kit::StatusBarMessage::currentStyle()->barColor, Common::getColor("f9c100"));
    app.ui().wait(2.0);
}

TEST(WebPageScreen, TakesTheApplicationsTitleLookAndCloseButton) {
    ScreensApp app;
    auto page = std::make_shared<kit::WebViewController>("http://127.0.0.1:1/f?kw=x");
    EXPECT_EQ(page->closeButtonTitle, "关闭");
    EXPECT_EQ(page->titleTextAttributes.foregroundColor, gfx::Color::white());
    ASSERT_TRUE(page->titleTextAttributes.font);
    EXPECT_EQ(page->titleTextAttributes.font->pointSize, 18);
    EXPECT_FALSE(page->leavesNavigationBarHidden());

    // Presented in a stack of its own: the close button sits on the right of a phone's bar.
    auto nav = std::make_shared<ui::NavigationController>(page);
    app.tabs().presentViewController(nav, false);
    app.ui().pump();
    ASSERT_NE(page->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->title(), "关闭");
    EXPECT_EQ(nav->navigationBar().effectiveTitleColor(), gfx::Color::white());
    page->dismissViewController(false);
    app.ui().wait(0.5);
}
