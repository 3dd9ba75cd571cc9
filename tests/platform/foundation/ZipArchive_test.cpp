/*
 * Builds small archives with hostile entry names, links and damaged bytes, then extracts them into
 * a fresh per-test folder. Each test checks both the Extraction report (which entries were written
 * and which refused) and the files actually on disk, so that nothing escapes the folder. The path
 * checks that extraction relies on are also tested directly.
 */
#include "platform/foundation/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathSafety.h"
#include "platform/foundation/Paths.h"
#include "support/ZipSample.h"

namespace fs = std::filesystem;

namespace {

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the root after the current test keeps tests from sharing files, and clearing it
        // first drops leftovers from an interrupted run.
        root = ns::temporaryDirectory() + "/zip-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root + "/box/target");
    }
    void TearDown() override { fs::remove_all(root); }

    // Every regular file below root, as a path relative to it.
    std::set<std::string> filesBelowRoot() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // symlink_status keeps a link from counting as a directory, so a planted link shows up
            // in the set as a plain entry.
            if (!fs::is_directory(entry.symlink_status())) {
                found.insert(fs::relative(entry.path(), root).string());
            }
        }
        return found;
    }

    std::string root;
};

// Replaces the name "nul?.txt" in the archive's headers by one holding a NUL in place of the "?",
// which the writer (taking names as C strings) cannot write itself.
void putNulInNames(const std::string& path) {
    std::string bytes = ns::readFile(path).value_or("");
    const std::string marked = "nul?.txt";
    // Searching again from at + 1 reaches every copy of the name; index 3 is the '?' in
    // "nul?.txt".
    for (std::size_t at = bytes.find(marked); at != std::string::npos; at = bytes.find(marked, at + 1)) {
        bytes[at + 3] = '\0';
    }
    ASSERT_TRUE(ns::writeFileAtomically(path, bytes));
}

TEST_F(ZipArchiveTest, EntriesThatWouldLeaveTheFolderAreRefusedAndTheRestWritten) {
    const std::string archive = root + "/book.zip";
    ASSERT_TRUE(zip_sample::write(archive, {
                                               {"index.txt", "一|||a.txt\r"},
                                               {"../evil.txt", "x"},
                                               {"/tmp-abs-evil.txt", "x"},
                                               {"sub/../../evil2.txt", "x"},
                                               {"sub\\..\\..\\evil3.txt", "x"},
                                               {"C:/evil4.txt", "x"},
                                               {"nul?.txt", "x"},
                                               {"..", "x"},
                                               {"sub/a.txt", "正文"},
                                               {"folder/", ""},
                                           }));
    putNulInNames(archive);

    auto zip = ns::ZipArchive::open(archive);
    ASSERT_TRUE(zip);
    const ns::ZipArchive::Extraction result = zip->extractAll(root + "/box/target");
    zip->close();

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, (std::vector<std::string>{"index.txt", "sub/a.txt"}));
    // Of the ten entries, two are written, the directory entry folder/ is only created, and the
    // other seven are refused.
    EXPECT_EQ(result.refused.size(), 7u);
    EXPECT_EQ(filesBelowRoot(),
              (std::set<std::string>{"book.zip", "box/target/index.txt", "box/target/sub/a.txt"}));
    EXPECT_TRUE(fs::is_directory(root + "/box/target/folder"));
    EXPECT_EQ(ns::readFile(root + "/box/target/sub/a.txt"), "正文");
    // The absolute name must not have been written at the filesystem root either.
    EXPECT_FALSE(fs::exists("/tmp-abs-evil.txt"));
}

