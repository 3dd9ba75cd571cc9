#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/OBCConvertor.h"
#include "platform/foundation/Strings.h"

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
// simplified characters with several traditional forms, and back. Each entry is a character and
// the form a reader expects of it.
TEST(OBCConvertor, BundleTableGivesTheCommonForm) {
    const OBCConvertor& shared = OBCConvertor::getInstance();
    auto check = [](const std::string& entries, auto convert) {
        std::istringstream words(entries);
        for (std::string word; words >> word;) {
            const std::u16string units = ns::toUtf16(word);
            ASSERT_EQ(units.size(), 2u) << word;
            EXPECT_EQ(convert(ns::fromUtf16(units.substr(0, 1))), ns::fromUtf16(units.substr(1))) << word;
        }
    };
    check(
        // OpenCC's commonest form, in its Taiwan variant where Taiwan writes another.
        "了了 着著 里裡 为為 众眾 启啟 干幹 发發 后後 面面 只只 台臺 系系 复復 历歷 准準 "
        "范範 于於 余餘 云雲 几幾 借借 卷卷 志志 制制 表表 周周 念念 出出 家家 回回 向向 "
        "扇扇 仿仿 佛佛 暗暗 尽盡 斗鬥 么麼 才才 群群 污汙 "
        // Where the commonest words use another form than OpenCC's first (tools/ts_tab/choices.txt).
        "钟鐘 松鬆 签簽 脏臟 仑崙 岩岩 赞讚 舍捨 伙伙 ",
        [&](const std::string& c) { return shared.s2t(c); });
    check(
        // Every traditional form back to its simplified character; 瞭 as in 瞭解.
        "鬥斗 瞭了 裡里 裏里 為为 眾众 鐘钟 鍾钟 幹干 髮发 後后 麵面 隻只 臺台 颱台 "
        "係系 繫系 複复 曆历 準准 範范 鬆松 於于 餘余 幾几 捲卷 誌志 製制 錶表 週周 唸念 "
        "齣出 傢家 迴回 嚮向 搧扇 倣仿 闇暗 簽签 籤签 臟脏 髒脏 讚赞 捨舍 夥伙 啟启 砲炮 "
        // Characters that simplified text uses itself stay (乾坤, 著名, 慰藉, 哪吒, 俱乐部).
        "乾乾 著著 藉藉 吒吒 俱俱 ",
        [&](const std::string& c) { return shared.t2s(c); });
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
    EXPECT_EQ(
        shared.t2s("他武功盡失，回到家裡時已是深夜。幾個師兄弟早就準備好了換洗的衣服，為他擦去頭髮上的"
                   "雪。後來眾人才知道，那一戰之後，他在山崖上坐了整整三天，聽見遠處傳來的鐘聲，心中的鬱結"
                   "漸漸鬆開。"),
        "他武功尽失，回到家里时已是深夜。几个师兄弟早就准备好了换洗的衣服，为他擦去头发上的雪。后来众人"
        "才知道，那一战之后，他在山崖上坐了整整三天，听见远处传来的钟声，心中的郁结渐渐松开。");
    // With the script switch off every page goes through t2s, simplified books included: their text
    // stays as it is.
    const std::string plain = simplified + "武动乾坤，著名的俱乐部，摔跤，姊妹，哪吒，慰藉，蒜薹，这是什么。";
    EXPECT_EQ(shared.t2s(plain), plain);
}
