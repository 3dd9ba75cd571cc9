#include "platform/foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "support/KeyedArchiveSample.h"

namespace {

using archive_sample::Object;

constexpr std::size_t kPrintLimit = ns::Value::kDescriptionLimit;

std::size_t occurrences(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// `count` arrays from position `from` on, each holding the next object once; the last holds `end`.
void appendChain(std::vector<Object>& objects, std::size_t count, std::size_t end) {
    const std::size_t from = objects.size();
    for (std::size_t k = 0; k < count; ++k) {
        objects.push_back({{k + 1 < count ? from + k + 1 : end}, {}});
    }
}

TEST(KeyedArchiverTest, SharedObjectsAreDecodedOncePerArchive) {
    // Forty levels of two references each to the next: 2^40 leaves when written out.
    const std::optional<ns::Value> value = ns::unarchiveObject(archive_sample::sharedLevels(40), "root");
    ASSERT_TRUE(value);
    const ns::Value* level = &*value;
    for (int k = 0; k < 40; ++k) {
        ASSERT_TRUE(level->isArray()) << k;
        ASSERT_EQ(level->count(), 2u) << k;
        level = &(*level)[k % 2];
    }
    EXPECT_EQ(level->stringValue(), "leaf");
}

// Printing follows the value, not the archive: a few shared levels print written out as before, and
// forty (2^40 leaves written out) print each shared array once, with a short mark where it is met
// again.
TEST(KeyedArchiverTest, SharedObjectsPrintInTimeLinearInTheArchive) {
    const std::optional<ns::Value> few = ns::unarchiveObject(archive_sample::sharedLevels(3), "root");
    ASSERT_TRUE(few);
    const std::optional<ns::Value> written =
        ns::parseJson(R"([[["leaf","leaf"],["leaf","leaf"]],[["leaf","leaf"],["leaf","leaf"]]])");
    ASSERT_TRUE(written);
    EXPECT_EQ(few->description(), written->description());
    EXPECT_EQ(few->description().find("..."), std::string::npos);

    const std::optional<ns::Value> deep = ns::unarchiveObject(archive_sample::sharedLevels(40), "root");
    ASSERT_TRUE(deep);
    const std::string text = deep->description();
    EXPECT_LT(text.size(), 16000u);
    // Each level holds the next twice: written out the first time, marked the second.
    EXPECT_EQ(occurrences(text, "( ... )"), 39u);
    EXPECT_EQ(occurrences(text, "leaf"), 2u);
}

// Indentation is printed too: 44 one-item arrays above 18 levels that each hold the next twice
// write out a few million characters without their indentation and some two hundred million with
// it. Counted in full, the value prints its shared levels once, within the limit.
TEST(KeyedArchiverTest, PrintingCountsIndentationTowardsItsLimit) {
    const std::string archive = archive_sample::deepSharedLevels(44, 18);
    EXPECT_LT(archive.size(), 2048u);
    const std::optional<ns::Value> value = ns::unarchiveObject(archive, "root");
    ASSERT_TRUE(value);
    const std::string text = value->description();
    EXPECT_LE(text.size(), kPrintLimit);
    EXPECT_EQ(occurrences(text, "( ... )"), 17u);
    EXPECT_EQ(occurrences(text, "leaf"), 2u);
}

// What the shared parts print once can still run past the limit: the text stops there, between two
// characters, and says so.
TEST(KeyedArchiverTest, PrintingStopsAtTheLimit) {
    std::string chapter;
    while (chapter.size() < kPrintLimit) {
        chapter += "长";
    }
    // Twice the same array holding the text: one copy is already past the limit.
    const ns::Value shared = ns::Value::array({ns::Value(chapter)});
    const ns::Value value = ns::Value::array({shared, shared});
    const std::string text = value.description();
    EXPECT_LE(text.size(), kPrintLimit);
    EXPECT_GT(text.size(), kPrintLimit - 8);
    EXPECT_TRUE(ns::isValidUtf8(text));
    EXPECT_TRUE(text.ends_with("长..."));
    EXPECT_TRUE(text.starts_with("(\n    (\n        \"长长"));
}

// A long array decodes whole, every element in its place: 100,000 references to as many objects.
// Fetching each element, and each object it refers to, by its index from the start of its list took
// time quadratic in the length: about a minute for this one, against a second or two (bench_archive
// shows the time).
TEST(KeyedArchiverTest, LongArraysDecodeWhole) {
    constexpr std::size_t kCount = 100000;
    const std::optional<ns::Value> value = ns::unarchiveObject(archive_sample::longArray(kCount), "root");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->count(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) {
        ASSERT_EQ((*value)[k].stringValue(), std::to_string(k)) << k;
    }
}

TEST(KeyedArchiverTest, NestingLimitAndCyclesHoldForSharedObjects) {
    // The reader follows references 64 deep at most, wherever an object is met.
    const auto chain = [](std::size_t arrays) {
        std::vector<Object> objects;
        appendChain(objects, arrays, arrays);
        objects.push_back({{}, "leaf"});
        return objects;
    };
    // The root holds a chain of `height` arrays to a leaf, and a chain of `deep` arrays that ends
    // in the first chain again.
    const auto sharedAt = [](std::size_t height, std::size_t deep) {
        std::vector<Object> objects{{{1, height + 2}, {}}};
        appendChain(objects, height, height + 1);
        objects.push_back({{}, "leaf"});
        appendChain(objects, deep, 1);
        return objects;
    };
    struct Case {
        const char* what;
        std::vector<Object> objects;
        bool decodes;
    };
    const Case cases[] = {
        {"a chain as deep as the limit", chain(64), true},
        {"a chain one deeper", chain(65), false},
        {"a shared chain met again deeper, within the limit", sharedAt(30, 30), true},
        {"a shared chain met near the root first, again too deep", sharedAt(30, 40), false},
        {"an array holding itself", {{{0}, {}}}, false},
        {"two arrays holding each other", {{{1}, {}}, {{0}, {}}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ns::unarchiveObject(archive_sample::archive(c.objects), "root").has_value(), c.decodes)
            << c.what;
    }
}

// An object of the application's own class keeps its class name and its coded keys, also inside a
// list and next to ordinary containers.
TEST(KeyedArchiverTest, ObjectsOfOwnClassesKeepTheirClassName) {
    ns::Value mark = ns::Value::dictionary({{std::string(ns::kArchivedClassKey), ns::Value("E_Mark")},
                                            {"kMarkChapter", ns::Value("3")},
                                            {"kMarkTime", ns::Value("2024-12-31")}});
    ns::Value other = mark;
    other.set(ns::kArchivedClassKey, ns::Value("Other"));
    const ns::Value list = ns::Value::array({mark, other, ns::Value::dictionary({{"k", ns::Value(1)}})});

    const auto decoded = ns::unarchiveObject(ns::archivedData(list, "root"), "root");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, list);
    EXPECT_EQ((*decoded)[0][ns::kArchivedClassKey].stringValue(), "E_Mark");
    EXPECT_EQ((*decoded)[1][ns::kArchivedClassKey].stringValue(), "Other");
    EXPECT_FALSE((*decoded)[2].has(ns::kArchivedClassKey));
}

}  // namespace
