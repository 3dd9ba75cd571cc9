/*
 * Opens a shelf book that ships as an archive, unpacking it the first time it is opened. open
 * stores the book and its row, then posts openNow to the main run loop, bound to the shelf's
 * lifetime. openNow unpacks when the unzipped folder is missing, rereads the row from the database
 * and hands a reader to the shelf's cover flight. unpack extracts the archive into the book
 * folder, and readCatalogue fills m_chapters and m_chapterFiles from index.txt. moveChapter then
 * moves each chapter file into the unzipped folder, named by its catalogue position, and openNow
 * dismisses the HUD on each of its early returns.
 */
#include "shelf/ShelfBuiltInBooks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/PathSafety.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/kit/HUD.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLViewController.h"
#include "sources/download/BookFolder.h"

namespace {

// The absolute book folder of a row, when its stored path names a folder below the library folder
// (relative, each step an ordinary name).
std::optional<std::string> bookFolderOf(const BookModel& book) {
    const std::string& relative = book.bookDownloadLocalPath;
    // Empty and absolute paths fail here, before any component is checked.
    bool safe = !relative.empty() && relative.front() != '/';
    // Using start <= size lets the piece after the last slash be checked too, even when it is
    // empty. For "books/x", the first pass checks "books" (start 0, end 5), the second checks "x"
    // (start 6, end 7), and start then becomes 8, past size 7, which ends the loop.
    for (std::size_t start = 0; safe && start <= relative.size();) {
        // find returns npos when no slash is left; clamping it to size makes the last piece run to
        // the end of the string.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        safe = ns::isSafePathComponent(std::string_view(relative).substr(start, end - start));
        start = end + 1;
    }
    if (!safe) {
        DebugLog("book folder outside the library: %@", relative);
        return std::nullopt;
    }
    return Common::saveBookPath(relative);
}

// Creates the unpacked folder when missing; false when it cannot be made.
bool ensureFolder(const std::string& folder) {
    // Intermediates::Yes also creates any missing parent folders.
    if (ns::FileManager::defaultManager().createDirectory(folder, ns::Intermediates::Yes)) {
        return true;
    }
    DebugLog("Create downloadDir ERROR:%@", "the folder could not be created");
    DebugLog("picDir Path:%@", folder);
    return false;
}

}  // namespace

std::optional<std::string> ShelfBuiltInBooks::unzippedFolder(const std::string& bookName) {
    const std::optional<std::string> relative = BookFolder::unzippedRelativePath(bookName);
    if (!relative) {
        DebugLog("book name unfit for a folder: %@", bookName);
        return std::nullopt;
    }
    return Common::saveBookPath(*relative);
}

void ShelfBuiltInBooks::open(const std::shared_ptr<BookModel>& book, std::int64_t row) {
    m_book = book;
    m_row = row;
    // openNow reads m_book and m_row only when it runs, so a second open before then replaces
    // both, and the queued step opens the later book.
    ns::RunLoop::main().post(m_shelf.lifetime().bind([this] { openNow(); }));
}

