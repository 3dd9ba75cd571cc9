#include "sources/download/BookFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/Common.h"
#include "core/DebugLog.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileOperations.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/PathSafety.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Strings.h"
#include "sources/text/ChapterText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "|||";
constexpr std::string_view kFullWidthBar = "\xEF\xBD\x9C";  // ｜
// Marks the files a chapter answer streams into before it is moved into place.
constexpr std::string_view kDownloadMark = ".dl-";
constexpr std::string_view kIndexTemporaryPrefix = ".index.txt.tmp-";
// How many names a new book folder tries: the plain one, then "-2" to "-999" after it.
constexpr int kMaxNameAttempts = 999;

enum class NewFolder { Made, Taken, Failed };

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// "<digits>.txt" followed by the download mark: what an interrupted chapter answer leaves.
bool isChapterLeftover(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    return name.substr(digits).starts_with(std::string(".txt") + std::string(kDownloadMark));
}

// Writes `bytes` into a new file at `path`, marked as excluded from backups, and puts it on its way
// to the disk: flushed before this returns, or, with a `writeback` and a file system that commits
// in order (ns::FileOperations::commitsInOrder), its write-back started and the open file handed to
// `writeback`: once that write-back has been waited for, the next flush of anything (the index)
// makes the file and its rename durable too. False (and nothing left behind) when it cannot be
// written whole.
bool writeNewFile(const std::string& path, std::string_view bytes, ChapterWriteback* writeback) {
    ns::FileOperations& files = ns::fileOperations();
    const int fd = files.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool written = ns::writeAll(fd, bytes);
    // A file system that refuses the mark still keeps the chapter.
    if (written) {
        ns::setExcludedFromBackup(fd);
    }
    if (written && writeback != nullptr && files.commitsInOrder(fd) &&
        files.syncFileRange(fd, SYNC_FILE_RANGE_WRITE) == 0) {
        writeback->add(fd);
        return true;
    }
    if (written && files.fdatasync(fd) != 0) {
        written = false;
    }
    if (files.close(fd) != 0) {
        written = false;
    }
    if (!written) {
        files.unlink(path.c_str());
    }
    return written;
}

// Flushes the data of the file at `path`. False when it cannot.
bool flushFile(const std::string& path) {
    ns::FileOperations& files = ns::fileOperations();
    const int fd = files.open(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool flushed = files.fdatasync(fd) == 0;
    return files.close(fd) == 0 && flushed;
}

// Creates the folder at `path` (and its missing parents) and flushes its parent, so that the
// folder is still there after a power cut. With `mustBeNew` anything already at `path` is Taken;
// without, a folder there counts as made.
NewFolder makeFolder(const std::string& path, bool mustBeNew) {
    const auto& manager = ns::FileManager::defaultManager();
    const std::string parent = ns::deletingLastPathComponent(path);
    if (!parent.empty() && !manager.createDirectory(parent, ns::Intermediates::Yes)) {
        return NewFolder::Failed;
    }
    // mkdir() never takes over an existing name: of two creators racing for it, one gets EEXIST.
    if (ns::fileOperations().mkdir(path.c_str(), 0777) != 0) {
        const bool inUse = errno == EEXIST;
        if (inUse && mustBeNew) {
            return NewFolder::Taken;
        }
        return inUse && manager.isDirectory(path) ? NewFolder::Made : NewFolder::Failed;
    }
    ns::syncDirectory(parent.empty() ? "." : parent.c_str());
    return NewFolder::Made;
}

}  // namespace

// ---- Names and places ----

std::string BookFolder::downloadsDirectory() {
    return ns::appendingPathComponent(ns::libraryDirectory(), kDownloadsFolderName);
}

