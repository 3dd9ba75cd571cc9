#include "sources/download/BookFolder.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Common.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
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

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `inner` resolved lies strictly below `outer` resolved.
bool liesStrictlyInside(const std::string& inner, const std::string& outer) {
    std::error_code error;
    const fs::path resolvedInner = fs::weakly_canonical(fs::path(inner), error);
    if (error) {
        return false;
    }
    const fs::path resolvedOuter = fs::weakly_canonical(fs::path(outer), error);
    if (error) {
        return false;
    }
    auto innerPart = resolvedInner.begin();
    for (auto outerPart = resolvedOuter.begin(); outerPart != resolvedOuter.end(); ++outerPart) {
        if (outerPart->empty()) {
            continue;  // the trailing "" of a path that ends in "/"
        }
        if (innerPart == resolvedInner.end() || *innerPart != *outerPart) {
            return false;
        }
        ++innerPart;
    }
    // Something below the outer folder must remain, and it must not be "" (the folder itself).
    for (; innerPart != resolvedInner.end(); ++innerPart) {
        if (!innerPart->empty()) {
            return true;
        }
    }
    return false;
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

// Whether the write-back of a file on this file system can be started now and waited for later:
// ext4 in its default ordered mode commits the metadata of a file's blocks (the allocation, the
// end of an unwritten extent) only with or after its data, and its journal commits in order, so once
// a file's write-back has been waited for, the next flush of anything (the index) makes the file
// and its rename durable too. Other file systems get each chapter flushed on its own.
bool canDeferFlush(int fd) {
    constexpr long kExt4Magic = 0xEF53;
    struct statfs volume {};
    return ::fstatfs(fd, &volume) == 0 && static_cast<long>(volume.f_type) == kExt4Magic;
}

// Writes `bytes` into a new file at `path`, marked as excluded from backups, and puts it on its way
// to the disk: flushed before this returns, or, with a `writeback` and a file system that allows
// it, its write-back started and the open file handed to `writeback`. False (and nothing left
// behind) when it cannot be written whole.
bool writeNewFile(const std::string& path, std::string_view bytes, ChapterWriteback* writeback) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool written = ns::writeAll(fd, bytes);
    // A file system that refuses the mark still keeps the chapter.
    if (written) {
        ns::setExcludedFromBackup(fd);
    }
    if (written && writeback != nullptr && canDeferFlush(fd) &&
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) {
        writeback->add(fd);
        return true;
    }
    if (written && ::fdatasync(fd) != 0) {
        written = false;
    }
    if (::close(fd) != 0) {
        written = false;
    }
    if (!written) {
        ::unlink(path.c_str());
    }
    return written;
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
    return ns::appendingPathComponent(ns::appendingPathComponent(ns::libraryDirectory(), "BooksPics"),
                                      name() + ".jpg");
}

bool BookFolder::isInsideDownloads() const {
    return liesStrictlyInside(m_path, downloadsDirectory());
}

// ---- Writing ----

std::optional<BookFolder::Shelved> BookFolder::create(std::string_view bookName,
                                                      double shelvedAt,
                                                      const gfx::ImagePtr& cover) {
    const std::string folder = folderName(bookName, shelvedAt);
    const BookFolder book(ns::appendingPathComponent(downloadsDirectory(), folder));
    if (!ns::FileManager::defaultManager().createDirectory(book.path(), ns::Intermediates::Yes)) {
        return std::nullopt;
    }
    book.writeIndex("");
    Shelved shelved;
    shelved.relativePath = relativePath(folder);
    shelved.coverFileName = cover ? book.saveCover(cover) : "";
    return shelved;
}

bool BookFolder::ensureExists() const {
    const auto& files = ns::FileManager::defaultManager();
    if (files.exists(m_path)) {
        return files.isDirectory(m_path);
    }
    return files.createDirectory(m_path, ns::Intermediates::Yes);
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
    // Flushed, which also commits what the chapters it names left to commit (ChapterWriteback).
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
    if (!body || !ChapterText::locate(*body, source)) {
        std::remove(downloadPath.c_str());
        return false;
    }
    return moveIntoPlace(n, downloadPath);
}

bool BookFolder::moveIntoPlace(std::int64_t n, const std::string& downloadPath) const {
    if (std::rename(downloadPath.c_str(), chapterPath(n).c_str()) != 0) {
        std::remove(downloadPath.c_str());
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
        ::close(fd);
    }
}

void ChapterWriteback::add(int fd) {
    std::vector<int> due;
    {
        std::lock_guard guard(m_mutex);
        m_open.push_back(fd);
        if (m_open.size() < kSettleEvery) {
            return;
        }
        due.swap(m_open);
    }
    if (!waitAndClose(std::move(due), true)) {
        std::lock_guard guard(m_mutex);
        m_failed = true;
    }
}

bool ChapterWriteback::settle() {
    std::vector<int> due;
    bool failed = false;
    {
        std::lock_guard guard(m_mutex);
        due.swap(m_open);
        failed = m_failed;
    }
    return waitAndClose(std::move(due), false) && !failed;
}

bool ChapterWriteback::waitAndClose(std::vector<int> fds, bool commit) {
    bool ok = true;
    for (const int fd : fds) {
        // Waiting for the write-back also waits for ext4 to mark the blocks written.
        if (::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
            0) {
            ok = false;
        }
        if (::close(fd) != 0) {
            ok = false;
        }
    }
    if (commit) {
        const int folder = ::open(m_folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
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
            files.removeItem(ns::appendingPathComponent(m_path, entry));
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
    const std::string cover = coverPath();
    const std::string covers = ns::appendingPathComponent(ns::libraryDirectory(), "BooksPics");
    if (liesStrictlyInside(cover, covers) && files.exists(cover) && !files.isDirectory(cover)) {
        files.removeItem(cover);
    }
    return removed;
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
    std::vector<BookIndexRecord> records;
    const std::optional<std::string> text = readIndexText();
    if (!text) {
        return records;
    }
    for (const std::string& piece : ns::split(*text, "\r")) {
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
