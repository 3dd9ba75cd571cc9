// The disk model itself: what it lets a power cut do to writes that were not made durable, and
// what it keeps for writes that were. Without these the power-cut trial could pass because the
// model loses nothing.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PowerCutDisk.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileOperations.h"
#include "platform/foundation/Paths.h"

namespace {

using Kind = PowerCutDisk::Kind;

constexpr int kCuts = 64;
const std::string kChapter(6000, 'c');

// A chapter written as the given steps write it, then an index naming it written whole.
struct Case {
    const char* name;
    Kind kind;
    std::function<void(const std::string& folder)> steps;
    // Whether every image is sound; otherwise at least one image must not be.
    bool alwaysSound;
    std::function<bool(const PowerCutDisk::Image&)> sound;
};

// Writes a new file through the installed calls; `flush` runs on its descriptor before it is closed.
void writeNew(const std::string& path, const std::string& bytes, const std::function<void(int)>& flush) {
    ns::FileOperations& files = ns::fileOperations();
    const int fd = files.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ns::writeAll(fd, bytes));
    if (flush) {
        flush(fd);
    }
    files.close(fd);
}

void fdatasyncFile(int fd) {
    ns::fileOperations().fdatasync(fd);
}

void waitForWriteback(int fd) {
    ns::fileOperations().syncFileRange(
        fd, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void startWriteback(int fd) {
    ns::fileOperations().syncFileRange(fd, SYNC_FILE_RANGE_WRITE);
}

// The chapter, written with `flush`, renamed into place, then named by an index.
std::function<void(const std::string&)> chapterThenIndex(std::function<void(int)> flush) {
    return [flush](const std::string& folder) {
        writeNew(folder + "/1.txt.dl", kChapter, flush);
        ns::fileOperations().rename((folder + "/1.txt.dl").c_str(), (folder + "/1.txt").c_str());
        ASSERT_TRUE(ns::writeFileAtomically(folder + "/index.txt", "1.txt"));
    };
}

// Named by the index means whole.
bool indexedChapterWhole(const PowerCutDisk::Image& image) {
    const auto index = image.files.find("book/index.txt");
    if (index == image.files.end() || *index->second != "1.txt") {
        return true;
    }
    const auto chapter = image.files.find("book/1.txt");
    return chapter != image.files.end() && *chapter->second == kChapter;
}

// A chapter replaced by a new file renamed over it, never flushed, and its folder flushed.
void replaceByRename(const std::string& folder) {
    writeNew(folder + "/0.txt.dl", kChapter + "new", nullptr);
    ns::fileOperations().rename((folder + "/0.txt.dl").c_str(), (folder + "/0.txt").c_str());
    ns::syncDirectory(folder.c_str());
}

// The replaced chapter is the old one or the new one, whole.
bool oldOrNewWhole(const PowerCutDisk::Image& image) {
    const auto chapter = image.files.find("book/0.txt");
    return chapter != image.files.end() &&
           (*chapter->second == "old" || *chapter->second == kChapter + "new");
}

bool keepsNewName(const PowerCutDisk::Image& image) {
    return image.files.count("book/2.txt") != 0;
}

TEST(PowerCutDisk, LosesWhatWasNotMadeDurableAndKeepsWhatWas) {
    const std::vector<Case> cases = {
        {"posix, flushed before the rename", Kind::Posix, chapterThenIndex(fdatasyncFile), true,
         indexedChapterWhole},
        {"posix, never flushed: the rename can land before the data", Kind::Posix, chapterThenIndex(nullptr),
         false, indexedChapterWhole},
        {"journal, write-back waited for before the index", Kind::Journal,
         [](const std::string& folder) {
             ns::FileOperations& files = ns::fileOperations();
             const int fd = files.open((folder + "/1.txt.dl").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             ASSERT_TRUE(ns::writeAll(fd, kChapter));
             startWriteback(fd);
             files.rename((folder + "/1.txt.dl").c_str(), (folder + "/1.txt").c_str());
             waitForWriteback(fd);
             files.close(fd);
             ASSERT_TRUE(ns::writeFileAtomically(folder + "/index.txt", "1.txt"));
         },
         true, indexedChapterWhole},
        {"journal, write-back only started", Kind::Journal, chapterThenIndex(startWriteback), false,
         indexedChapterWhole},
        {"posix, a flushed file whose folder was not flushed can lose its name", Kind::Posix,
         [](const std::string& folder) { writeNew(folder + "/2.txt", kChapter, fdatasyncFile); }, false,
         keepsNewName},
        {"posix, a folder flushed after its new name keeps it", Kind::Posix,
         [](const std::string& folder) {
             writeNew(folder + "/2.txt", kChapter, fdatasyncFile);
             ns::syncDirectory(folder.c_str());
         },
         true, keepsNewName},
        {"journal, a rename over a file carries the new file's data", Kind::Journal, replaceByRename, true,
         oldOrNewWhole},
        {"posix, a rename over a file without a flush can tear it", Kind::Posix, replaceByRename, false,
         oldOrNewWhole},
    };

    const std::string base = ns::appendingPathComponent(ns::homeDirectory(), "disk-model");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int soundImages = 0;
        for (int seed = 0; seed < kCuts; ++seed) {
            const std::string root = base + "/" + std::to_string(seed);
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root + "/book");
            std::ofstream(root + "/book/0.txt") << "old";
            PowerCutDisk disk(root, c.kind, static_cast<std::uint64_t>(seed));
            {
                InstalledDisk installed(disk);
                c.steps(root + "/book");
                // The power goes at one more call after the steps.
                disk.cutAt({disk.operationCount() + 1}, nullptr);
                ns::syncDirectory(root.c_str());
            }
            const std::vector<PowerCutDisk::Image> images = disk.takeImages();
            ASSERT_EQ(images.size(), 1u);
            soundImages += c.sound(images.front()) ? 1 : 0;
            EXPECT_EQ(disk.strangers(), 0u);
        }
        if (c.alwaysSound) {
            EXPECT_EQ(soundImages, kCuts);
        } else {
            EXPECT_LT(soundImages, kCuts);
        }
    }
}

}  // namespace
