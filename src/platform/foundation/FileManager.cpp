/*
 * Implements the file manager's queries and moves on top of std::filesystem, plus free functions
 * that read a whole file, write files durably, move unreadable files aside, and set or test a
 * backup-exclusion extended attribute. Both durable writers follow the same path.
 * writeTemporaryBeside writes and fsyncs a uniquely named hidden file in the target's folder.
 * writeFileAtomically then renames that file over the target, while writeNewFileAtomically
 * hard-links it to the new name, and both flush the folder with syncDirectory. The writes,
 * flushes, renames and unlinks on that path go through fileOperations(), so an installed
 * FileOperations sees each step in order; readFile, moveAside and the link() calls use the system
 * directly.
 */
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "platform/foundation/FileOperations.h"

namespace fs = std::filesystem;

namespace ns {

namespace {

constexpr const char* BackupAttribute = "user.com.apple.metadata:com_apple_backup_excludeItem";
constexpr const char* BackupAttributeValue = "com.apple.backupd";

// Eight characters drawn from 36 lowercase letters and digits. Each thread seeds its own generator
// once, so concurrent writers share no generator state and need no lock.
std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s += alphabet[generator() % 36];
    }
    return s;
}

}  // namespace

// Loops because write may accept fewer bytes than asked: each call's count is dropped from the
// front of the view until it is empty. EINTR retries the same call; any other negative result
// returns false with an unknown prefix already written. An empty view returns true without calling
// write.
bool writeAll(int fd, std::string_view bytes) {
    FileOperations& files = fileOperations();
    while (!bytes.empty()) {
        const ssize_t n = files.write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A function-local static, created on first use (thread-safe since C++11) and shared by every
// caller; the class has no fields.
FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

bool FileManager::exists(const std::string& path) const {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symbolic link counts as existing; any
    // error, such as denied search permission on a parent, counts as absent.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

bool FileManager::isDirectory(const std::string& path) const {
    std::error_code ec;
    // Follows symbolic links, unlike exists(), so a link to a folder is a directory; errors give
    // false.
    return fs::is_directory(path, ec);
}

bool FileManager::createDirectory(const std::string& path, Intermediates intermediates) const {
    std::error_code ec;
    if (intermediates == Intermediates::Yes) {
        fs::create_directories(path, ec);
    } else {
        fs::create_directory(path, ec);
    }
    // Errors from creation are ignored and success is judged by what is there afterwards: an
    // existing folder returns true, and an existing regular file at the path returns false.
    return isDirectory(path);
}

bool FileManager::removeItem(const std::string& path) const {
    // The empty path is refused before remove_all is called, and a missing item is reported as
    // false rather than success.
    if (path.empty() || !exists(path)) {
        return false;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    // Both the error and presence afterwards are checked, since remove_all can stop part way
    // through a tree.
    return !ec && !exists(path);
}

bool FileManager::moveItem(const std::string& from, const std::string& to) const {
    // Checked before the rename because a POSIX rename would silently replace an existing `to`.
    if (!exists(from) || exists(to)) {
        return false;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) {
        return true;
    }
    // Only EXDEV falls back to copying; any other rename error fails with nothing moved.
    if (ec != std::errc::cross_device_link) {
        return false;
    }
    // Another file system: copy, then remove the original.
    if (!copyItem(from, to)) {
        return false;
    }
    // If removing the original fails after a good copy, the result is false and both copies
    // remain.
    return removeItem(from);
}

bool FileManager::copyItem(const std::string& from, const std::string& to) const {
    if (!exists(from) || exists(to)) {
        return false;
    }
    std::error_code ec;
    // copy_symlinks copies links as links instead of their targets; recursive descends into
    // folders.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        // A failed copy may have created part of `to`; since `to` did not exist before, removing
        // it leaves nothing behind.
        fs::remove_all(to, ignored);
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path) const {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Advances with increment(ec) so a read error part way gives nothing instead of a partial
    // list; the iterator never yields "." or "..".
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return std::nullopt;
        }
        names.push_back(it->path().filename().string());
    }
    // Byte-wise order, so the listing does not depend on the order the file system returns entries
    // in.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<FileAttributes> FileManager::attributesOfItem(const std::string& path) const {
    struct stat st {};
    // stat follows symbolic links, so the attributes describe the target and a dangling link gives
    // nothing.
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    FileAttributes attributes;
    attributes.isDirectory = S_ISDIR(st.st_mode);
    attributes.size = static_cast<std::uint64_t>(st.st_size);
    // Nanoseconds become a fraction: 5 s and 500000000 ns give 5.5.
    attributes.modificationDate = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    return attributes;
}

std::optional<std::uint64_t> FileManager::fileSize(const std::string& path) const {
    const auto attributes = attributesOfItem(path);
    if (!attributes) {
        return std::nullopt;
    }
    return attributes->size;
}

std::optional<std::string> readFile(const std::string& path) {
    // FileOperations has no read, so reading uses the system calls directly.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    // A folder can be opened read-only, so it is rejected here instead of failing later in read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    // Reserving the reported size avoids regrowth, but the loop still reads until end of file, so
    // a file that grows, or one reporting size zero, is read in full.
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// A file holding the whole of `bytes`, flushed, under a temporary name beside `path` (in `folder`);
// its path, or nothing (and nothing left behind) when it cannot be written.
std::optional<std::string> writeTemporaryBeside(const std::string& path,
                                                std::string_view bytes,
                                                fs::path& folder) {
    // A path ending in '/' names a folder and has no filename to build the temporary name from.
    if (path.empty() || path.back() == '/') {
        return std::nullopt;
    }
    const fs::path target(path);
    // A bare name uses the current directory: "book.json" gives a temporary "./.book.json.tmp-"
    // plus eight random characters. Keeping it in the target's folder keeps the later rename or
    // link on one file system.
    folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string temporary =
        (folder / ("." + target.filename().string() + ".tmp-" + randomSuffix())).string();
    FileOperations& files = fileOperations();
    // O_EXCL makes a name collision fail instead of reusing another writer's temporary file.
    const int fd = files.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::nullopt;
    }
    // fsync comes before any name points at the data; close is checked as well, since it can
    // report a delayed write error.
    const bool written = writeAll(fd, bytes) && files.fsync(fd) == 0;
    const bool closed = files.close(fd) == 0;
    if (!written || !closed) {
        files.unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    fs::path folder;
    const std::optional<std::string> temporary = writeTemporaryBeside(path, bytes, folder);
    if (!temporary) {
        return false;
    }
    FileOperations& files = fileOperations();
    // rename replaces `path` in one step; on failure the temporary is removed and the old file
    // stays as it was.
    if (files.rename(temporary->c_str(), path.c_str()) != 0) {
        files.unlink(temporary->c_str());
        return false;
    }
    // Make the rename itself durable.
    syncDirectory(folder.c_str());
    return true;
}

NewFile writeNewFileAtomically(const std::string& path, std::string_view bytes) {
    fs::path folder;
    const std::optional<std::string> temporary = writeTemporaryBeside(path, bytes, folder);
    if (!temporary) {
        return NewFile::Failed;
    }
    FileOperations& files = fileOperations();
    NewFile result = NewFile::Failed;
    // link() never replaces an existing name, so of two writers only one gets it.
    if (::link(temporary->c_str(), path.c_str()) == 0) {
        result = NewFile::Written;
    } else if (errno == EEXIST) {
        result = NewFile::Taken;
    } else {
        // File systems without hard links: rename, having looked first.
        std::error_code error;
        // Unlike link(), this check and the rename are two separate steps.
        if (fs::exists(fs::symlink_status(path, error))) {
            result = NewFile::Taken;
        } else if (files.rename(temporary->c_str(), path.c_str()) == 0) {
            syncDirectory(folder.c_str());
            return NewFile::Written;
        }
    }
    // Reached after a link, a taken name or a failed fallback; the temporary name is removed in
    // each case. After a successful link, the data stays reachable through `path`.
    files.unlink(temporary->c_str());
    if (result == NewFile::Written) {
        // Flushed after the unlink, so the new name and the removal of the temporary become
        // durable together.
        syncDirectory(folder.c_str());
    }
    return result;
}

std::optional<std::string> moveAside(const std::string& path) {
    // The time a person reads, whatever clock the run loop is on.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".unreadable-" + stamp;
    // Tries the plain name first, then the suffixes -2 through -999; after that many taken names
    // it returns nothing.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // link() never replaces an existing name, so an earlier copy kept aside stays.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // File systems without hard links: rename, having looked first.
        std::error_code error;
        if (!fs::exists(fs::symlink_status(target, error)) && ::rename(path.c_str(), target.c_str()) == 0) {
            return target;
        }
        // Any other link error, a taken name or a failed rename in the fallback ends the search at
        // once instead of trying the next suffix.
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// The result of setting the backup mark. A file system without user attributes (tmpfs on some
// kernels, overlays) cannot keep the mark; nothing there is backed up anyway.
bool backupMarkSet(int result) {
    // errno is read only when the call failed, since after success it may hold a stale value; the
    // order of || ensures that.
    return result == 0 || errno == ENOTSUP || errno == EOPNOTSUPP;
}

}  // namespace

bool setExcludedFromBackup(const std::string& path) {
    // Checked first so that a missing path returns false, as the header promises, whatever errno
    // the attribute call would leave.
    if (!FileManager::defaultManager().exists(path)) {
        return false;
    }
    const std::string_view value = BackupAttributeValue;
    return backupMarkSet(::setxattr(path.c_str(), BackupAttribute, value.data(), value.size(), 0));
}

bool setExcludedFromBackup(int fd) {
    const std::string_view value = BackupAttributeValue;
    return backupMarkSet(::fsetxattr(fd, BackupAttribute, value.data(), value.size(), 0));
}

bool isExcludedFromBackup(const std::string& path) {
    char buffer[64];
    // Only presence counts: any non-negative size means the attribute is set, whatever its value.
    return ::getxattr(path.c_str(), BackupAttribute, buffer, sizeof buffer) >= 0;
}

}  // namespace ns