std::string BookFolder::sanitizedName(std::string_view bookName) {
    std::string name(bookName);
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    // A name of dots alone would name the folder itself or its parent; a leading dot hides it.
    for (char& c : name) {
        if (c != '.') {
            break;
        }
        c = '_';
    }
    if (name.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && isContinuationByte(name[cut])) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

std::string BookFolder::folderName(std::string_view bookName, double shelvedAt) {
    return sanitizedName(bookName) + ns::Date::format(shelvedAt, "yyyyMMddHHmmss");
}

std::optional<std::string> BookFolder::unzippedRelativePath(std::string_view bookName) {
    if (!ns::isSafePathComponent(bookName)) {
        return std::nullopt;
    }
    return std::string(kUnzippedFolderName) + "/" + std::string(bookName);
}

std::string BookFolder::relativePath(std::string_view folderName) {
    return ns::format("BooksDownloads/%@", folderName);
}

std::string BookFolder::chapterFileName(std::int64_t n) {
    return ns::format("%zd.txt", n);
}

std::string BookFolder::indexRecord(std::string_view title, std::int64_t n) {
    std::string safe;
    safe.reserve(title.size() + 8);
    for (std::size_t i = 0; i < title.size();) {
        const char c = title[i];
        if (c == '\r') {
            safe.push_back(' ');
            ++i;
            continue;
        }
        if (c != '|') {
            safe.push_back(c);
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < title.size() && title[i + run] == '|') {
            ++run;
        }
        // A run of three reads as the separator; a run at the end joins the separator after it.
        const bool dangerous = run >= kSeparator.size() || i + run == title.size();
        for (std::size_t k = 0; k < run; ++k) {
            if (dangerous) {
                safe.append(kFullWidthBar);
            } else {
                safe.push_back('|');
            }
        }
        i += run;
    }
    return safe + std::string(kSeparator) + chapterFileName(n) + "\r";
}

BookFolder::BookFolder(std::string absolutePath) : m_path(std::move(absolutePath)) {}

BookFolder BookFolder::atRelativePath(std::string_view bookDownloadLocalPath) {
    return BookFolder(Common::saveBookPath(std::string(bookDownloadLocalPath)));
}

std::string BookFolder::name() const {
    return ns::lastPathComponent(m_path);
}

std::string BookFolder::indexPath() const {
    return ns::appendingPathComponent(m_path, kIndexFileName);
}

std::string BookFolder::chapterPath(std::int64_t n) const {
    return ns::appendingPathComponent(m_path, chapterFileName(n));
}

std::string BookFolder::coverPath() const {
    return ns::appendingPathComponent(ns::appendingPathComponent(ns::libraryDirectory(), kCoversFolderName),
                                      name() + ".jpg");
}

bool BookFolder::isInsideDownloads() const {
    return ns::liesStrictlyInside(m_path, downloadsDirectory());
}

// ---- Writing ----

std::optional<BookFolder::Shelved> BookFolder::create(std::string_view bookName,
                                                      double shelvedAt,
                                                      const gfx::ImagePtr& cover) {
    const std::string stamped = folderName(bookName, shelvedAt);
    const std::optional<std::string> jpeg = cover ? cover->jpegData(1.0) : std::nullopt;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string name = attempt == 1 ? stamped : ns::format("%@-%d", stamped, attempt);
        const BookFolder book(ns::appendingPathComponent(downloadsDirectory(), name));
        if (!book.isInsideDownloads()) {
            return std::nullopt;
        }
        const NewFolder made = makeFolder(book.path(), true);
        if (made == NewFolder::Failed) {
            return std::nullopt;
        }
        if (made == NewFolder::Taken) {
            continue;
        }
        // The cover's name goes with the folder's: a cover of that name (a book's whose folder is
        // gone, or a file put there by hand) is never written over, the next name is taken instead.
        Common::BookLocalPicDir();
        const ns::NewFile saved = jpeg ? ns::writeNewFileAtomically(book.coverPath(), *jpeg)
                                  : ns::FileManager::defaultManager().exists(book.coverPath())
                                      ? ns::NewFile::Taken
                                      : ns::NewFile::Failed;
        if (saved == ns::NewFile::Taken) {
            ::rmdir(book.path().c_str());
            continue;
        }
        if (!book.writeIndex("")) {
            book.remove();
            return std::nullopt;
        }
        Shelved shelved;
        shelved.relativePath = relativePath(name);
        // A cover that could not be saved leaves the row without one, as before.
        shelved.coverFileName = saved == ns::NewFile::Written ? name + ".jpg" : "";
        return shelved;
    }
    DebugLog("no free folder name for %@", stamped);
    return std::nullopt;
}