void ShelfBuiltInBooks::openNow() {
    // A local copy, because m_book is reassigned below and restored from this copy when the reread
    // fails.
    const std::shared_ptr<BookModel> tapped = m_book;
    if (!tapped) {
        kit::HUD::dismiss();
        return;
    }
    const std::optional<std::string> unpacked = unzippedFolder(tapped->bookName);
    if (!unpacked) {
        kit::HUD::dismiss();
        return;
    }
    // Any existing directory counts as already unpacked, and the archive is not looked at again.
    if (ns::FileManager::defaultManager().isDirectory(*unpacked)) {
        DebugLog("已经解压了，兄弟可以阅读了");
    } else {
        DebugLog("没有解压开始解压");
        unpack(tapped);
    }

    // The row again, with the counts the unpacking wrote.
    m_book = DataController::getABookDataFromDL(tapped->bookName, tapped->BookAuthor, tapped->bookSource);
    // The lookup yields null when no row matches name, author and source; either way the tapped
    // book is put back so m_book stays non-null.
    if (!m_book || m_book->bookDownloadStatus == 0) {
        // Nothing to open: the loading message must not stay up over the shelf.
        m_book = tapped;
        kit::HUD::dismiss();
        return;
    }

    // Clears the row's new flag (0) before the reader is built.
    DataController::updateBookIsNew(m_book->bookName, m_book->BookAuthor, 0, tapped->bookSource);
    ShelfCoverFlight& flight = m_shelf.coverFlight();
    if (flight.isFlying()) {
        // Another book's cover is on its way: its reader stays the one the shelf presents, and this
        // opening ends here.
        kit::HUD::dismiss();
        return;
    }
    const std::shared_ptr<LookChapterViewController> reader = flight.makeReader();
    if (!reader) {
        kit::HUD::dismiss();
        return;
    }
    // The row just reread, not the tapped copy, is what the reader opens.
    reader->openShelfBook(m_book, true);
    reader->bookPath = ns::format("/%@/%@", BookFolder::kUnzippedFolderName, m_book->bookName);
    // Section 0, with the row narrowed to int for the index path.
    const ui::IndexPath path{0, static_cast<int>(m_row)};
    ui::CollectionView& collection = m_shelf.collectionView();
    // Layout first, so cellForItem looks at cells placed for the current data.
    collection.layoutIfNeeded();
    auto* cell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(path));
    if (!cell || !cell->oneBook) {
        kit::HUD::dismiss();
        return;
    }
    // The reader takes its name and author from the cell's own book, not from the reread row.
    reader->DLViewCellNo = path;
    reader->bookName = cell->oneBook->bookName;
    reader->bookAuthor = cell->oneBook->BookAuthor;
    // The flight starts from the cell's cover.
    flight.takeOff(m_book, path, *cell);
}

void ShelfBuiltInBooks::unpack(const std::shared_ptr<BookModel>& book) {
    // The name must be a single safe component, because it becomes both "<name>.zip" and the
    // unzipped folder's name.
    if (!book || !ns::isSafePathComponent(book->bookName)) {
        return;
    }
    const std::optional<std::string> folder = bookFolderOf(*book);
    if (!folder) {
        return;
    }
    const std::string archivePath = *folder + ns::format("/%@.zip", book->bookName);
    DebugLog("zip包路径 %@", archivePath);
    std::unique_ptr<ns::ZipArchive> archive = ns::ZipArchive::open(archivePath);
    DebugLog("strPath = %@", archive ? *folder : std::string());
    if (!archive) {
        return;
    }
    // Entries that extractAll refuses are only logged; an overall failure stops before any file is
    // moved or any row is written.
    const ns::ZipArchive::Extraction extraction = archive->extractAll(*folder);
    for (const std::string& refused : extraction.refused) {
        DebugLog("archive entry refused: %@", refused);
    }
    if (!extraction.ok) {
        return;
    }
    const std::optional<std::string> unpacked = unzippedFolder(book->bookName);
    if (!unpacked) {
        return;
    }
    // The result is ignored here; moveChapter calls ensureFolder again and skips its chapter when
    // the folder is still missing.
    ensureFolder(*unpacked);
    if (!readCatalogue(*book)) {
        // Only this return and the normal end close the archive explicitly; the other returns
        // leave it to the unique_ptr.
        archive->close();
        return;
    }

    auto& files = ns::FileManager::defaultManager();
    const std::string indexTarget = ns::appendingPathComponent(*unpacked, BookFolder::kIndexFileName);
    // The catalogue moves first, and a failure stops before the row counts are written or any
    // chapter is moved.
    if (!files.moveItem(ns::format("%@/index.txt", *folder), indexTarget)) {
        DebugLog("移动index 时发生错误 不进行下面的操作");
        return;
    }
    // Counts every catalogue record, so a repeated title is counted twice.
    const auto count = static_cast<std::int64_t>(m_chapters.size());
    DataController::updateBookDownloadStatus(book->bookPK, count, book->bookUpdateTime);
    DataController::updateBookSubCount(book->bookPK, count);

    for (const ns::Value& title : m_chapters) {
        moveChapter(*book, m_chapterFiles[title.stringValue()].stringValue(), title.stringValue());
    }
    // A listing that fails yields an empty list, so no item is marked.
    for (const std::string& entry :
         files.contentsOfDirectory(*unpacked).value_or(std::vector<std::string>{})) {
        // Each item in the unpacked folder is marked for exclusion from backup.
        Common::addSkipBackupAttributeToItemAtURL(ns::format("%@/%@", *unpacked, entry));
    }
    archive->close();
}

