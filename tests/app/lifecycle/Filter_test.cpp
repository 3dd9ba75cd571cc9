#include "app/lifecycle/LifecycleFixture.h"

#include "core/Common.h"
#include "core/CommonFilter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

class TitleFilterTest : public LifecycleFixture {};

// Titles that tell the three bundled lists apart: only "Filter_All" holds 总裁, "Filter_Part"
// lacks 偷艳, all three hold 金瓶梅.
struct Expected {
    const char* storedFlag;  // "isPass66" in the settings, or nullptr
    const char* online;      // the online parameter, or nullptr
    std::int64_t passState;
    bool total;  // 霸道总裁
    bool steal;  // 偷艳记
};

TEST_F(TitleFilterTest, TheListIsChosenByThePassStateAtTheFirstQuestion) {
    const Expected cases[] = {
        {nullptr, nullptr, 2, false, true},                                               // Filter_Default
        {nullptr, R"("maybe")", 2, false, true}, {nullptr, R"("false")", 0, true, true},  // Filter_All
        {nullptr, R"("true")", 1, false, false},  // Filter_Part (and the flag is stored)
        {"yes", R"("false")", 1, false, false},
    };
    for (const auto& c : cases) {
        freshHome();
        if (c.storedFlag) {
            ns::UserDefaults::standard().setBool("isPass66", true);
        }
        stub().answers().setOnlineParameters(c.online ? std::string(R"({"isPass66":)") + c.online + "}"
                                                      : "{}");
        launchAndSettle();
        EXPECT_EQ(Common::onlineConfigPassState(), c.passState) << c.online;
        EXPECT_EQ(Common::isFilterWord("霸道总裁"), c.total) << c.online;
        EXPECT_EQ(Common::isFilterWord("偷艳记"), c.steal) << c.online;
        EXPECT_TRUE(Common::isFilterWord("金瓶梅新传"));
        EXPECT_FALSE(Common::isFilterWord("墨页试读"));
        EXPECT_FALSE(Common::isFilterWord(""));
    }

    // Parameters that arrive after the first question change nothing until the next launch.
    const std::size_t words = delegate().filterArry().size();
    ns::NotificationCenter::defaultCenter().post(sdk::Analytics::kOnlineConfigDidFinishedNotification, {},
                                                 ns::Value::dictionary({{"isPass66", "false"}}));
    EXPECT_FALSE(Common::isFilterWord("霸道总裁"));
    EXPECT_EQ(delegate().filterArry().size(), words);
}

// A bundle folder holding the word lists given (name → content; nullptr leaves a list out).
class ListBundle {
public:
    ListBundle(std::initializer_list<std::pair<const char*, const char*>> lists) {
        m_path = ns::appendingPathComponent(ns::temporaryDirectory(),
                                            "filter-bundle-" + std::to_string(++s_count));
        ns::FileManager::defaultManager().createDirectory(m_path);
        for (const auto& [name, content] : lists) {
            ns::writeFileAtomically(ns::appendingPathComponent(m_path, std::string(name) + ".txt"), content);
        }
    }
    ns::Bundle bundle() const { return ns::Bundle(m_path); }

private:
    std::string m_path;
    static inline int s_count = 0;
};

TEST(TitleFilterWordsTest, AMissingEmptyOrUnreadableListFallsBackToTheDefaultThenToTheBuiltInList) {
    const auto builtIn = titleFilterWords(ListBundle({}).bundle(), 0);
    ASSERT_EQ(builtIn.size(), 141u);
    EXPECT_EQ(builtIn.front(), "一夜");
    EXPECT_EQ(builtIn.back(), "强欢错上狼性首席");

    using Words = std::vector<std::string>;
    EXPECT_EQ(titleFilterWords(ListBundle({{"Filter_Default", "甲,乙"}}).bundle(), 0), (Words{"甲", "乙"}));
    EXPECT_EQ(titleFilterWords(ListBundle({{"Filter_All", ""}, {"Filter_Default", "甲"}}).bundle(), 0),
              Words{"甲"});
    EXPECT_EQ(titleFilterWords(ListBundle({{"Filter_Default", ""}}).bundle(), 2), builtIn);
    EXPECT_EQ(titleFilterWords(ListBundle({{"Filter_Default", ",,"}}).bundle(), 2), builtIn);
    EXPECT_EQ(
        titleFilterWords(ListBundle({{"Filter_Part", "\xff\xfe"}, {"Filter_Default", "甲"}}).bundle(), 1),
        Words{"甲"});
    // Nothing is trimmed: a space after a comma belongs to the next word.
    EXPECT_EQ(titleFilterWords(ListBundle({{"Filter_Part", "甲, 乙\n"}}).bundle(), 1),
              (Words{"甲", " 乙\n"}));
}

}  // namespace
