#include "sources/download/BookRemoval.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/BookModel.h"
#include "core/Common.h"
#include "core/DebugLog.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileOperations.h"
#include "platform/foundation/PathSafety.h"
#include "platform/foundation/Paths.h"
#include "sources/download/BookFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteExtension = ".note";
// How a note marks each path's kind, in front of the path.
constexpr char kFolderMark = 'F';
constexpr char kCoverMark = 'C';

std::string coversDirectory() {
    return ns::appendingPathComponent(ns::libraryDirectory(), BookFolder::kCoversFolderName);
}

// A name no other removal of this or an earlier run has: the process, the time and a counter.
std::string freshId() {
    static std::atomic<unsigned long long> counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + "-" +
           std::to_string(counter.fetch_add(1));
}

std::string noteText(const std::vector<BookRemoval::File>& files) {
    std::string text;
    for (const BookRemoval::File& file : files) {
        text.push_back(file.kind == BookRemoval::File::Kind::Folder ? kFolderMark : kCoverMark);
        text.append(file.path);
        text.push_back('\0');
    }
    return text;
}

// The files a note names; an entry of an unknown kind is skipped.
std::vector<BookRemoval::File> notedFiles(std::string_view text) {
    std::vector<BookRemoval::File> files;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        const std::string_view entry = text.substr(0, end);
        if (entry.size() > 1 && (entry[0] == kFolderMark || entry[0] == kCoverMark)) {
            files.push_back(
                {entry[0] == kFolderMark ? BookRemoval::File::Kind::Folder : BookRemoval::File::Kind::Cover,
                 std::string(entry.substr(1))});
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return files;
}

std::string notePath(const std::string& id) {
    return ns::appendingPathComponent(BookRemoval::directory(), id + std::string(kNoteExtension));
}

void dropNote(const std::string& id) {
    ns::fileOperations().unlink(notePath(id).c_str());
}

// Files being written (a note's temporary file) start with a dot.
bool isBeingWritten(std::string_view name) {
    return name.starts_with(".");
}

}  // namespace

std::string BookRemoval::directory() {
    return ns::appendingPathComponent(ns::libraryDirectory(), kFolderName);
}

std::vector<BookRemoval::File> BookRemoval::filesOf(const BookModel& row) {
    std::vector<File> files;
    if (!row.bookDownloadLocalPath.empty()) {
        files.push_back({File::Kind::Folder, row.bookDownloadLocalPath});
    }
    if (!row.bookCoverLocalPath.empty()) {
        files.push_back({File::Kind::Cover, row.bookCoverLocalPath});
    }
    if (row.isBuiltIn()) {
        // A name that cannot stand as a folder's was never unpacked under it.
        if (const std::optional<std::string> unpacked = BookFolder::unzippedRelativePath(row.bookName)) {
            files.push_back({File::Kind::Folder, *unpacked});
        }
    }
    return files;
}

BookRemoval::BookRemoval(const BookModel& row) : m_id(freshId()), m_files(filesOf(row)) {
    if (m_files.empty()) {
        return;
    }
    // The note's own flush and its folder's make it durable before the row can go.
    const std::string folder = directory();
    m_noted = ns::FileManager::defaultManager().createDirectory(folder, ns::Intermediates::Yes) &&
              ns::writeFileAtomically(notePath(m_id), noteText(m_files));
    if (!m_noted) {
        DebugLog("删除记录未能写入: %@", folder);
    }
}

BookRemoval::Removed BookRemoval::takeAway() {
    const Removed removed = takeAwayAll(m_id, m_files);
    if (m_noted) {
        dropNote(m_id);
        m_noted = false;
    }
    return removed;
}

void BookRemoval::cancel() {
    if (m_noted) {
        dropNote(m_id);
        m_noted = false;
    }
}

