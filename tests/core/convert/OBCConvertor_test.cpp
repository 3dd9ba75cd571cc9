#include <gtest/gtest.h>

#include "core/OBCConvertor.h"

TEST(OBCConvertor, ConvertsUnitByUnitThroughTheTable) {
    OBCConvertor one(std::string("說说"));
    EXPECT_EQ(one.t2s("說話"), "说話");
    EXPECT_EQ(one.s2t("说"), "說");
    // Units without an entry pass both ways: Latin, digits, white space, other characters,
    // supplementary-plane characters (both halves of the pair find nothing).
    for (const char* text : {"abc XYZ 123\t\n", "话語", "𠮷說𠮷", ""}) {
        std::string expected = text;
        if (expected == "𠮷說𠮷") {
            expected = "𠮷说𠮷";
        }
        EXPECT_EQ(one.t2s(text), expected) << text;
    }
    EXPECT_EQ(one.s2t("𠮷说"), "𠮷說");
}

TEST(OBCConvertor, TableEdgeCases) {
    struct Case {
        const char* name;
        std::optional<std::string> table;
        const char* t2sIn;
        const char* t2sOut;
        const char* s2tIn;
        const char* s2tOut;
    } cases[] = {
        // The later pair of a character decides, in each direction.
        {"later pair wins", std::string("說说說讠語说"), "說", "讠", "说讠", "語說"},
        // No table: everything passes unchanged.
        {"no table", std::nullopt, "說話", "說話", "说话", "说话"},
        // An odd last unit has no partner and is ignored.
        {"odd unit", std::string("說说話"), "說話", "说話", "说", "說"},
        // A supplementary character in the table leaves its halves in pairs with other characters;
        // such pairs are ignored, or 吉 would turn into half of 𠮷.
        {"surrogates", std::string("吉𠮷吉說说"), "吉𠮷說", "吉𠮷说", "吉", "吉"},
        // A pair of equal characters maps the character to itself.
        {"identity", std::string("中中"), "中", "中", "中", "中"},
    };
    for (const auto& c : cases) {
        OBCConvertor conv(c.table);
        EXPECT_EQ(conv.t2s(c.t2sIn), c.t2sOut) << c.name;
        EXPECT_EQ(conv.s2t(c.s2tIn), c.s2tOut) << c.name;
    }
    EXPECT_EQ(OBCConvertor(std::string("說说話")).pairCount(), 1u);
}

TEST(OBCConvertor, SharedConverterReadsTheBundleTable) {
    OBCConvertor& shared = OBCConvertor::getInstance();
    EXPECT_EQ(&shared, &OBCConvertor::getInstance());
    EXPECT_GT(shared.pairCount(), 2000u);
    EXPECT_EQ(shared.t2s("說話，書與愛，體育。iPhone 2023"), "说话，书与爱，体育。iPhone 2023");
    EXPECT_EQ(shared.s2t("说话，书与爱"), "說話，書與愛");
    EXPECT_EQ(shared.t2s("這是一個測試𠮷abc"), "这是一个测试𠮷abc");
}