bool BookFolder::ensureExists() const {
    const auto& files = ns::FileManager::defaultManager();
    if (files.exists(m_path)) {
        return files.isDirectory(m_path);
    }
    return makeFolder(m_path, false) == NewFolder::Made;
}

bool BookFolder::resetIndex() const {
    // An index that is empty already (a book just put on the shelf has one) stays as it is.
    std::error_code error;
    const fs::path index(indexPath());
    if (fs::is_regular_file(fs::symlink_status(index, error)) && fs::file_size(index, error) == 0 && !error) {
        return true;
    }
    // Replaced in one step: the folder is never without an index.
    return writeIndex("");
}

bool BookFolder::writeIndex(std::string_view indexText) const {
    // The chapters the index names must be on the disk under their names before it is. Where the
    // file system commits in order, the index's own flush commits what they left to commit
    // (ChapterWriteback); elsewhere the folder is flushed first.
    ns::FileOperations& files = ns::fileOperations();
    const int folder = files.open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
        if (!files.commitsInOrder(folder)) {
            files.fsync(folder);
        }
        files.close(folder);
    }
    return ns::writeFileAtomically(indexPath(), indexText);
}

bool BookFolder::extendIndex(std::int64_t keep, std::string_view newRecords) const {
    const std::optional<std::string> text = readIndexText();
    if (!text || keep < 0) {
        return false;
    }
    // The end of the keep-th record. Records are written without "\r" inside, so each "\r" ends one.
    std::size_t end = 0;
    for (std::int64_t k = 0; k < keep; ++k) {
        const std::size_t at = text->find('\r', end);
        if (at == std::string::npos) {
            return false;
        }
        end = at + 1;
    }
    std::string extended = text->substr(0, end);
    extended.append(newRecords);
    return writeIndex(extended);
}

