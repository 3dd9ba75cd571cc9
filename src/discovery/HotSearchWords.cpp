/*
 * Holds the built-in hot words, a shuffle with a random source the caller supplies, and the rule
 * for how many words the hot-word row shows.
 */
#include "discovery/HotSearchWords.h"

#include "platform/foundation/Random.h"

namespace hot_search_words {

const std::vector<std::string>& builtIn() {
    // Positions 71, 72, 85 and 89 (from 1) hold authors' pen names.
    // clang-format off
    static const std::vector<std::string> words = {
        "法宝", "芈月传", "完美世界", "爱情", "武极天下", "都市", "莽荒纪", "盘龙", "校花", "玄幻",
        "网球王子", "热血", "帝王", "总裁", "校花", "超级兵王", "坏蛋", "青春疼痛", "魔法", "法宝",
        "异能", "神魔", "大主宰", "吸血鬼", "明星", "三国", "武功", "绝世武神", "哲学", "花季校园",
        "间谍", "探险", "网游", "妖女", "宝鉴", "校花高手", "王妃", "丧尸", "鬼怪", "神偷",
        "青梅竹马", "猎人", "王爷", "农民", "穿越剧", "极品家丁", "医仙", "职场", "推理", "笑话",
        "武动乾坤", "审美", "异能", "腹黑", "火影", "升级", "灵域", "特种兵", "修真", "盗墓",
        "明朝", "蜀山传", "僵尸", "战争", "武炼天下", "乡土", "位面", "江湖恩怨", "练功", "权谋",
        "墨池客", "青灯夜雨", "外文", "商战", "魔兽", "神印王座", "星辰变", "大主宰", "美男", "仙侠传",
        "短篇", "妖女", "惊悚", "重生", "竹舟散人", "卡片", "爱恨情仇", "英雄联盟", "苍山听雪", "战士",
        "莽荒纪", "病毒", "大主宰", "斗破苍穹",
    };
    // clang-format on
    return words;
}

RandomSource systemRandom() {
    // Wrapping the random call lets a caller pass a fixed source to shuffle instead, for a
    // repeatable order.
    return [] { return ns::random32(); };
}

void shuffle(std::vector<std::string>& words, const RandomSource& random) {
    std::size_t i = 0;
    for (std::size_t n = words.size(); n != 0; --n, ++i) {
        // j lies between i and the last index. With 3 words, i 0 draws from 0 to 2, i 1 from 1 to
        // 2, and i 2 swaps with itself. An empty list never draws.
        std::size_t j = i + static_cast<std::size_t>(random() % n);
        std::swap(words[i], words[j]);
    }
}

int shownCount(double screenHeight, bool pad) {
    // Heights are checked before the idiom, so a 480-high pad still gets 12. Unknown heights give
    // 18 on a pad and 12 on a phone.
    if (screenHeight == 480 || screenHeight == 568) {
        return 12;
    }
    if (screenHeight == 667 || screenHeight == 736) {
        return 14;
    }
    return pad ? 18 : 12;
}

}  // namespace hot_search_words
