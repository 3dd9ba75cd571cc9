#include "platform/foundation/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/foundation/FileManager.h"

namespace ns {

namespace fs = std::filesystem;

namespace {

// The nearest part of `path` that exists (itself, or a folder above it).
fs::path existingPart(fs::path path) {
    std::error_code error;
    while (!path.empty() && !fs::exists(fs::symlink_status(path, error))) {
        if (path == path.parent_path()) {
            break;
        }
        path = path.parent_path();
    }
    return path;
}

// `errorNumber` from making or writing in `path` (a folder of the data folder `home`), in words.
std::string describe(const std::string& home, const fs::path& path, int errorNumber) {
    switch (errorNumber) {
        case EROFS:
            return "the data folder " + home + " is on a read-only file system";
        case ENOSPC:
        case EDQUOT:
            return "the disk of the data folder " + home + " is full";
        case EACCES:
        case EPERM:
            return "you may not write in the data folder " + home;
        case ENOTDIR:
        case EEXIST: {
            const fs::path file = existingPart(path);
            std::error_code error;
            if (!fs::is_directory(file, error)) {
                return file.string() + " is a file, not a folder";
            }
            break;
        }
        default:
            break;
    }
    return "the data folder " + home + " cannot be used: " + path.string() + ": " +
           std::strerror(errorNumber);
}

}  // namespace

std::optional<std::string> dataFolderProblem(const std::string& home) {
    for (const char* sub : {"", "Library", "Library/Caches", "Library/Preferences", "Documents", "tmp"}) {
        const fs::path folder = *sub ? fs::path(home) / sub : fs::path(home);
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            return describe(home, folder, error.value());
        }
        if (!fs::is_directory(folder, error)) {
            return describe(home, folder, ENOTDIR);
        }
    }
    // A file written and removed again: the one test that a read-only mount, missing permission
    // and a full disk all fail.
    const fs::path probe = fs::path(home) / "Library" / (".moye-probe-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return describe(home, probe.parent_path(), errno);
    }
    const bool written = writeAll(fd, std::string(4096, '\n'));
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) {
        return describe(home, probe.parent_path(), writeError);
    }
    return std::nullopt;
}

DataFolderLock lockDataFolder(const std::string& home) {
    DataFolderLock result;
    const std::string path = (fs::path(home) / "moye.lock").string();
    // Never closed: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        if (lockError == EWOULDBLOCK) {
            result.holder = std::strtol(readFile(path).value_or("0").c_str(), nullptr, 10);
        } else {
            result.error = path + ": " + std::strerror(lockError);
        }
        ::close(fd);
        return result;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Should the id not be written, the lock holds all the same; only the holder goes unnamed.
    (void)(::ftruncate(fd, 0) == 0 && writeAll(fd, pid));
    result.acquired = true;
    return result;
}

}  // namespace ns
