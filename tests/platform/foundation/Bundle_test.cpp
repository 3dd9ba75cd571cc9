/*
 * Checks resource lookup in two kinds of bundle: the application's own, reached through main(),
 * and a folder the fixture builds fresh for each test. The folder has an images subfolder, two
 * localization folders and strings tables in UTF-8 and UTF-16. Path lookup, localized strings and
 * the strings-file parser are all tested against it.
 */
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

namespace {

// This test needs the built application bundle to be found by main(). The failure message prints
// bundlePath(), so a missing Info.plist shows which folder was searched.
TEST(Bundle, MainBundleHoldsInfoPlist) {
    const ns::Bundle& bundle = ns::Bundle::main();
    const auto info = bundle.pathForResource("Info", "plist");
    ASSERT_TRUE(info) << bundle.bundlePath();
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(), "墨页");
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue().empty());
    EXPECT_EQ(bundle.bundleIdentifier(), "org.moye.reader");
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("NoSuchKey").isNull());
    EXPECT_FALSE(bundle.pathForResource("NoSuchFile", "png"));
}

class BundleFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ns::temporaryDirectory() + "/TestBundle.bundle";
        auto& fm = ns::FileManager::defaultManager();
        // Removing the folder first means each test starts empty even if an earlier run left a
        // bundle behind. A failed removal of a folder that is not there is ignored.
        fm.removeItem(root);
        ASSERT_TRUE(fm.createDirectory(root + "/images"));
        ASSERT_TRUE(fm.createDirectory(root + "/en.lproj"));
        ASSERT_TRUE(fm.createDirectory(root + "/zh-Hans.lproj"));
        ASSERT_TRUE(ns::writeFileAtomically(root + "/images/back.png", "png"));
        ASSERT_TRUE(ns::writeFileAtomically(root + "/images/close.png", "png"));
        ASSERT_TRUE(ns::writeFileAtomically(root + "/en.lproj/only-en.txt", "en"));
        ASSERT_TRUE(ns::writeFileAtomically(root + "/zh-Hans.lproj/Localizable.strings",
                                            "/* comment */\n\"Cancel\" = \"取消\";\n// line comment\n"
                                            "\"Escaped\" = \"a\\\"b\\n\\U58a8\";\nbare = word;\n"));
        // UTF-16 little-endian with a byte-order mark, as Xcode writes .strings files.
        const std::u16string text = u"\"Cancel\" = \"Cancel\";\n\"OK\" = \"好\";";
        // Each UTF-16 unit is split into its low byte and then its high byte. Behind the leading
        // byte-order mark this gives the little-endian layout.
        std::string utf16 = "\xFF\xFE";
        for (char16_t c : text) {
            utf16 += static_cast<char>(c & 0xFF);
            utf16 += static_cast<char>(c >> 8);
        }
        ASSERT_TRUE(ns::writeFileAtomically(root + "/en.lproj/Localizable.strings", utf16));
    }

    std::string root;
};

TEST_F(BundleFolderTest, FindsResourcesInFoldersAndLocalizations) {
    const ns::Bundle bundle(root);
    // An extension is accepted with its dot, without it, or left empty with the name carrying it.
    // A file in a subfolder is found only when that subfolder is named. A file in en.lproj, by
    // contrast, is found with no subfolder given at all.
    EXPECT_EQ(bundle.pathForResource("back", "png", "images"), root + "/images/back.png");
    EXPECT_EQ(bundle.pathForResource("back.png", "", "images"), root + "/images/back.png");
    EXPECT_EQ(bundle.pathForResource("back", ".png", "images"), root + "/images/back.png");
    EXPECT_FALSE(bundle.pathForResource("back", "png"));
    EXPECT_EQ(bundle.pathForResource("only-en", "txt"), root + "/en.lproj/only-en.txt");
    // Both images come back in name order. A folder with no Info.plist still yields a dictionary,
    // but the identifier is empty.
    EXPECT_EQ(bundle.pathsForResources("png", "images"),
              (std::vector<std::string>{root + "/images/back.png", root + "/images/close.png"}));
    EXPECT_TRUE(bundle.infoDictionary().isDictionary());
    EXPECT_EQ(bundle.bundleIdentifier(), "");
}

TEST_F(BundleFolderTest, LocalizedStringsPreferChineseThenFallBack) {
    const ns::Bundle bundle(root);
    // The zh-Hans table wins over the English one for Cancel, and English fills in keys that
    // Chinese lacks. Escapes for a quote, a newline and a \U code point are decoded, and an
    // unquoted key and value are read. A missing key yields the given default, or else the key
    // itself. The same fallback applies when the table name matches no file.
    EXPECT_EQ(bundle.localizedString("Cancel"), "取消");
    EXPECT_EQ(bundle.localizedString("OK"), "好");  // only the English table has it
    EXPECT_EQ(bundle.localizedString("Escaped"), "a\"b\n墨");
    EXPECT_EQ(bundle.localizedString("bare"), "word");
    EXPECT_EQ(bundle.localizedString("Missing"), "Missing");
    EXPECT_EQ(bundle.localizedString("Missing", "默认"), "默认");
    EXPECT_EQ(bundle.localizedString("Cancel", "", "Other"), "Cancel");
}

TEST(StringsFile, RejectsMalformedText) {
    // Empty text is a valid, empty table. Each of the other three inputs lacks one required piece
    // of a pair.
    EXPECT_TRUE(ns::parseStringsFile(""));
    EXPECT_FALSE(ns::parseStringsFile("\"a\" = \"b\""));  // no semicolon
    EXPECT_FALSE(ns::parseStringsFile("\"a\" = \"b;"));   // unterminated
    EXPECT_FALSE(ns::parseStringsFile("\"a\" \"b\";"));   // no equals sign
}

}  // namespace
