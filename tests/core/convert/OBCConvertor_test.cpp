#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The bundle's table gives each character the form of its most frequent words: the frequent
// simplified characters with several traditional forms, and back.
TEST(OBCConvertor, BundleTableGivesTheCommonForm) {
    const OBCConvertor& shared = OBCConvertor::getInstance();
    const std::vector<std::pair<std::string, std::string>> toTraditional = {
        // OpenCC's commonest form, in its Taiwan variant where Taiwan writes another.
        {"了", "了"}, {"着", "著"}, {"里", "裡"}, {"为", "為"}, {"众", "眾"}, {"启", "啟"},
        {"干", "幹"}, {"发", "發"}, {"后", "後"}, {"面", "面"}, {"只", "只"}, {"台", "臺"},
        {"系", "系"}, {"复", "復"}, {"历", "歷"}, {"准", "準"}, {"范", "範"}, {"于", "於"},
        {"余", "餘"}, {"云", "雲"}, {"几", "幾"}, {"借", "借"}, {"卷", "卷"}, {"志", "志"},
        {"制", "制"}, {"表", "表"}, {"周", "周"}, {"念", "念"}, {"出", "出"}, {"家", "家"},
        {"回", "回"}, {"向", "向"}, {"扇", "扇"}, {"仿", "仿"}, {"佛", "佛"}, {"暗", "暗"},
        {"尽", "盡"}, {"斗", "鬥"}, {"么", "麼"}, {"才", "才"}, {"群", "群"}, {"污", "汙"},
        // Where the commonest words use another form than OpenCC's first (tools/ts_tab/choices.txt).
        {"钟", "鐘"}, {"松", "鬆"}, {"签", "簽"}, {"脏", "臟"}, {"仑", "崙"}, {"岩", "岩"},
        {"赞", "讚"}, {"舍", "捨"}, {"伙", "伙"},
    };
    for (const auto& [simplified, traditional] : toTraditional) {
        EXPECT_EQ(shared.s2t(simplified), traditional) << simplified;
    }
    const std::vector<std::pair<std::string, std::string>> toSimplified = {
        {"鬥", "斗"}, {"瞭", "了"}, {"著", "著"}, {"裡", "里"}, {"裏", "里"}, {"為", "为"},
        {"眾", "众"}, {"鐘", "钟"}, {"鍾", "钟"}, {"幹", "干"}, {"髮", "发"}, {"後", "后"},
        {"麵", "面"}, {"隻", "只"}, {"臺", "台"}, {"颱", "台"}, {"係", "系"}, {"繫", "系"},
        {"複", "复"}, {"曆", "历"}, {"準", "准"}, {"範", "范"}, {"鬆", "松"}, {"於", "于"},
        {"餘", "余"}, {"幾", "几"}, {"捲", "卷"}, {"誌", "志"}, {"製", "制"}, {"錶", "表"},
        {"週", "周"}, {"唸", "念"}, {"齣", "出"}, {"傢", "家"}, {"迴", "回"}, {"嚮", "向"},
        {"搧", "扇"}, {"倣", "仿"}, {"闇", "暗"}, {"簽", "签"}, {"籤", "签"}, {"臟", "脏"},
        {"髒", "脏"}, {"讚", "赞"}, {"捨", "舍"}, {"夥", "伙"}, {"啟", "启"}, {"砲", "炮"},
        // Characters that simplified text uses itself stay (乾坤, 著名, 慰藉, 哪吒, 俱乐部).
        {"乾", "乾"}, {"藉", "藉"}, {"吒", "吒"}, {"俱", "俱"},
    };
    for (const auto& [traditional, simplified] : toSimplified) {
        EXPECT_EQ(shared.t2s(traditional), simplified) << traditional;
    }
}

TEST(OBCConvertor, BundleTableConvertsRunningText) {
    const OBCConvertor& shared = OBCConvertor::getInstance();
    const std::string simplified =
        "夜色渐深，少年推开了那扇木门，听见了远处的钟声。众人围坐在台阶上，面面相觑，只有老者望着天边的"
        "云，缓缓说道：“几十年前，我们为了这卷书，历尽艰险。如今回想起来，心里仍有余悸。”少年松了一口"
        "气，向周围望去，暗暗念着师父的话，准备出发，回家后再作打算。";
    EXPECT_EQ(shared.s2t(simplified),
              "夜色漸深，少年推開了那扇木門，聽見了遠處的鐘聲。眾人圍坐在臺階上，面面相覷，只有老者望著天邊的"
              "雲，緩緩說道：“幾十年前，我們為了這卷書，歷盡艱險。如今回想起來，心裡仍有餘悸。”少年鬆了一口"
              "氣，向周圍望去，暗暗念著師父的話，準備出發，回家後再作打算。");
    EXPECT_EQ(shared.t2s("他武功盡失，回到家裡時已是深夜。幾個師兄弟早就準備好了換洗的衣服，為他擦去頭髮上的"
                         "雪。後來眾人才知道，那一戰之後，他在山崖上坐了整整三天，聽見遠處傳來的鐘聲，心中的鬱結"
                         "漸漸鬆開。"),
              "他武功尽失，回到家里时已是深夜。几个师兄弟早就准备好了换洗的衣服，为他擦去头发上的雪。后来众人"
              "才知道，那一战之后，他在山崖上坐了整整三天，听见远处传来的钟声，心中的郁结渐渐松开。");
    // With the script switch off every page goes through t2s, simplified books included: their text
    // stays as it is.
    const std::string plain = simplified + "武动乾坤，著名的俱乐部，摔跤，姊妹，哪吒，慰藉，蒜薹，这是什么。";
    EXPECT_EQ(shared.t2s(plain), plain);
}