std::string BookFolder::chapterDownloadPath(std::int64_t n) const {
    static std::atomic<unsigned long long> counter = 0;
    return chapterPath(n) + std::string(kDownloadMark) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool BookFolder::commitChapter(std::int64_t n, const std::string& downloadPath, std::int64_t source) const {
    const std::optional<std::string> body = ns::readFile(downloadPath);
    if (!body || !ChapterText::locate(*body, source) || !flushFile(downloadPath)) {
        ns::fileOperations().unlink(downloadPath.c_str());
        return false;
    }
    // Flushed first: the chapter's new name never reaches the disk ahead of its text.
    return moveIntoPlace(n, downloadPath);
}

bool BookFolder::moveIntoPlace(std::int64_t n, const std::string& downloadPath) const {
    ns::FileOperations& files = ns::fileOperations();
    if (files.rename(downloadPath.c_str(), chapterPath(n).c_str()) != 0) {
        files.unlink(downloadPath.c_str());
        return false;
    }
    return true;
}

bool BookFolder::commitChapterBody(std::int64_t n,
                                   std::string_view body,
                                   std::int64_t source,
                                   ChapterWriteback* writeback) const {
    if (!ChapterText::locate(body, source)) {
        return false;
    }
    // Written beside the chapter under a download name (which removeLeftovers knows), then moved
    // over it in one step: a reader or a crash sees the old chapter or the new one, never a part.
    const std::string downloadPath = chapterDownloadPath(n);
    return writeNewFile(downloadPath, body, writeback) && moveIntoPlace(n, downloadPath);
}

// ---- Chapters on their way to the disk ----

ChapterWriteback::ChapterWriteback(std::string folderPath) : m_folderPath(std::move(folderPath)) {}

ChapterWriteback::~ChapterWriteback() {
    for (const int fd : m_open) {
        ns::fileOperations().close(fd);
    }
}

void ChapterWriteback::add(int fd) {
    std::vector<int> due;
    {
        ns::MutexLock guard(m_mutex);
        m_open.push_back(fd);
        if (m_open.size() < kSettleEvery) {
            return;
        }
        due.swap(m_open);
    }
    if (!waitAndClose(std::move(due), true)) {
        ns::MutexLock guard(m_mutex);
        m_failed = true;
    }
}

bool ChapterWriteback::settle() {
    std::vector<int> due;
    bool failed = false;
    {
        ns::MutexLock guard(m_mutex);
        due.swap(m_open);
        failed = m_failed;
    }
    return waitAndClose(std::move(due), false) && !failed;
}

bool ChapterWriteback::waitAndClose(std::vector<int> fds, bool commit) {
    ns::FileOperations& files = ns::fileOperations();
    bool ok = true;
    for (const int fd : fds) {
        // Waiting for the write-back also waits for ext4 to mark the blocks written.
        if (files.syncFileRange(
                fd, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
            ok = false;
        }
        if (files.close(fd) != 0) {
            ok = false;
        }
    }
    if (commit) {
        ns::syncDirectory(m_folderPath.c_str());
    }
    return ok;
}

void BookFolder::removeLeftovers() const {
    const auto& files = ns::FileManager::defaultManager();
    const auto names = files.contentsOfDirectory(m_path);
    if (!names) {
        return;
    }
    for (const std::string& entry : *names) {
        if (isChapterLeftover(entry) || std::string_view(entry).starts_with(kIndexTemporaryPrefix)) {
            const std::string leftover = ns::appendingPathComponent(m_path, entry);
            if (ns::fileOperations().unlink(leftover.c_str()) != 0) {
                files.removeItem(leftover);
            }
        }
    }
}

bool BookFolder::hasCover() const {
    return gfx::Image::fromFile(coverPath()) != nullptr;
}

std::string BookFolder::saveCover(const gfx::ImagePtr& image) const {
    return Common::saveBookCover(image, name());
}

void BookFolder::excludeAllFromBackup(
    const std::function<bool(std::string_view entry)>& alreadyExcluded) const {
    Common::addSkipBackupAttributeToItemAtURL(indexPath());
    const auto names = ns::FileManager::defaultManager().contentsOfDirectory(m_path);
    if (!names) {
        return;
    }
    for (const std::string& entry : *names) {
        if (alreadyExcluded && alreadyExcluded(entry)) {
            continue;
        }
        Common::addSkipBackupAttributeToItemAtURL(ns::format("%@/%@", m_path, entry));
    }
}

bool BookFolder::remove() const {
    if (!isInsideDownloads()) {
        return false;
    }
    const auto& files = ns::FileManager::defaultManager();
    const bool removed = files.removeItem(m_path);
    removeCoverFile(coverPath());
    return removed;
}

std::optional<bool> BookFolder::removeCoverFile(const std::string& cover) {
    const auto& files = ns::FileManager::defaultManager();
    const std::string covers = ns::appendingPathComponent(ns::libraryDirectory(), kCoversFolderName);
    if (!ns::liesStrictlyInside(cover, covers) || !files.exists(cover) || files.isDirectory(cover)) {
        return std::nullopt;
    }
    return files.removeItem(cover);
}

// ---- Reading ----

std::optional<std::string> BookFolder::readIndexText() const {
    std::optional<std::string> text = ns::readFile(indexPath());
    if (!text || !ns::isValidUtf8(*text)) {
        return std::nullopt;
    }
    return text;
}

std::vector<BookIndexRecord> BookFolder::readIndex() const {
    const std::optional<std::string> text = readIndexText();
    return text ? recordsOf(*text) : std::vector<BookIndexRecord>{};
}

std::vector<BookIndexRecord> BookFolder::recordsOf(std::string_view indexText) {
    std::vector<BookIndexRecord> records;
    for (const std::string& piece : ns::split(indexText, "\r")) {
        const std::vector<std::string> parts = ns::split(piece, kSeparator);
        if (parts.size() != 2) {
            continue;
        }
        records.push_back({ns::trim(parts[0]), ns::trim(parts[1])});
    }
    return records;
}

std::optional<std::string> BookFolder::readChapter(std::int64_t k, std::int64_t source) const {
    const std::optional<std::string> body = ns::readFile(ns::format("%@/%zd.txt", m_path, k));
    if (!body) {
        return std::nullopt;
    }
    return ChapterText::locate(*body, source).text;
}
