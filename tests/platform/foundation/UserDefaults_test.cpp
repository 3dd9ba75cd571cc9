#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"

namespace {

// Each test gets a home of its own, so the standard domain starts empty.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        original = std::getenv("MOYE_HOME");
        home = original + "/defaults-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::UserDefaults::resetStandardForTesting();
    }
    void TearDown() override {
        ns::UserDefaults::resetStandardForTesting();
        setenv("MOYE_HOME", original.c_str(), 1);
    }

    std::string original;
    std::string home;
};

TEST_F(UserDefaultsTest, PersistsAsAnXmlPlistAcrossAReset) {
    auto& defaults = ns::UserDefaults::standard();
    EXPECT_EQ(defaults.path(), home + "/Library/Preferences/org.moye.reader.plist");
    defaults.setString("FontSize", "18");
    defaults.setInteger("Count", 7);
    defaults.setBool("Night", true);
    defaults.setDouble("Brightness", 0.5);
    defaults.setObject("List", ns::Value::array({"a", 1}));
    defaults.setString("Gone", "x");
    defaults.removeObjectForKey("Gone");
    ASSERT_TRUE(defaults.synchronize());

    const auto file = ns::readFile(defaults.path());
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("<?xml"), std::string::npos);

    ns::UserDefaults::resetStandardForTesting();
    auto& again = ns::UserDefaults::standard();
    EXPECT_EQ(again.objectForKey("FontSize"), ns::Value("18"));
    EXPECT_EQ(again.objectForKey("Count"), ns::Value(7));
    EXPECT_EQ(again.objectForKey("Night"), ns::Value(true));
    EXPECT_EQ(again.objectForKey("Brightness"), ns::Value(0.5));
    EXPECT_EQ(again.arrayForKey("List"), ns::Value::array({"a", 1}));
    EXPECT_FALSE(again.objectForKey("Gone"));
    EXPECT_EQ(again.dictionaryRepresentation().keys(),
              (std::vector<std::string>{"FontSize", "Count", "Night", "Brightness", "List"}));
}

TEST_F(UserDefaultsTest, ReadersCoerceAsNSUserDefaults) {
    auto& defaults = ns::UserDefaults::standard();
    defaults.setString("s21", "21");
    defaults.setString("sabc", "abc");
    defaults.setString("syes", "YES");
    defaults.setString("sreal", "2.75");
    defaults.setInteger("i0", 0);
    defaults.setDouble("r", 21.5);
    defaults.setBool("b", true);
    defaults.setObject("list", ns::Value::array({1}));

    struct Case {
        const char* key;
        std::int64_t integer;
        double real;
        bool boolean;
        std::optional<std::string> string;
    };
    const Case cases[] = {
        {"s21", 21, 21.0, true, "21"},
        {"sabc", 0, 0.0, false, "abc"},
        {"syes", 0, 0.0, true, "YES"},
        {"sreal", 2, 2.75, true, "2.75"},
        {"i0", 0, 0.0, false, "0"},
        {"r", 21, 21.5, true, "21.5"},
        {"b", 1, 1.0, true, "1"},
        {"list", 0, 0.0, false, std::nullopt},
        {"missing", 0, 0.0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.integerForKey(c.key), c.integer) << c.key;
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key), c.real) << c.key;
        EXPECT_FLOAT_EQ(defaults.floatForKey(c.key), static_cast<float>(c.real)) << c.key;
        EXPECT_EQ(defaults.boolForKey(c.key), c.boolean) << c.key;
        EXPECT_EQ(defaults.stringForKey(c.key), c.string) << c.key;
    }
    EXPECT_FALSE(defaults.dictionaryForKey("list"));
}

TEST_F(UserDefaultsTest, ACorruptFileReadsEmptyAndIsReplacedOnSave) {
    const std::string path = ns::preferencesDirectory() + "/org.moye.reader.plist";
    ASSERT_TRUE(ns::writeFileAtomically(path, "garbage"));
    auto& defaults = ns::UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("anything"));
    defaults.setInteger("k", 1);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(ns::readPlistFile(path), ns::Value::dictionary({{"k", 1}}));
}

TEST_F(UserDefaultsTest, ManyThreadsWriteAndReadSafely) {
    auto& defaults = ns::UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i) {
                defaults.setInteger("k" + std::to_string(t), i);
                (void)defaults.integerForKey("k" + std::to_string((t + 1) % 8));
                if (i % 50 == 0) {
                    defaults.synchronize();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(defaults.synchronize());
    ns::UserDefaults::resetStandardForTesting();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(ns::UserDefaults::standard().integerForKey("k" + std::to_string(t)), 199);
    }
}

}  // namespace
