// What a launch does with the deletes a kill interrupted after their note was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "core/Common.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "sources/download/BookFolder.h"
#include "sources/download/BookRemoval.h"

namespace fs = std::filesystem;

namespace {

// A shelf row of a book folder with one chapter and a cover.
std::shared_ptr<BookModel> shelvedBook(const std::string& name) {
    const auto shelved =
        BookFolder::create(name, 1462075200, gfx::Image::withColor(gfx::Color::fromHex("336699")));
    EXPECT_TRUE(shelved);
    if (!shelved) {
        return nullptr;
    }
    const BookFolder folder = BookFolder::atRelativePath(shelved->relativePath);
    EXPECT_TRUE(folder.writeIndex(BookFolder::indexRecord("第一章", 0)));
    EXPECT_TRUE(ns::writeFileAtomically(folder.chapterPath(0), "{}"));
    auto row = std::make_shared<BookModel>();
    row->bookName = name;
    row->bookDownloadLocalPath = shelved->relativePath;
    row->bookCoverLocalPath = shelved->coverFileName;
    return row;
}

bool inPlace(const BookModel& row) {
    const BookFolder folder = BookFolder::atRelativePath(row.bookDownloadLocalPath);
    return fs::is_regular_file(folder.chapterPath(0)) && fs::is_regular_file(folder.indexPath()) &&
           fs::is_regular_file(ns::appendingPathComponent(Common::BookLocalPicDir(), row.bookCoverLocalPath));
}

bool gone(const BookModel& row) {
    return !fs::exists(Common::saveBookPath(row.bookDownloadLocalPath)) &&
           !fs::exists(ns::appendingPathComponent(Common::BookLocalPicDir(), row.bookCoverLocalPath));
}

std::vector<std::string> removalEntries() {
    return ns::FileManager::defaultManager()
        .contentsOfDirectory(BookRemoval::directory())
        .value_or(std::vector<std::string>{});
}

}  // namespace

// Three deletes were killed after their notes: the first book's row went, the second's stayed, and
// the third's folder name holds a line break (it must stay one path, not two). Without the shelf
// nothing moves; with it, the files of rows that are gone leave their places, the second book and
// files named by the front of the third's name stay, and the notes go. Emptying then leaves
// nothing in the removal folder.
TEST(BookRemoval, ALaunchFinishesWhatANoteNamesAndNoRowNames) {
    for (const char* folder :
         {BookFolder::kDownloadsFolderName, BookFolder::kCoversFolderName, BookRemoval::kFolderName}) {
        fs::remove_all(ns::appendingPathComponent(ns::libraryDirectory(), folder));
    }
    const auto deleted = shelvedBook("删掉的书");
    const auto kept = shelvedBook("留下的书");
    const auto broken = shelvedBook("断行\n的书");
    ASSERT_TRUE(deleted && kept && broken);
    // What the third note would name if it split at the break: "BooksDownloads/断行" and the cover
    // "断行", which no row names.
    const std::string frontFolder = Common::saveBookPath(BookFolder::relativePath("断行"));
    const std::string frontCover = ns::appendingPathComponent(Common::BookLocalPicDir(), "断行");
    fs::create_directories(frontFolder);
    ASSERT_TRUE(ns::writeFileAtomically(frontFolder + "/0.txt", "x"));
    ASSERT_TRUE(ns::writeFileAtomically(frontCover, "x"));
    // A note a kill cut short before it was renamed into place.
    fs::create_directories(BookRemoval::directory());
    ASSERT_TRUE(
        ns::writeFileAtomically(ns::appendingPathComponent(BookRemoval::directory(), ".x.note.tmp-1"), "F"));
    for (const auto& row : {deleted, kept, broken}) {
        BookRemoval interrupted(*row);
    }
    ASSERT_EQ(removalEntries().size(), 4u);

    BookRemoval::finishInterrupted(std::nullopt);
    EXPECT_TRUE(inPlace(*deleted));
    EXPECT_TRUE(inPlace(*broken));
    EXPECT_EQ(removalEntries().size(), 3u) << "the notes wait for a launch that reads the shelf";

    BookRemoval::finishInterrupted(std::vector<std::shared_ptr<BookModel>>{kept});
    EXPECT_TRUE(gone(*deleted));
    EXPECT_TRUE(gone(*broken));
    EXPECT_TRUE(inPlace(*kept));
    EXPECT_TRUE(fs::exists(frontFolder + "/0.txt"));
    EXPECT_TRUE(fs::exists(frontCover));
    for (const std::string& entry : removalEntries()) {
        EXPECT_FALSE(entry.ends_with(".note") || entry.starts_with(".")) << entry;
    }
    EXPECT_EQ(removalEntries().size(), 4u) << "two folders and two covers taken away";

    BookRemoval::emptyTaken();
    EXPECT_TRUE(removalEntries().empty());
    EXPECT_TRUE(inPlace(*kept));
}
