#include "platform/foundation/Plist.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"

namespace {

ns::Value sample() {
    return ns::Value::dictionary({
        {"string", "墨页 <&> \"q\""},
        {"integer", 21},
        {"negative", -5},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"real", 21.0},
        {"precise", 0.1 + 0.2},
        {"bool", true},
        {"no", false},
        {"data", ns::Value::data(std::string_view("\x00\x01\xFF", 3))},
        {"array", ns::Value::array({"a", 1, 2.5, ns::Value::array()})},
        {"nested", ns::Value::dictionary({{"k", "v"}})},
        {"empty", ""},
    });
}

TEST(Plist, XmlRoundTripKeepsEveryType) {
    const std::string xml = ns::toXmlPlist(sample());
    const auto back = ns::parsePlist(xml);
    ASSERT_TRUE(back) << xml;
    EXPECT_EQ(*back, sample()) << xml;
    EXPECT_EQ(back->keys(), sample().keys());
    EXPECT_TRUE((*back)["real"].isReal());
    EXPECT_TRUE((*back)["integer"].isInteger());
    EXPECT_TRUE((*back)["bool"].isBool());
}

TEST(Plist, ReadsBinaryPropertyLists) {
    const std::string xml = ns::toXmlPlist(sample());
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    ASSERT_NE(root, nullptr);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    plist_free(root);
    const std::string binary(bin, length);
    plist_to_bin_free(bin);
    ASSERT_TRUE(binary.starts_with("bplist"));
    const auto back = ns::parsePlist(binary);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
}

TEST(Plist, NullsAreLeftOutAndGarbageGivesNothing) {
    const auto back = ns::parsePlist(ns::toXmlPlist(ns::Value::dictionary({{"a", ns::Value()}, {"b", 1}})));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ns::Value::dictionary({{"b", 1}}));
    EXPECT_FALSE(ns::parsePlist(""));
    EXPECT_FALSE(ns::parsePlist("not a plist"));
    EXPECT_FALSE(ns::parsePlist("<?xml version=\"1.0\"?><plist><dict><key>a</key>"));
}

TEST(Plist, DatesReadAsSecondsSince1970) {
    const auto v = ns::parsePlist(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><date>2001-01-01T00:01:00Z</date></plist>");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isReal());
    EXPECT_DOUBLE_EQ(v->doubleValue(), 978307260.0);
}

TEST(Plist, FilesAreWrittenAndReadBack) {
    const std::string path = ns::documentsDirectory() + "/sample.plist";
    ASSERT_TRUE(ns::writePlistFile(path, sample()));
    EXPECT_EQ(ns::readPlistFile(path), sample());
    EXPECT_FALSE(ns::readPlistFile(path + ".missing"));
    EXPECT_FALSE(ns::writePlistFile(ns::documentsDirectory() + "/no/such/folder/x.plist", sample()));
}

// A binary property list of the given objects, the first at the top; references are `refSize`
// bytes wide, offsets four.
std::string binaryPlist(const std::vector<std::string>& objects, int refSize = 1) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    auto bigEndian = [&](std::uint64_t value, int size) {
        for (int k = size - 1; k >= 0; --k) {
            out += static_cast<char>(value >> (8 * k) & 0xFF);
        }
    };
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) {
        bigEndian(offset, 4);
    }
    out += std::string(6, '\0');
    out += static_cast<char>(4);
    out += static_cast<char>(refSize);
    bigEndian(objects.size(), 8);
    bigEndian(0, 8);
    bigEndian(table, 8);
    return out;
}

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// `levels` arrays, each holding the next; the innermost holds `inner`.
std::string nestedXmlArrays(int levels, const std::string& inner = "") {
    std::string body;
    for (int i = 0; i < levels; ++i) {
        body += "<array>";
    }
    body += inner;
    for (int i = 0; i < levels; ++i) {
        body += "</array>";
    }
    return xmlPlist(body);
}

// The same in binary: object i is an array holding object i + 1, the last an empty array.
std::string nestedBinaryArrays(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) {
        std::string object(1, i + 1 < levels ? '\xA1' : '\xA0');
        if (i + 1 < levels) {
            for (int k = 3; k >= 0; --k) {
                object += static_cast<char>((i + 1) >> (8 * k) & 0xFF);
            }
        }
        objects.push_back(object);
    }
    return binaryPlist(objects, 4);
}

