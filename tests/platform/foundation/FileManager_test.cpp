/*
 * Checks the path helpers and FileManager against real folders. It covers the sandbox folders
 * derived from MOYE_HOME, the path-string functions, and creating, copying, moving, listing and
 * removing items. It also covers atomic writes that either replace a file whole or leave it
 * untouched, and the backup-exclusion mark. The fixture gives each test a fresh folder named after
 * the test and removes it afterwards.
 */
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include "platform/foundation/Paths.h"

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            ns::temporaryDirectory() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fm.removeItem(root);
        ASSERT_TRUE(fm.createDirectory(root));
    }
    void TearDown() override { fm.removeItem(root); }

    ns::FileManager& fm = ns::FileManager::defaultManager();
    std::string root;
};

TEST(Paths, SandboxFollowsMoyeHomeAndIsCreated) {
    // MOYE_HOME must already be set when this test starts. It is restored at the end so later
    // tests see their own home.
    const std::string original = std::getenv("MOYE_HOME");
    const std::string other = original + "/other-home/";
    setenv("MOYE_HOME", other.c_str(), 1);
    // The trailing slash on the new home is dropped, and each sandbox folder is created under it
    // when first asked for.
    EXPECT_EQ(ns::homeDirectory(), original + "/other-home");
    for (const std::string& dir : {ns::libraryDirectory(), ns::cachesDirectory(), ns::preferencesDirectory(),
                                   ns::documentsDirectory(), ns::temporaryDirectory()}) {
        EXPECT_TRUE(ns::FileManager::defaultManager().isDirectory(dir)) << dir;
        EXPECT_TRUE(dir.starts_with(original + "/other-home/")) << dir;
    }
    EXPECT_EQ(ns::cachesDirectory(), original + "/other-home/Library/Caches");
    setenv("MOYE_HOME", original.c_str(), 1);
    EXPECT_EQ(ns::documentsDirectory(), original + "/Documents");
}