TEST_F(ZipArchiveTest, ALinkInTheFolderDoesNotLeadAWriteOutside) {
    fs::create_directories(root + "/outside");
    fs::create_directory_symlink(root + "/outside", root + "/box/target/link");
    fs::create_symlink(root + "/outside/file.txt", root + "/box/target/file.txt");
    const std::string archive = root + "/book.zip";
    // link/deeper/x.txt passes through a directory link and file.txt would write through a file
    // link; both lead into outside.
    ASSERT_TRUE(zip_sample::write(archive, {{"link/deeper/x.txt", "x"}, {"file.txt", "x"}, {"ok.txt", "y"}}));

    auto zip = ns::ZipArchive::open(archive);
    ASSERT_TRUE(zip);
    const ns::ZipArchive::Extraction result = zip->extractAll(root + "/box/target");

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, (std::vector<std::string>{"ok.txt"}));
    EXPECT_EQ(result.refused, (std::vector<std::string>{"link/deeper/x.txt", "file.txt"}));
    // Nothing reached the link targets, so outside stays empty.
    EXPECT_TRUE(fs::is_empty(root + "/outside"));
}

TEST_F(ZipArchiveTest, ExtractionOverwritesAndMakesTheFolder) {
    const std::string archive = root + "/book.zip";
    ASSERT_TRUE(zip_sample::write(archive, {{"a.txt", "new"}}));
    // The old content is longer than the new, so an exact read of "new" shows the file was
    // replaced rather than written over in place.
    ASSERT_TRUE(ns::writeFileAtomically(root + "/box/target/a.txt", "old and longer"));

    auto zip = ns::ZipArchive::open(archive);
    ASSERT_TRUE(zip);
    EXPECT_TRUE(zip->extractAll(root + "/box/target").ok);
    EXPECT_EQ(ns::readFile(root + "/box/target/a.txt"), "new");
    // A destination that does not exist yet is created along with its parents.
    EXPECT_TRUE(zip->extractAll(root + "/box/fresh/deeper").ok);
    EXPECT_EQ(ns::readFile(root + "/box/fresh/deeper/a.txt"), "new");
}

TEST_F(ZipArchiveTest, MissingDamagedAndClosedArchives) {
    EXPECT_FALSE(ns::ZipArchive::open(root + "/none.zip"));
    ASSERT_TRUE(ns::writeFileAtomically(root + "/text.zip", "not an archive at all"));
    EXPECT_FALSE(ns::ZipArchive::open(root + "/text.zip"));

    // An entry whose stored bytes were spoilt fails its checksum: the extraction says so.
    const std::string archive = root + "/book.zip";
    ASSERT_TRUE(zip_sample::write(archive, {{"a.txt", std::string(4000, 'z') + "tail"}}));
    std::string bytes = *ns::readFile(archive);
    // XOR with 0x55 always changes a byte, so both bytes surely differ from what was written.
    bytes[40] = static_cast<char>(bytes[40] ^ 0x55);
    bytes[41] = static_cast<char>(bytes[41] ^ 0x55);
    ASSERT_TRUE(ns::writeFileAtomically(archive, bytes));
    auto zip = ns::ZipArchive::open(archive);
    ASSERT_TRUE(zip);
    // Opening still succeeds; the damage only shows when the entry is extracted.
    EXPECT_FALSE(zip->extractAll(root + "/box/target").ok);

    zip->close();
    // Once closed, the archive can no longer extract and reports failure instead.
    EXPECT_FALSE(zip->extractAll(root + "/box/target").ok);
}

TEST(PathSafety, ComponentsAndPlaces) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Any "..", even inside a name like "a..b", a separator of either kind, an empty name or an
    // embedded NUL makes a component unsafe.
    const Case cases[] = {
        {"星河长歌", true}, {"1.txt", true},
        {"A&B #1", true},   {"", false},
        {".", false},       {"..", false},
        {"a..b", false},    {"a/b", false},
        {"a\\b", false},    {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ns::isSafePathComponent(c.name), c.safe) << c.name;
    }
    EXPECT_TRUE(ns::liesStrictlyInside("/a/b/c", "/a/b"));
    // A folder is not strictly inside itself, with or without a trailing slash.
    EXPECT_FALSE(ns::liesStrictlyInside("/a/b", "/a/b/"));
    // A path that climbs out through ".." is not inside, even though it starts with the folder.
    EXPECT_FALSE(ns::liesStrictlyInside("/a/b/../c", "/a/b"));
    // Containment is checked on whole components, so /a/bc is not inside /a/b despite the shared
    // prefix.
    EXPECT_FALSE(ns::liesStrictlyInside("/a/bc", "/a/b"));
}

}  // namespace
