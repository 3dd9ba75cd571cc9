/*
 * Tests BookFolder against the real file system under the home directory, covering name cleaning,
 * shelving a book with its cover, index records, chapter files and removal. Each test starts with
 * the downloads and cover folders wiped, so suffixes such as "-2" and the entries added to the
 * home tree depend only on that test. BookFolder::create returns a Shelved with a relative path
 * and a cover file name, and atRelativePath turns that path back into a folder. Index text is
 * built with indexRecord, stored with writeIndex or extendIndex, and parsed by readIndex. Chapter
 * bodies are checked through ChapterText::locate before commitChapter or readChapter accept them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Common.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Strings.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/net/TextEncoding.h"
#include "sources/download/BookFolder.h"
#include "sources/text/ChapterText.h"

namespace fs = std::filesystem;

namespace {

// Every file and folder under the home, relative to it.
std::set<std::string> treeOf(const std::string& root) {
    std::set<std::string> entries;
    std::error_code error;
    // Any error, including a missing root, ends the walk quietly, so a home that does not exist
    // yet reads as an empty tree rather than throwing.
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Entries are relative to the root, so they can be compared with strings such as
        // "Library/BooksPics/x.jpg".
        entries.insert(fs::relative(it->path(), root).string());
    }
    return entries;
}

// Builds long multibyte names: repeat("长", 100) gives 300 bytes, since each of these characters is
// three bytes in UTF-8.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

class BookFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing both trees before each test means create starts without a numeric suffix, and
        // the parent folders count as newly added in the first shelving of a test.
        fs::remove_all(BookFolder::downloadsDirectory());
        fs::remove_all(ns::appendingPathComponent(ns::libraryDirectory(), "BooksPics"));
    }

    static BookFolder scratchFolder() {
        // A fixed name inside the downloads directory; it was just wiped, so the folder starts
        // empty for every test that uses it.
        BookFolder folder(ns::appendingPathComponent(BookFolder::downloadsDirectory(), "书20160501120000"));
        EXPECT_TRUE(folder.ensureExists());
        return folder;
    }
};

TEST_F(BookFolderTest, NamesFromOutsideBecomeOneFileName) {
    // The last two cases fit a cap of 180 bytes cut at a character boundary: 60 three-byte
    // characters make exactly 180, while "a" plus 60 would make 181, so one whole character is
    // dropped and 178 bytes remain.
    const std::string wide300 = repeat("长", 100);  // 300 bytes
    struct Case {
        std::string name;
        std::string expected;
    };
    // Path separators and NUL become "_", as do leading dots, while an inner dot as in "a.b" is
    // kept. Quotes, "&" and "#" are kept as they are, since they do not change where the file
    // lands.
    const std::vector<Case> cases = {
        {"墨页试读", "墨页试读"},
        {"../x", "___x"},
        {"a/b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {"..", "__"},
        {".hidden", "_hidden"},
        {"a.b", "a.b"},
        {"刀&剑#\"双'绝'\"", "刀&剑#\"双'绝'\""},
        {wide300, repeat("长", 60)},
        {"a" + wide300, "a" + repeat("长", 59)},
    };
    for (const Case& c : cases) {
        const std::string name = BookFolder::sanitizedName(c.name);
        EXPECT_EQ(name, c.expected) << c.name;
        // Every result must also fit the byte cap and stay valid UTF-8, so truncation never splits
        // a character.
        EXPECT_LE(name.size(), BookFolder::kMaxNameBytes);
        EXPECT_TRUE(ns::isValidUtf8(name));
    }
}

TEST_F(BookFolderTest, HostileBookNamesWriteOnlyTheirFolderAndCover) {
    const std::vector<std::string> names = {
        "../x", "a/b", std::string("n\0ul", 4), repeat("长", 100), "t\rr", "p|||q", "..", "/etc/passwd"};
    const gfx::ImagePtr cover = gfx::Image::withColor(gfx::Color::fromHex("336699"));
    // Advanced by one after each book so that no two hostile names are shelved in the same second.
    double stamp = 1462075200;  // 2016-05-01
    for (const std::string& name : names) {
        // The snapshot is taken per name, so the difference below holds only what this one create
        // added.
        const std::set<std::string> before = treeOf(ns::homeDirectory());
        const auto shelved = BookFolder::create(name, stamp, cover);
        stamp += 1;
        ASSERT_TRUE(shelved) << name;
        // The returned relative path is resolved again rather than trusted, and it must land
        // directly in the downloads directory, not deeper and not outside.
        const BookFolder folder = BookFolder::atRelativePath(shelved->relativePath);
        EXPECT_TRUE(folder.isInsideDownloads()) << name;
        EXPECT_EQ(fs::path(folder.path()).parent_path(), fs::path(BookFolder::downloadsDirectory())) << name;
        EXPECT_EQ(shelved->coverFileName, folder.name() + ".jpg");

        std::set<std::string> added;
        for (const std::string& entry : treeOf(ns::homeDirectory())) {
            if (!before.contains(entry)) {
                added.insert(entry);
            }
        }
        // relativePath is relative to the Library folder, so prefixing "Library/" makes it a
        // home-relative entry like those from treeOf.
        const std::string folderEntry = "Library/" + shelved->relativePath;
        std::set<std::string> expected = {folderEntry, folderEntry + "/index.txt",
                                          "Library/BooksPics/" + shelved->coverFileName};
        // The two parent folders count as added only on the first shelving after SetUp wiped them.
        for (const char* parent : {"Library/BooksDownloads", "Library/BooksPics"}) {
            if (!before.contains(parent)) {
                expected.insert(parent);
            }
        }
        EXPECT_EQ(added, expected) << name;
        // A freshly shelved book has an index file that exists and is empty.
        EXPECT_EQ(ns::readFile(folder.indexPath()), std::optional<std::string>(""));
    }
}

// Books of one title put on the shelf in the same second get a folder and a cover each, also when
// they race for the name: an existing folder keeps its index, and a cover whose folder is gone is
// neither written over nor shared.
TEST_F(BookFolderTest, BooksOfOneTitleInTheSameSecondGetAFolderAndACoverEach) {
    // Every create in this test uses one stamp, so all of them compete for the same base folder
    // name and are told apart by suffixes.
    const double stamp = 1462075200;
    const gfx::ImagePtr red = gfx::Image::withColor(gfx::Color::fromHex("cc0000"));
    const auto first = BookFolder::create("同名", stamp, red);
    ASSERT_TRUE(first);
    const BookFolder firstFolder = BookFolder::atRelativePath(first->relativePath);
    const std::string index = BookFolder::indexRecord("第一章", 0);
    ASSERT_TRUE(firstFolder.writeIndex(index));
    const std::string firstCover = ns::readFile(firstFolder.coverPath()).value_or("");
    ASSERT_FALSE(firstCover.empty());

    const auto second =
        BookFolder::create("同名", stamp, gfx::Image::withColor(gfx::Color::fromHex("0000cc")));
    ASSERT_TRUE(second);
    // The first free suffix after the bare name is "-2"; the first book's index and cover bytes
    // must be unchanged afterwards.
    EXPECT_EQ(second->relativePath, first->relativePath + "-2");
    EXPECT_EQ(second->coverFileName, BookFolder::atRelativePath(second->relativePath).name() + ".jpg");
    EXPECT_EQ(ns::readFile(firstFolder.indexPath()), index);
    EXPECT_EQ(ns::readFile(firstFolder.coverPath()), firstCover);

    // The cover of the next name is left from a book whose folder is gone: that name is skipped,
    // with or without a cover to save.
    const std::string covers = Common::BookLocalPicDir();
    // Plants a cover for the "-3" name without its folder, so create must treat the name as taken
    // because of the cover alone.
    const std::string left =
        ns::appendingPathComponent(covers, BookFolder::folderName("同名", stamp) + "-3.jpg");
    ASSERT_TRUE(ns::writeFileAtomically(left, "left"));
    const auto fourth = BookFolder::create("同名", stamp, red);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->relativePath, first->relativePath + "-4");
    // With no image, the book is still shelved but records an empty cover name, and it still skips
    // "-3" and the already used "-4".
    const auto fifth = BookFolder::create("同名", stamp, nullptr);
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->relativePath, first->relativePath + "-5");
    EXPECT_EQ(fifth->coverFileName, "");
    EXPECT_EQ(ns::readFile(left), "left");
    EXPECT_FALSE(fs::exists(fs::path(BookFolder::downloadsDirectory()) /
                            (BookFolder::folderName("同名", stamp) + "-3")));

    // Eight at once: eight folders and eight covers.
    std::vector<std::optional<BookFolder::Shelved>> raced(8);
    std::vector<std::thread> threads;
    for (auto& shelved : raced) {
        // The init-capture builds a separate image on this thread for each iteration, so no image
        // is shared between threads.
        threads.emplace_back([&shelved, stamp, cover = gfx::Image::withColor(gfx::Color::fromHex("00cc00"))] {
            shelved = BookFolder::create("竞速", stamp, cover);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> folders;
    std::set<std::string> coverNames;
    for (const auto& shelved : raced) {
        ASSERT_TRUE(shelved);
        folders.insert(shelved->relativePath);
        coverNames.insert(shelved->coverFileName);
    }
    // Distinct counts equal to eight show that no two racing creates got the same folder or the
    // same cover.
    EXPECT_EQ(folders.size(), raced.size());
    EXPECT_EQ(coverNames.size(), raced.size());
}

TEST_F(BookFolderTest, IndexRecordsNeverSplitOrSwallowTheirFileName) {
    struct Case {
        std::string title;
        std::string record;
    };
    // Each record is title, "|||", the chapter file name, then "\r". A "|||" or "\r" inside a
    // title is rewritten into full-width bars or a space, and so are bars at the end of a title,
    // since "a|" followed by "|||" would read as "a||||" and split in the wrong place. "a|b||c"
    // keeps its bars because they cannot form a separator, and "\n" is kept.
    const std::vector<Case> cases = {
        {"第1章 开始", "第1章 开始|||0.txt\r"},
        {"", "|||1.txt\r"},
        {"甲|||乙\r丙", "甲｜｜｜乙 丙|||2.txt\r"},
        {"a|", "a｜|||3.txt\r"},
        {"a||", "a｜｜|||4.txt\r"},
        {"a|b||c", "a|b||c|||5.txt\r"},
        {"||||", "｜｜｜｜|||6.txt\r"},
        {"line\nbreak", "line\nbreak|||7.txt\r"},
    };
    std::string index;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string record = BookFolder::indexRecord(cases[k].title, static_cast<std::int64_t>(k));
        EXPECT_EQ(record, cases[k].record);
        index += record;
    }
    // A round trip through the file must give back one record per case, each pointing at its own
    // chapter file, with the rewritten titles intact.
    const BookFolder folder = scratchFolder();
    ASSERT_TRUE(folder.writeIndex(index));
    const std::vector<BookIndexRecord> records = folder.readIndex();
    ASSERT_EQ(records.size(), cases.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k].fileName, BookFolder::chapterFileName(static_cast<std::int64_t>(k)));
    }
    EXPECT_EQ(records[2].title, "甲｜｜｜乙 丙");
    EXPECT_EQ(records[1].title, "");
}

TEST_F(BookFolderTest, ReaderSplitsAtCarriageReturnsAndKeepsTwoPartPieces) {
    struct Case {
        std::string text;
        std::vector<BookIndexRecord> records;
    };
    // The reader splits at "\r" and keeps a piece only if "|||" splits it into exactly two parts.
    // It trims spaces, ideographic spaces and line breaks from both parts, accepts a final piece
    // with no "\r", and yields nothing for the undecodable bytes case.
    const std::vector<Case> cases = {
        {"", {}},
        {"a|||0.txt\rb|||1.txt\r", {{"a", "0.txt"}, {"b", "1.txt"}}},
        // A raw "\r" in a title: the piece before it is skipped, the title reads from after it.
        {"甲\r乙|||0.txt\r", {{"乙", "0.txt"}}},
        // A raw "|||" in a title gives three parts: skipped.
        {"p|||q|||0.txt\rr|||1.txt\r", {{"r", "1.txt"}}},
        {" \u3000t \n|||  2.txt \r", {{"t", "2.txt"}}},
        {"no end|||0.txt", {{"no end", "0.txt"}}},
        {"\xff\xfe|||0.txt\r", {}},
    };
    const BookFolder folder = scratchFolder();
    for (const Case& c : cases) {
        ASSERT_TRUE(folder.writeIndex(c.text));
        EXPECT_EQ(folder.readIndex(), c.records) << c.text;
    }
    // With the index gone, readIndex gives no records and readIndexText gives no value, so a
    // missing file differs from an empty one only through readIndexText.
    fs::remove(folder.indexPath());
    EXPECT_TRUE(folder.readIndex().empty());
    EXPECT_FALSE(folder.readIndexText());
}

TEST_F(BookFolderTest, ExtendingKeepsExactlyTheStoredRecords) {
    const BookFolder folder = scratchFolder();
    const std::string two = BookFolder::indexRecord("一", 0) + BookFolder::indexRecord("二", 1);
    const std::string third = BookFolder::indexRecord("三", 2);

    ASSERT_TRUE(folder.writeIndex(two));
    // The first argument is the number of records already stored; with two stored, the third
    // record is appended after them.
    ASSERT_TRUE(folder.extendIndex(2, third));
    EXPECT_EQ(ns::readFile(folder.indexPath()), two + third);

    // Records past the stored count (left by an update that ended before its count was written)
    // are replaced, so the new records still sit at their own positions.
    ASSERT_TRUE(folder.extendIndex(1, BookFolder::indexRecord("二′", 1)));
    EXPECT_EQ(ns::readFile(folder.indexPath()),
              BookFolder::indexRecord("一", 0) + BookFolder::indexRecord("二′", 1));

    // Fewer records than the stored count, or no readable index: nothing is written.
    const std::string before = *ns::readFile(folder.indexPath());
    // Asking to keep five of two stored records fails and leaves the file byte-for-byte unchanged.
    EXPECT_FALSE(folder.extendIndex(5, third));
    EXPECT_EQ(ns::readFile(folder.indexPath()), before);
    // An index that does not read back as records, or a missing one, is refused, and a missing
    // index is not created.
    ASSERT_TRUE(ns::writeFileAtomically(folder.indexPath(), "\xff\xfe|||0.txt\r"));
    EXPECT_FALSE(folder.extendIndex(0, third));
    fs::remove(folder.indexPath());
    EXPECT_FALSE(folder.extendIndex(0, third));
    EXPECT_FALSE(fs::exists(folder.indexPath()));
}

TEST_F(BookFolderTest, ResettingLeavesAnEmptyIndexOfTheFolderItself) {
    const BookFolder folder = scratchFolder();
    const fs::path index(folder.indexPath());
    // A missing index, one with records, and one that only links elsewhere all become an empty file.
    ASSERT_TRUE(folder.resetIndex());
    // symlink_status examines the link itself, so this passes only if the index is a real file
    // rather than a link to one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(index)));
    EXPECT_EQ(fs::file_size(index), 0u);
    ASSERT_TRUE(folder.writeIndex(BookFolder::indexRecord("一", 0)));
    ASSERT_TRUE(folder.resetIndex());
    EXPECT_EQ(fs::file_size(index), 0u);
    const std::string elsewhere = ns::appendingPathComponent(ns::libraryDirectory(), "elsewhere.txt");
    ASSERT_TRUE(ns::writeFileAtomically(elsewhere, ""));
    fs::remove(index);
    // An index that is a symbolic link must be replaced by a real empty file in the folder, not
    // emptied through the link.
    fs::create_symlink(elsewhere, index);
    ASSERT_TRUE(folder.resetIndex());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(index)));
    EXPECT_EQ(fs::file_size(index), 0u);
    fs::remove(elsewhere);
}

TEST_F(BookFolderTest, ChapterTextLiesWhereEachSourcePutsIt) {
    // Source 3 bodies arrive in GB18030, so those cases are encoded first; the dereference assumes
    // encoding succeeds for this fixed text.
    const auto gb = [](const std::string& utf8) {
        return *net::encodeText(utf8, net::TextEncoding::GB18030);
    };
    struct Case {
        std::int64_t source;
        std::string body;
        std::optional<std::string> text;
    };
    // Each source keeps its text in its own place: source 1 in data.content, 3 after a marker and
    // up to a closing "}]}" or the end, 4 in content, 5 in chapter.body, and 6 in the first
    // chapter's content when errno is 0. Source 2 is plain text. A missing field, a wrong type,
    // undecodable bytes, an HTML error page or an unknown source gives no text.
    const std::vector<Case> cases = {
        {1, R"({"status":0,"data":{"title":"t","content":"<p>甲</p>"}})", "<p>甲</p>"},
        {1, R"({"status":0,"data":{"title":"t"}})", std::nullopt},
        {1, R"({"data":"content"})", std::nullopt},
        {3, gb(R"({"chapter":[{"cmd":"1"}]}正文一}]}尾巴)"), "正文一"},
        {3, gb(R"({"chapter":[{"cmd":"1"}]}全文)"), "全文"},
        {3, gb(R"({"chapter":[{"cmd":"1"}]})"), std::nullopt},
        {3, gb("没有标记"), std::nullopt},
        {4, R"({"chapter_name":"n","content":"<br>乙"})", "<br>乙"},
        {5, R"({"ok":true,"chapter":{"title":"t","body":"丙"}})", "丙"},
        {5, R"({"ok":true,"chapter":"body"})", std::nullopt},
        {6, R"({"errno":0,"data":{"chapter":[{"content":"丁"},{"content":"x"}]}})", "丁"},
        {6, R"({"errno":1,"data":{"chapter":[]}})", std::nullopt},
        {2, "内置书的正文", "内置书的正文"},
        {4, "\x81\xff\xfe garbled", std::nullopt},
        {1, "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {7, R"({"content":"x"})", std::nullopt},
    };
    const BookFolder folder = scratchFolder();
    for (const Case& c : cases) {
        EXPECT_EQ(ChapterText::locate(c.body, c.source).text, c.text) << c.source << " " << c.body;
        // Every case is also stored as chapter 4, so readChapter must agree with locate on the
        // file's contents; a chapter never written, such as 99, reads as no value.
        ASSERT_TRUE(ns::writeFileAtomically(folder.chapterPath(4), c.body));
        EXPECT_EQ(folder.readChapter(4, c.source), c.text);
    }
    EXPECT_FALSE(folder.readChapter(99, 1));
}

TEST_F(BookFolderTest, OnlyAnAnswerHoldingTheChapterReplacesIt) {
    const BookFolder folder = scratchFolder();
    const std::string good = R"({"ok":true,"chapter":{"body":"旧的好章节"}})";
    ASSERT_TRUE(ns::writeFileAtomically(folder.chapterPath(3), good));

    // The length argument keeps the NUL byte in the second body. The third body is JSON cut off
    // mid-key.
    for (const std::string& bad : {std::string("<html>500</html>"), std::string("\xff\x00\x13", 3),
                                   std::string(R"({"ok":true,"chapter":{"bo)")}) {
        const std::string download = folder.chapterDownloadPath(3);
        ASSERT_TRUE(ns::writeFileAtomically(download, bad));
        // A download without a locatable chapter is refused and deleted, and the chapter already
        // in place is left exactly as it was.
        EXPECT_FALSE(folder.commitChapter(3, download, 5));
        EXPECT_FALSE(fs::exists(download));
        EXPECT_EQ(ns::readFile(folder.chapterPath(3)), good);
    }
    const std::string newer = R"({"ok":true,"chapter":{"body":"新的章节"}})";
    const std::string download = folder.chapterDownloadPath(3);
    ASSERT_TRUE(ns::writeFileAtomically(download, newer));
    // An answer that holds the chapter replaces the old file, and its download file is gone
    // afterwards.
    EXPECT_TRUE(folder.commitChapter(3, download, 5));
    EXPECT_EQ(ns::readFile(folder.chapterPath(3)), newer);
    EXPECT_FALSE(fs::exists(download));
}

TEST_F(BookFolderTest, ChaptersHandedToAWritebackAreKeptOpenOnlyUntilTheySettle) {
    const auto openFiles = [] {
        std::size_t count = 0;
        // Counts this process's open descriptors on Linux. The iterator's own descriptor is
        // counted in every call, so counts stay comparable.
        for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
            ++count;
        }
        return count;
    };
    const BookFolder folder = scratchFolder();
    const std::size_t before = openFiles();
    // Two full rounds plus three, so the loop crosses the settle point twice and ends with a
    // partial round still open.
    const std::size_t chapters = ChapterWriteback::kSettleEvery * 2 + 3;
    {
        ChapterWriteback writeback(folder.path());
        for (std::size_t n = 0; n < chapters; ++n) {
            const std::string body = R"({"ok":true,"chapter":{"body":"第)" + std::to_string(n) + R"(章"}})";
            ASSERT_TRUE(folder.commitChapterBody(static_cast<std::int64_t>(n), body, 5, &writeback));
            // Never more waiting than one round (none at all where the file system flushes each one).
            EXPECT_LT(openFiles(), before + ChapterWriteback::kSettleEvery);
        }
        EXPECT_TRUE(writeback.settle());
        // After settle every file it held is closed, so the count is back to the baseline.
        EXPECT_EQ(openFiles(), before);
        // A settled writeback takes more and settles again.
        ASSERT_TRUE(folder.commitChapterBody(0, R"({"ok":true,"chapter":{"body":"又一次"}})", 5, &writeback));
        EXPECT_TRUE(writeback.settle());
        EXPECT_EQ(openFiles(), before);
        // A writeback let go before it settled closes what it held.
        ChapterWriteback abandoned(folder.path());
        ASSERT_TRUE(folder.commitChapterBody(1, R"({"ok":true,"chapter":{"body":"放弃"}})", 5, &abandoned));
    }
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(folder.readChapter(0, 5), "又一次");
    EXPECT_EQ(folder.readChapter(1, 5), "放弃");
    EXPECT_EQ(folder.readChapter(static_cast<std::int64_t>(chapters - 1), 5),
              "第" + std::to_string(chapters - 1) + "章");
    // Exactly one file per chapter number: the rewrites of chapters 0 and 1 replaced files rather
    // than adding any, and no temporary files remain.
    EXPECT_EQ(ns::FileManager::defaultManager().contentsOfDirectory(folder.path())->size(), chapters);
}

TEST_F(BookFolderTest, LeftoversOfAnInterruptedDownloadAreSwept) {
    const BookFolder folder = scratchFolder();
    // Download names ending in ".dl-…" or ".part-…" and hidden index temporaries count as
    // leftovers. The finished chapter, the index and an unrelated file must survive.
    const std::vector<std::string> leftovers = {"3.txt.dl-12-4", "3.txt.dl-12-5.part-12-9",
                                                ".index.txt.tmp-a1b2"};
    const std::vector<std::string> kept = {"3.txt", "index.txt", "notes.txt"};
    for (const auto& name : leftovers) {
        ASSERT_TRUE(ns::writeFileAtomically(ns::appendingPathComponent(folder.path(), name), "x"));
    }
    for (const auto& name : kept) {
        ASSERT_TRUE(ns::writeFileAtomically(ns::appendingPathComponent(folder.path(), name), "x"));
    }
    folder.removeLeftovers();
    EXPECT_EQ(
        ns::FileManager::defaultManager().contentsOfDirectory(folder.path()),
        std::optional<std::vector<std::string>>(std::vector<std::string>{"3.txt", "index.txt", "notes.txt"}));
}

TEST_F(BookFolderTest, RemovesOnlyFoldersStrictlyInsideTheDownloads) {
    const auto shelved =
        BookFolder::create("删除我", 1462075200, gfx::Image::withColor(gfx::Color::fromHex("000000")));
    ASSERT_TRUE(shelved);
    const BookFolder book = BookFolder::atRelativePath(shelved->relativePath);
    ASSERT_TRUE(fs::exists(book.coverPath()));

    const std::string documents = ns::documentsDirectory();
    ASSERT_TRUE(ns::writeFileAtomically(ns::appendingPathComponent(documents, "keep.txt"), "keep"));
    const std::string outside = ns::appendingPathComponent(ns::homeDirectory(), "outside");
    fs::create_directories(outside);
    const std::string link = ns::appendingPathComponent(BookFolder::downloadsDirectory(), "link");
    fs::create_directory_symlink(outside, link);

    // Refused are the downloads root itself, spellings that normalize to it or to its parents, a
    // symbolic link inside it that points outside, and folders elsewhere in the home. None of them
    // may count as inside or be removed.
    const std::vector<std::string> refused = {
        BookFolder::downloadsDirectory(),
        BookFolder::downloadsDirectory() + "/",
        BookFolder::downloadsDirectory() + "/..",
        BookFolder::downloadsDirectory() + "/../../Documents",
        BookFolder::downloadsDirectory() + "/.",
        link,
        outside,
        ns::libraryDirectory(),
    };
    for (const std::string& path : refused) {
        EXPECT_FALSE(BookFolder(path).isInsideDownloads()) << path;
        EXPECT_FALSE(BookFolder(path).remove()) << path;
    }
    EXPECT_TRUE(fs::exists(ns::appendingPathComponent(documents, "keep.txt")));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(book.path()));

    // Removing a real book folder also deletes its cover, while the downloads directory remains.
    EXPECT_TRUE(book.remove());
    EXPECT_FALSE(fs::exists(book.path()));
    EXPECT_FALSE(fs::exists(book.coverPath()));
    EXPECT_TRUE(fs::exists(BookFolder::downloadsDirectory()));
}

}  // namespace