BookRemoval::Removed BookRemoval::takeAwayAll(const std::string& id, const std::vector<File>& files) {
    ns::FileManager::defaultManager().createDirectory(directory(), ns::Intermediates::Yes);
    Removed removed;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const File& file = files[k];
        const bool gone =
            takeAwayOne(file, ns::appendingPathComponent(directory(), id + "-" + std::to_string(k)));
        // The row's own folder is the first; an unpacked copy is not reported.
        if (file.kind == File::Kind::Folder && k == 0) {
            removed.folder = gone;
        } else if (file.kind == File::Kind::Cover) {
            removed.cover = gone;
        }
    }
    // The renames reach the disk before the note that would redo them goes.
    for (const std::string& folder :
         {directory(), BookFolder::downloadsDirectory(), coversDirectory(),
          ns::appendingPathComponent(ns::libraryDirectory(), BookFolder::kUnzippedFolderName)}) {
        ns::syncDirectory(folder.c_str());
    }
    return removed;
}

bool BookRemoval::takeAwayOne(const File& file, const std::string& target) {
    const auto& files = ns::FileManager::defaultManager();
    const std::string library = ns::libraryDirectory();
    std::string path;
    if (file.kind == File::Kind::Folder) {
        path = Common::saveBookPath(file.path);
        const bool inside = ns::liesStrictlyInside(path, BookFolder::downloadsDirectory()) ||
                            ns::liesStrictlyInside(
                                path, ns::appendingPathComponent(library, BookFolder::kUnzippedFolderName));
        if (!inside) {
            DebugLog("书籍目录不在书库内，不删除: %@", file.path);
            return false;
        }
        if (!files.exists(path)) {
            return false;
        }
    } else {
        path = coversDirectory() + "/" + file.path;
        if (!files.exists(path)) {
            return false;
        }
        if (!ns::liesStrictlyInside(path, coversDirectory()) || files.isDirectory(path)) {
            DebugLog("封面不在封面目录内，不删除: %@", file.path);
            return false;
        }
    }
    if (ns::fileOperations().rename(path.c_str(), target.c_str()) == 0) {
        return true;
    }
    // Where it cannot be moved (no removal folder), it is removed where it lies, as it always was.
    return files.removeItem(path);
}

void BookRemoval::emptyTaken() {
    const std::string folder = directory();
    const auto names = ns::FileManager::defaultManager().contentsOfDirectory(folder);
    if (!names) {
        return;
    }
    for (const std::string& name : *names) {
        if (isBeingWritten(name) || name.ends_with(kNoteExtension)) {
            continue;
        }
        const std::string taken = ns::appendingPathComponent(folder, name);
        if (!ns::liesStrictlyInside(taken, folder)) {
            continue;
        }
        // remove_all removes a link, never what it points at.
        std::error_code error;
        fs::remove_all(taken, error);
    }
}

void BookRemoval::finishInterrupted(const std::optional<std::vector<std::shared_ptr<BookModel>>>& shelf) {
    const std::string folder = directory();
    const auto names = ns::FileManager::defaultManager().contentsOfDirectory(folder);
    if (!names) {
        return;
    }
    std::set<std::pair<File::Kind, std::string>> named;
    if (shelf) {
        for (const auto& row : *shelf) {
            if (!row) {
                continue;
            }
            for (const File& file : filesOf(*row)) {
                named.emplace(file.kind, file.path);
            }
        }
    }
    for (const std::string& name : *names) {
        const std::string path = ns::appendingPathComponent(folder, name);
        if (isBeingWritten(name)) {
            // A note a kill interrupted before it was in place: its row was never deleted.
            ns::fileOperations().unlink(path.c_str());
            continue;
        }
        if (!shelf || !name.ends_with(kNoteExtension)) {
            continue;
        }
        const std::string id = name.substr(0, name.size() - kNoteExtension.size());
        std::vector<File> unnamed;
        for (File& file : notedFiles(ns::readFile(path).value_or(""))) {
            if (!named.contains({file.kind, file.path})) {
                unnamed.push_back(std::move(file));
            }
        }
        // Under names of their own: the interrupted run may have moved some already under the note's.
        takeAwayAll(freshId(), unnamed);
        dropNote(id);
    }
    ns::syncDirectory(folder.c_str());
}
