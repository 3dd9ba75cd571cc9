// Every screen a user can reach, on the phone, the small phone and the pad, checked as laid out and
// drawn (LayoutCheck.h): no label or title cut, no text outside its view, cell or scroll view, no
// text over other text, no control a tap on its middle misses, no text or icon too faint to read,
// no text drawn again by an old image of the screen. Frames part-way through what moves are checked
// too, and the screens after the steps that change state behind them. With MOYE_GALLERY_DIR set,
// the phone's screens (and two frames of a page turn) are also saved there as pictures
// (scripts/gallery).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "ScreenTour.h"

namespace {

class LayoutCheck : public ::testing::TestWithParam<const char*> {};

// What the tour checks on every device: a screen it names and does not reach is a failure of its
// own, and so is a count that differs from these.
constexpr size_t kScreens = 56;
constexpr size_t kFrames = 48;

TEST_P(LayoutCheck, EveryScreen) {
    const std::string profile = GetParam();
    const char* gallery = std::getenv("MOYE_GALLERY_DIR");
    const auto start = std::chrono::steady_clock::now();
    ScreenTour tour(profile, gallery && profile == "phone" ? gallery : "");
    ASSERT_TRUE(tour.started());
    tour.shelf();
    tour.shelfReader();
    tour.categories();
    tour.ranks();
    tour.search();
    tour.details();
    tour.settings();

    for (const ScreenTour::Line& line : tour.findings()) {
        std::ostringstream text;
        text << line.screen << " | " << profile << " | " << line.finding.rule << " | " << line.finding.view
             << " | " << line.finding.detail;
        ADD_FAILURE() << text.str();
    }
    EXPECT_EQ(tour.screens().size(), kScreens) << profile << ": screens checked";
    EXPECT_EQ(tour.frames().size(), kFrames) << profile << ": frames checked part-way through a movement";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << profile << ": " << tour.screens().size() << " screens and " << tour.frames().size()
              << " frames checked in " << seconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Profiles,
                         LayoutCheck,
                         ::testing::Values("phone", "phone-se", "pad"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
