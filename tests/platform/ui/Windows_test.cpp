// The application's windows as a whole: hidden ones included, back to front.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Window.h"
#include "support/FoundationVirtualClock.h"

TEST(ApplicationWindows, HiddenOnesIncludedByLevelThenOrderShown) {
    testsupport::ScopedVirtualClock clock;
    auto never = std::make_shared<ui::Window>(gfx::Rect{0, 0, 100, 100});
    auto alert = std::make_shared<ui::Window>(gfx::Rect{0, 0, 100, 40});
    alert->setWindowLevel(ui::WindowLevelAlert);
    alert->setHidden(false);
    auto main = std::make_shared<ui::Window>();
    main->makeKeyAndVisible();
    auto later = std::make_shared<ui::Window>();
    later->setHidden(false);
    later->setHidden(true);

    // Every window is listed, hidden ones included: those at the normal level in the order created
    // or shown, then the alert level last. windows() keeps only the visible ones.
    EXPECT_EQ(ui::Window::applicationWindows(),
              (std::vector<ui::Window*>{never.get(), main.get(), later.get(), alert.get()}));
    EXPECT_EQ(ui::Window::windows(), (std::vector<ui::Window*>{main.get(), alert.get()}));
    EXPECT_EQ(ui::Window::keyWindow(), main.get());
    // Hiding main leaves no visible window behind.
    main->setHidden(true);
}