TEST(Paths, PathHelpersBehaveAsNSString) {
    // A trailing slash on the base and a leading one on the component collapse into one. A path
    // ending in a slash still has a last component, and a dot-file has no extension.
    EXPECT_EQ(ns::appendingPathComponent("/a/b/", "/c"), "/a/b/c");
    EXPECT_EQ(ns::appendingPathComponent("", "c"), "c");
    EXPECT_EQ(ns::appendingPathComponent("/", "c"), "/c");
    EXPECT_EQ(ns::lastPathComponent("/a/书名.txt"), "书名.txt");
    EXPECT_EQ(ns::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(ns::lastPathComponent("/"), "/");
    EXPECT_EQ(ns::deletingLastPathComponent("/a/b.txt"), "/a");
    EXPECT_EQ(ns::deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(ns::deletingLastPathComponent("b"), "");
    EXPECT_EQ(ns::pathExtension("/a.d/c.tar.gz"), "gz");
    EXPECT_EQ(ns::pathExtension("/a.d/c"), "");
    EXPECT_EQ(ns::pathExtension(".hidden"), "");
    EXPECT_EQ(ns::deletingPathExtension("/a/c.txt"), "/a/c");
    EXPECT_EQ(ns::appendingPathExtension("/a/c", "txt"), "/a/c.txt");
}

TEST_F(FileManagerTest, CreatesCopiesMovesListsAndRemoves) {
    const std::string dir = root + "/书/1";
    ASSERT_TRUE(fm.createDirectory(dir));
    // Creating a directory that already exists succeeds. With Intermediates::No, a missing parent
    // makes creation fail.
    EXPECT_TRUE(fm.createDirectory(dir));  // already there is fine
    EXPECT_FALSE(fm.createDirectory(root + "/x/y", ns::Intermediates::No));
    ASSERT_TRUE(ns::writeFileAtomically(dir + "/0.txt", "第一章"));
    ASSERT_TRUE(ns::writeFileAtomically(dir + "/index.txt", ""));

    EXPECT_TRUE(fm.exists(dir + "/0.txt"));
    EXPECT_FALSE(fm.isDirectory(dir + "/0.txt"));
    EXPECT_TRUE(fm.isDirectory(dir));
    // Each of the three Chinese characters takes three bytes in UTF-8, hence 9. Listings come back
    // sorted, and listing a file fails.
    EXPECT_EQ(fm.fileSize(dir + "/0.txt"), 9u);
    EXPECT_EQ(fm.contentsOfDirectory(dir), (std::vector<std::string>{"0.txt", "index.txt"}));
    EXPECT_FALSE(fm.contentsOfDirectory(dir + "/0.txt"));
    const auto attributes = fm.attributesOfItem(dir);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->isDirectory);
    EXPECT_GT(attributes->modificationDate, 1.5e9);

    ASSERT_TRUE(fm.copyItem(root + "/书", root + "/copy"));
    EXPECT_EQ(ns::readFile(root + "/copy/1/0.txt"), "第一章");
    // Neither copy nor move overwrites an existing destination.
    EXPECT_FALSE(fm.copyItem(root + "/书", root + "/copy"));  // destination exists
    EXPECT_FALSE(fm.moveItem(root + "/copy", root + "/书"));
    ASSERT_TRUE(fm.moveItem(root + "/copy", root + "/moved"));
    EXPECT_FALSE(fm.exists(root + "/copy"));
    EXPECT_TRUE(fm.exists(root + "/moved/1/index.txt"));

    EXPECT_TRUE(fm.removeItem(root + "/moved"));
    EXPECT_FALSE(fm.exists(root + "/moved"));
    // Removing or reading an item that is already gone fails, and so does reading a folder as a
    // file.
    EXPECT_FALSE(fm.removeItem(root + "/moved"));
    EXPECT_FALSE(ns::readFile(root + "/moved/1/0.txt"));
    EXPECT_FALSE(ns::readFile(root));
}

TEST_F(FileManagerTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries) {
    const std::string path = root + "/chapter.txt";
    ASSERT_TRUE(ns::writeFileAtomically(path, "old text"));
    ASSERT_TRUE(ns::writeFileAtomically(path, std::string(100000, 'x')));
    EXPECT_EQ(ns::readFile(path)->size(), 100000u);
    ASSERT_TRUE(ns::writeFileAtomically(path, "new"));
    EXPECT_EQ(ns::readFile(path), "new");
    EXPECT_EQ(fm.contentsOfDirectory(root), (std::vector<std::string>{"chapter.txt"}));

    // A failed write (the target is a folder) reports failure and leaves nothing behind.
    ASSERT_TRUE(fm.createDirectory(root + "/folder"));
    // Writing onto a folder, or into a folder that does not exist, fails. The listing shows that
    // neither attempt leaves a temporary file behind.
    EXPECT_FALSE(ns::writeFileAtomically(root + "/folder", "x"));
    EXPECT_FALSE(ns::writeFileAtomically(root + "/missing/file.txt", "x"));
    EXPECT_EQ(fm.contentsOfDirectory(root), (std::vector<std::string>{"chapter.txt", "folder"}));
}

TEST_F(FileManagerTest, FailedWriteNeverTruncatesTheExistingFile) {
    const std::string path = root + "/keep.txt";
    ASSERT_TRUE(ns::writeFileAtomically(path, "good chapter"));
    // A file-size limit makes the write fail halfway (as a full disk would), even for root.
    struct rlimit saved {};
    // SIGXFSZ is ignored, so writing past the 4-byte limit fails with an error instead of killing
    // the test process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = ns::writeFileAtomically(path, "a much longer replacement text");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // With the limit already back, the old handler is restored before any assertion, so gtest's
    // output and later tests are not held to four bytes.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    // The old text survives whole, and the half-written temporary is gone.
    EXPECT_EQ(ns::readFile(path), "good chapter");
    EXPECT_EQ(fm.contentsOfDirectory(root), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(FileManagerTest, ExcludedFromBackupMark) {
    const std::string path = root + "/BooksDB.sqlite";
    // Marking fails for a path that does not exist and succeeds for both a file and a folder.
    EXPECT_FALSE(ns::setExcludedFromBackup(path));  // nothing there
    ASSERT_TRUE(ns::writeFileAtomically(path, "db"));
    EXPECT_TRUE(ns::setExcludedFromBackup(path));
    EXPECT_TRUE(ns::setExcludedFromBackup(root));
}

}  // namespace
