/*
 * Tests the standard user-defaults domain against its plist file. The fixture points MOYE_HOME at
 * a directory named after the test and resets the shared instance, so standard() starts with a
 * file of its own. A second reset then stands in for a new process that reads back what was saved.
 * The cases cover the XML format, coercion in the readers, corrupt files set aside and replaced,
 * delayed saving on a virtual clock, and many threads writing at once.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"
#include "support/FoundationVirtualClock.h"

namespace {

// Each test gets a home of its own, so the standard domain starts empty.
class UserDefaultsTest : public ::testing::Test {
protected:
    // The reset comes after setenv, so the next standard() is built under the new home, as the
    // path check in the first test shows.
    void SetUp() override {
        original = std::getenv("MOYE_HOME");
        home = original + "/defaults-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("MOYE_HOME", home.c_str(), 1);
        ns::UserDefaults::resetStandardForTesting();
    }
    // Resetting before restoring MOYE_HOME keeps no instance tied to this test's home alive into
    // the next test.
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
    // The key is removed before synchronize, so it never reaches the file and is absent from the
    // keys read back.
    defaults.removeObjectForKey("Gone");
    ASSERT_TRUE(defaults.synchronize());

    const auto file = ns::readFile(defaults.path());
    ASSERT_TRUE(file);
    // The file starts with an XML declaration, so the plist is written as XML rather than binary.
    EXPECT_NE(file->find("<?xml"), std::string::npos);

    // Dropping the instance means every value below is read back from the file.
    ns::UserDefaults::resetStandardForTesting();
    auto& again = ns::UserDefaults::standard();
    EXPECT_EQ(again.objectForKey("FontSize"), ns::Value("18"));
    EXPECT_EQ(again.objectForKey("Count"), ns::Value(7));
    EXPECT_EQ(again.objectForKey("Night"), ns::Value(true));
    EXPECT_EQ(again.objectForKey("Brightness"), ns::Value(0.5));
    EXPECT_EQ(again.arrayForKey("List"), ns::Value::array({"a", 1}));
    EXPECT_FALSE(again.objectForKey("Gone"));
    // Keys come back in the order they were first set.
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
    // A string is read as a number from its leading digits, so "2.75" gives 2 and 2.75, and "YES"
    // is true yet 0. A double is truncated for the integer and formatted for the string, and true
    // reads as 1 and "1". An array or a missing key gives zeros, false and no string.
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
    // The file is written before the first standard() call, so the domain loads the garbage and
    // must treat it as empty.
    ASSERT_TRUE(ns::writeFileAtomically(path, "garbage"));
    auto& defaults = ns::UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("anything"));
    defaults.setInteger("k", 1);
    ASSERT_TRUE(defaults.synchronize());
    // The saved file holds only the new key; nothing of the garbage is carried over.
    EXPECT_EQ(ns::readPlistFile(path), ns::Value::dictionary({{"k", 1}}));
}

// Changes reach the disk a moment later, all of them in one write, without synchronize().
TEST_F(UserDefaultsTest, ChangesAreSavedTogetherSoonAfter) {
    testsupport::ScopedVirtualClock clock;
    auto& defaults = ns::UserDefaults::standard();
    defaults.setString("ThemeName", "ThemeName_Black");
    clock.advance(ns::UserDefaults::kSaveDelay / 2);
    defaults.setInteger("FontSize", 18);
    EXPECT_FALSE(ns::readFile(defaults.path()));
    // The save comes due a full kSaveDelay after the first change. The second change, at half the
    // delay, does not push it back to one and a half delays, and both land in the one write.
    clock.advance(ns::UserDefaults::kSaveDelay / 2);
    EXPECT_EQ(ns::readPlistFile(defaults.path()),
              ns::Value::dictionary({{"ThemeName", "ThemeName_Black"}, {"FontSize", 18}}));

    // A removal is a change too; removing what is not there is none.
    defaults.removeObjectForKey("FontSize");
    defaults.removeObjectForKey("Missing");
    clock.advance(ns::UserDefaults::kSaveDelay);
    EXPECT_EQ(ns::readPlistFile(defaults.path()), ns::Value::dictionary({{"ThemeName", "ThemeName_Black"}}));

    // A domain that is forgotten (a new process in tests) never writes what it still held.
    defaults.setInteger("Late", 1);
    // The advance after the reset would run any save still queued, so the reread shows that none
    // was.
    ns::UserDefaults::resetStandardForTesting();
    clock.advance(ns::UserDefaults::kSaveDelay);
    EXPECT_FALSE(ns::UserDefaults::standard().objectForKey("Late"));
}

// A settings file that cannot be read is kept, byte for byte, beside the new one.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideBeforeANewOneIsWritten) {
    using namespace std::string_literals;
    const std::string path = ns::preferencesDirectory() + "/org.moye.reader.plist";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    // 30000 nested arrays make a file far deeper than the reader accepts.
    std::string deep = head;
    for (int i = 0; i < 30000; ++i) {
        deep += "<array>";
    }
    const struct Case {
        const char* what;
        // The NUL cases use std::string literals so the bytes after the NUL stay in the text.
        std::string bytes;
    } cases[] = {
        {"garbage", "garbage"},
        {"truncated", head + "<dict><key>ThemeName</key><str"},
        {"NUL in a key", head + "<dict><key>Theme\0Name</key><string>x</string></dict></plist>"s},
        {"NUL in a string", head + "<dict><key>ThemeName</key><string>x\0</string></dict></plist>"s},
        {"nested too deep", deep},
        {"an array, not a dictionary", head + "<array><string>x</string></array></plist>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting and emptying the directory each round keeps an earlier case's set-aside copy
        // from being counted.
        ns::UserDefaults::resetStandardForTesting();
        std::filesystem::remove_all(ns::preferencesDirectory());
        std::filesystem::create_directories(ns::preferencesDirectory());
        ASSERT_TRUE(ns::writeFileAtomically(path, c.bytes));

        auto& defaults = ns::UserDefaults::standard();
        EXPECT_FALSE(defaults.objectForKey("ThemeName"));
        defaults.setInteger("k", 1);
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(ns::readPlistFile(path), ns::Value::dictionary({{"k", 1}}));

        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(ns::preferencesDirectory())) {
            // Each set-aside copy carries this name prefix; exactly one must exist, and it must
            // hold the original bytes unchanged.
            if (entry.path().filename().string().starts_with("org.moye.reader.plist.unreadable-")) {
                kept.push_back(entry.path().string());
            }
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ns::readFile(kept[0]), c.bytes);
    }
}

TEST_F(UserDefaultsTest, ManyThreadsWriteAndReadSafely) {
    auto& defaults = ns::UserDefaults::standard();
    std::vector<std::thread> threads;
    // Eight threads each write their own key 200 times, read a neighbour's key, and save every 50
    // rounds. After a final save and a reset, each key must read its last value, 199.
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
