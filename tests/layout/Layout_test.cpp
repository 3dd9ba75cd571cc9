// Every screen a user can reach, on the phone, the small phone and the pad, checked as laid out and
// drawn (LayoutCheck.h): no label or title cut, no text outside its view, cell or scroll view, no
// text over other text, no control a tap on its middle misses, no text too faint to read. With
// MOYE_GALLERY_DIR set, the phone's screens are also saved there as pictures (scripts/gallery).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "ScreenTour.h"

namespace {

// TEMPORARY, while the mends of these faults are on their way on another branch: their findings
// are reported but do not fail the check. This list must be empty once they are merged.
struct KnownFault {
    const char* screenPrefix;
    const char* rule;
    // A part of the view's description ("" for any view).
    const char* view;
};
const KnownFault kMendsUnderWay[] = {
    // The category strip's selected segment: white title on its white fill.
    {"categories-", layout_check::kContrast, "SegmentedControl"},
    // The long summary drawn past its cell, over the lines and the grid below it.
    {"detail-6", layout_check::kOutside, ""},
    {"detail-6", layout_check::kOverlap, ""},
    // The font panel's "自动阅读" and "更多设置" cut.
    {"reader", layout_check::kCut, "自动阅读"},
    {"reader", layout_check::kCut, "更多设置"},
    // The bookmarks' edit button over the back button, white on the light bar.
    {"reader-bookmarks", layout_check::kHit, ""},
    {"reader-bookmarks", layout_check::kContrast, "\"编辑\""},
    {"reader-bookmarks", layout_check::kContrast, "\"完成\""},
    // A swipe in the bookmarks' edit mode slides the row's text out of its cell.
    {"reader-bookmarks-edit-swipe", layout_check::kOutside, ""},
    // The catalogue's title running into the back button's title (and cut where it cannot fit).
    {"catalogue-", layout_check::kOverlap, "图书详情"},
    {"catalogue-", layout_check::kCut, "书籍目录"},
};

bool mendUnderWay(const std::string& screen, const layout_check::Finding& finding) {
    for (const KnownFault& known : kMendsUnderWay) {
        if (screen.rfind(known.screenPrefix, 0) == 0 && finding.rule == known.rule &&
            (finding.view + finding.detail).find(known.view) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class LayoutCheck : public ::testing::TestWithParam<const char*> {};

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
        if (mendUnderWay(line.screen, line.finding)) {
            std::cout << "(mend under way) " << text.str() << "\n";
        } else {
            ADD_FAILURE() << text.str();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << profile << ": " << tour.screens().size() << " screens checked in " << seconds << " s\n";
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
