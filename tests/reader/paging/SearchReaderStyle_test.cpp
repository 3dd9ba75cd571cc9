/*
 * Checks the shared table of reader styles: allStyles hands back the same nine-entry vector on
 * every call, and each style's four status and bottom colours equal its background. Styles 2–8
 * have fixed page and text colours, style 0 a plain colour, and style 1 a pattern image.
 * currentStyle turns the stored setting into an index, and out-of-range indexes fall back to style
 * 1. One test recolours a shared style and puts the old colour back, since every later caller sees
 * the same objects.
 */
#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "reader/SearchReaderStyle.h"

TEST(SearchReaderStyle, NineSharedStylesWithTheirColours) {
    const auto& styles = SearchReaderStyle::allStyles();
    ASSERT_EQ(styles.size(), 9u);
    // Comparing addresses proves the table is one shared object, not a copy per call.
    EXPECT_EQ(&SearchReaderStyle::allStyles(), &styles);
    EXPECT_EQ(SearchReaderStyle::allStyles()[3], styles[3]);

    struct Case {
        // Rows 0 and 1 are never read by the loop below, which starts at index 2.
        const char* page;  // nullptr: the parchment pattern
        gfx::Color text;
    } cases[] = {
        {nullptr, {}},  // style 0 is checked below
        {nullptr, gfx::Color::black()},
        {"bbd6bf", gfx::Color::black()},
        {"c8d6e1", gfx::Color(0.22, 0.06, 0.17)},
        {"d1c0d3", gfx::Color::gray(0.12)},
        {"705c61", gfx::Color::fromHex("b7adaf")},
        {"383330", gfx::Color::fromHex("a5a7a1")},
        {"2d6039", gfx::Color::fromHex("abb3a9")},
        {"1a3851", gfx::Color::fromHex("a9adb3")},
    };
    for (size_t i = 0; i < styles.size(); ++i) {
        const auto& s = *styles[i];
        for (const gfx::Color* c :
             {&s.statusColorL(), &s.statusColorV(), &s.bottomColorL(), &s.bottomColorV()}) {
            EXPECT_EQ(*c, s.backgroundColor()) << "style " << i;
        }
        if (i >= 2) {
            EXPECT_EQ(s.backgroundColor(), gfx::Color::fromHex(cases[i].page)) << i;
            EXPECT_EQ(s.textColor(), cases[i].text) << i;
        }
    }
    EXPECT_EQ(styles[0]->backgroundColor(), gfx::Color(0.95, 0.95, 0.90));
    EXPECT_EQ(styles[0]->textColor(), gfx::Color::black());
    // Style 1 is the parchment texture, a real bundle image.
    ASSERT_TRUE(styles[1]->backgroundColor().isPattern());
    auto tile = styles[1]->backgroundColor().pattern;
    EXPECT_GE(tile->size().width, 32);
    // A pixel near the corner of the tile is almost fully opaque.
    EXPECT_GT(tile->pixel(3, 3).alpha, 0.99);
    EXPECT_EQ(styles[1]->textColor(), gfx::Color::black());
}

TEST(SearchReaderStyle, IndexFromSettingsIsReadAsIntegerAndKeptInRange) {
    auto& d = ns::UserDefaults::standard();
    const auto& styles = SearchReaderStyle::allStyles();
    struct Case {
        ns::Value stored;
        size_t expected;
    } cases[] = {{ns::Value(5.0), 5}, {ns::Value(std::string("7")), 7},
                 {ns::Value(0), 0},   {ns::Value(9), 1},
                 {ns::Value(-3), 1},  {ns::Value(), 0}};
    for (const auto& c : cases) {
        d.setObject("Corvanthe_readmodeal", c.stored);
        EXPECT_EQ(SearchReaderStyle::currentStyle(), styles[c.expected]) << c.expected;
    }
    d.removeObjectForKey("Corvanthe_readmodeal");
    // With no stored value, an index of 100 also falls back to style 1.
    EXPECT_EQ(SearchReaderStyle::styleAtIndex(100), styles[1]);

    // Recolouring a built-in style is seen by later callers.
    gfx::Color before = styles[8]->textColor();
    styles[8]->setTextColor(gfx::Color::white());
    EXPECT_EQ(SearchReaderStyle::allStyles()[8]->textColor(), gfx::Color::white());
    // The old colour is restored because the style object is shared by later tests.
    styles[8]->setTextColor(before);
}