bool ShelfBuiltInBooks::readCatalogue(const BookModel& book) {
    const std::optional<std::string> folder = bookFolderOf(book);
    DebugLog("index 路径 %@", folder.value_or(""));
    // With no safe book folder there is nothing to read, and the read-failure path below is taken.
    const std::optional<std::string> text =
        folder ? ns::readFile(ns::format("%@/index.txt", *folder)) : std::nullopt;
    if (!text) {
        // Takes down the loading message of the opening.
        m_shelf.lifetime().after(1.0, [] { kit::HUD::dismiss(); });
        DebugLog("open bookPath is fail %@", "the catalogue could not be read");
        return false;
    }
    // Both lists are reset first, so chapters() reflects only the latest book read.
    m_chapters.clear();
    m_chapterFiles = ns::Value::dictionary();
    for (BookIndexRecord& record : BookFolder::recordsOf(*text)) {
        m_chapters.emplace_back(record.title);
        // A repeated title is appended twice to m_chapters, but m_chapterFiles keeps only the file
        // name of its last record.
        m_chapterFiles.set(record.title, ns::Value(std::move(record.fileName)));
    }
    if (m_chapters.empty() || m_chapterFiles.empty()) {
        DebugLog("这本书没有章节");
        return false;
    }
    return true;
}

void ShelfBuiltInBooks::moveChapter(const BookModel& book,
                                    const std::string& fileName,
                                    const std::string& chapterName) {
    const std::optional<std::string> unpacked = unzippedFolder(book.bookName);
    const std::optional<std::string> folder = bookFolderOf(book);
    // Every call re-derives both folders and makes sure the target folder exists.
    if (!unpacked || !folder || !ensureFolder(*unpacked)) {
        return;
    }
    // Linear search; a title that appears more than once always maps to its first position.
    const auto found = std::find_if(m_chapters.begin(), m_chapters.end(), [&](const ns::Value& title) {
        return title.stringValue() == chapterName;
    });
    if (found == m_chapters.end()) {
        return;
    }
    // The position sets the target name: the third title, for example, gives n = 2.
    const auto n = static_cast<std::int64_t>(found - m_chapters.begin());
    const std::string target = ns::appendingPathComponent(*unpacked, BookFolder::chapterFileName(n));
    const std::string source = ns::format("%@/%@", *folder, fileName);
    DebugLog("%@", source);
    // A catalogue line names a plain file of this folder and nothing else (a link would be moved
    // as a link and read through later); the target's name is our own.
    std::error_code error;
    // symlink_status does not follow links, so a link, a missing file or a status error all fail
    // the regular-file test.
    if (!ns::isSafePathComponent(fileName) ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(source, error))) {
        DebugLog("Unable to move file: %@", "not a file of the book folder");
        return;
    }
    // A failed move is only logged; the remaining chapters still move.
    if (!ns::FileManager::defaultManager().moveItem(source, target)) {
        DebugLog("Unable to move file: %@", "the file could not be moved");
    }
}
