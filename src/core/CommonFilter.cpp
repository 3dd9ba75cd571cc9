#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/CommonFilter.h"
#include "core/DebugLog.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/Analytics.h"

namespace {

// The list that applies when no bundled list can be read. Two entries are empty and never match.
const std::vector<std::string>& builtInFilterWords() {
    // clang-format off
    static const std::vector<std::string> words = {
        "一夜", "乡村", "乡艳", "乡野", "会所", "偷艳", "内裤", "军宠", "农家", "医仙", "医圣", "医经", "医生", "午夜", "双修", "合体",
        "合租", "同居", "后妈", "后宫", "大腿", "夺情", "奇术", "女人", "女子", "好色", "妇科", "姐姐", "少女", "师娘", "娇妻", "娇娘",
        "娘子", "婶婶", "婶子", "嫂子", "宝典", "宝贝", "宠妻", "寂寞", "寡妇", "小姨", "小村", "少妇", "少年", "屌丝", "山村", "床上",
        "强占", "性感", "总裁", "情缠", "房东", "护士", "撩人", "春床", "春事", "春色", "春闺", "极乐", "村野", "村色", "村庄", "泡妞",
        "生香", "猎艳", "玩美", "活色", "校花", "流氓", "活寡", "母女", "欲火", "燃情", "", "桃色", "暧昧", "爱上爹地", "狂野", "欲望",
        "男医", "绝色", "继母", "私密", "缠情", "美人", "秀色", "美女", "美妇", "美色老湿色医", "美色老湿色医", "秘史", "相师", "私养",
        "老湿", "色医", "色遍", "艳事", "", "艳史", "艳妇", "空房", "粗鲁", "神医", "禁爱", "龙欲", "艳娇", "福艳", "艳嫂", "艳绝",
        "艳遇", "花心", "花都", "荒村", "荡妇", "诱人", "诱宠", "诱惑", "豪门", "醉枕闷骚风流高手", "荒村", "不要啊", "风流", "高手",
        "校花", "总裁", "大团结", "女教师", "办公室", "满唐春", "潜规则", "第二春", "金瓶梅", "一上到底", "我想要你", "无爱承欢", "激情焚身",
        "男欢女爱", "近身特工", "邻家有女初长成", "强欢错上狼性首席",
    };
    // clang-format on
    return words;
}

// The bundled word list of that name: UTF-8 words separated by "," alone, kept exactly as written
// (a space or line end next to a comma belongs to the word). Nothing when the list is missing, is
// not UTF-8 or holds no word at all: an empty file must not switch the filter off.
std::optional<std::vector<std::string>> readWordList(const ns::Bundle& bundle, const std::string& name) {
    const std::optional<std::string> path = bundle.pathForResource(name, "txt");
    if (!path) {
        return std::nullopt;
    }
    const std::optional<std::string> text = ns::readFile(*path);
    if (!text || !ns::isValidUtf8(*text)) {
        return std::nullopt;
    }
    std::vector<std::string> words = ns::split(*text, ",");
    if (std::all_of(words.begin(), words.end(), [](const std::string& word) { return word.empty(); })) {
        return std::nullopt;
    }
    return words;
}

const char* wordListName(std::int64_t passState) {
    switch (passState) {
        case 1:
            return "Filter_Part";
        case 0:
            return "Filter_All";
        default:
            return "Filter_Default";
    }
}

}  // namespace

std::vector<std::string> titleFilterWords(const ns::Bundle& bundle, std::int64_t passState) {
    std::optional<std::vector<std::string>> words = readWordList(bundle, wordListName(passState));
    if (!words) {
        words = readWordList(bundle, "Filter_Default");
    }
    if (!words) {
        return builtInFilterWords();
    }
    ns::Value traced = ns::Value::array();
    for (const auto& word : *words) {
        traced.append(word);
    }
    DebugLog("要过滤的数组 %@", traced);
    return *words;
}

std::int64_t Common::onlineConfigPassState() {
    if (ns::UserDefaults::standard().boolForKey(settings_key::kPass66)) {
        return 1;
    }
    const std::optional<std::string> online = sdk::Analytics::shared().getConfigParams("isPass66");
    if (online == "true") {
        return 1;
    }
    if (online == "false") {
        return 0;
    }
    return 2;
}

bool Common::isFilterWord(const std::string& title) {
    // The list is filled once per run, by the first question, and kept by the application delegate.
    // Without a delegate (tools, tests of other parts) each question reads the lists again.
    const auto load = [] { return titleFilterWords(ns::Bundle::main(), onlineConfigPassState()); };
    AppState* state = AppState::current();
    const std::shared_ptr<const std::vector<std::string>> words =
        state ? state->session().filterWords(load) : std::make_shared<const std::vector<std::string>>(load());
    const std::vector<std::string>& list = *words;
    return std::any_of(list.begin(), list.end(), [&title](const std::string& word) {
        return !word.empty() && title.find(word) != std::string::npos;
    });
}