// Inputs that ended the process inside libplist (an assertion on a string's length, or the stack
// running out), and their neighbours. Every one is refused as unreadable.
TEST(Plist, StringsHoldingNulAndListsNestedTooDeepAreUnreadable) {
    using namespace std::string_literals;
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"XML key with a NUL", xmlPlist("<dict><key>Theme\0Name</key><string>x</string></dict>"s)},
        {"XML string with a NUL", xmlPlist("<dict><key>ThemeName</key><string>Black\0</string></dict>"s)},
        {"XML NUL outside any string", xmlPlist("<dict>\0</dict>"s)},
        {"binary UTF-16 key with a NUL",
         binaryPlist({"\xD1\x01\x02", "\x63\x00\x61\x00\x00\x00\x62"s, "\x52xy"})},
        {"binary UTF-16 string with a NUL",
         binaryPlist({"\xD1\x01\x02", "\x52xy", "\x63\x00\x61\x00\x00\x00\x62"s})},
        {"binary ASCII string with a NUL", binaryPlist({"\xA1\x01", "\x53x\0y"s})},
        {"XML arrays 65 deep", nestedXmlArrays(65)},
        {"XML arrays 30000 deep", nestedXmlArrays(30000)},
        {"binary arrays 65 deep", nestedBinaryArrays(65)},
        {"binary arrays 30000 deep", nestedBinaryArrays(30000)},
        {"binary array holding itself", binaryPlist({"\xA1\x00"s})},
        {"binary reference past the table", binaryPlist({"\xA1\x05"})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ns::parsePlist(c.bytes)) << c.what;
    }
    // The same bytes as the settings file.
    const std::string path = ns::documentsDirectory() + "/nul.plist";
    ASSERT_TRUE(ns::writeFileAtomically(path, cases[0].bytes));
    EXPECT_FALSE(ns::readPlistFile(path));

    // Up to the limit they read.
    const auto deepest = ns::parsePlist(nestedXmlArrays(64, "<string>底</string>"));
    ASSERT_TRUE(deepest);
    const ns::Value* inner = &*deepest;
    for (int level = 1; level < 64; ++level) {
        ASSERT_EQ(inner->count(), 1u) << level;
        inner = &(*inner)[0];
    }
    EXPECT_EQ((*inner)[0], ns::Value("底"));
    EXPECT_TRUE(ns::parsePlist(nestedBinaryArrays(64)));
    EXPECT_EQ(ns::parsePlist(binaryPlist({"\xD1\x01\x02", "\x62\x58\xA8\x98\x75", "\x52xy"})),
              ns::Value::dictionary({{"墨页", "xy"}}));
}

// Other writers put bytes above 127 into a binary list's ASCII strings: UTF-8 text stays as it is,
// any other byte is a Latin-1 character. Either way the text is kept, is valid UTF-8, and writes out
// again and reads back the same (libplist mangles text that is not valid UTF-8 as it writes it).
TEST(Plist, AsciiStringsWithBytesAbove127KeepTheirText) {
    const struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"Latin-1 byte", "\x82uthor", "\xC2\x82uthor"},
        {"Latin-1 word", "caf\xE9", "café"},
        {"UTF-8 text", "\xE5\xA2\xA8\xE9\xA1\xB5", "墨页"},
        {"cut UTF-8 sequence", "\xE5\xA2x", "\xC3\xA5\xC2\xA2x"},
    };
    for (const Case& c : cases) {
        const std::string marker(1, static_cast<char>(0x50 | c.bytes.size()));
        // The string as a dictionary key and as a value.
        const ns::Value expected = ns::Value::dictionary({{c.text, c.text}});
        const auto read = ns::parsePlist(binaryPlist({"\xD1\x01\x01", marker + c.bytes}));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(*read, expected) << c.what;
        EXPECT_EQ(ns::parsePlist(ns::toXmlPlist(*read)), expected) << c.what;

        // In a keyed archive (as the download records keep), written with a stand-in of the same
        // length that the bytes then replace.
        const std::string standIn(c.bytes.size(), 'q');
        std::string archive = ns::archivedData(ns::Value::dictionary({{standIn, standIn}}), "root");
        const std::size_t at = archive.find(marker + standIn);
        ASSERT_NE(at, std::string::npos) << c.what;
        archive.replace(at + 1, standIn.size(), c.bytes);
        const auto unarchived = ns::unarchiveObject(archive, "root");
        ASSERT_TRUE(unarchived) << c.what;
        EXPECT_EQ(*unarchived, expected) << c.what;
        EXPECT_EQ(ns::unarchiveObject(ns::archivedData(*unarchived, "root"), "root"), expected) << c.what;
    }
}

// A keyed archive (as the download records keep) whose string holds a NUL reads as nothing.
TEST(Plist, KeyedArchiveWithANulInAStringIsUnreadable) {
    std::string archive = ns::archivedData(ns::Value::array({"墨页"}), "root");
    ASSERT_EQ(ns::unarchiveObject(archive, "root"), ns::Value::array({"墨页"}));
    // "墨页" as UTF-16 (U+58A8 U+9875) becomes "a" and NUL.
    const std::string text = "\x62\x58\xA8\x98\x75";
    const std::size_t at = archive.find(text);
    ASSERT_NE(at, std::string::npos);
    archive.replace(at, text.size(), std::string("\x62\x00\x61\x00\x00", 5));
    EXPECT_FALSE(ns::unarchiveObject(archive, "root"));
}

}  // namespace
