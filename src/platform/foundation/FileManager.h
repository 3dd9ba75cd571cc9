#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

struct FileAttributes {
    std::uint64_t size = 0;
    bool isDirectory = false;
    // Seconds since 1970.
    double modificationDate = 0;
};

enum class Intermediates { No, Yes };

// NSFileManager's operations on the local file system. Every operation reports failure instead of
// throwing. Paths are UTF-8.
class FileManager {
public:
    static FileManager& defaultManager();

    bool exists(const std::string& path) const;
    bool isDirectory(const std::string& path) const;
    // True when the folder exists afterwards (an existing folder is success).
    bool createDirectory(const std::string& path, Intermediates intermediates = Intermediates::Yes) const;
    // Removes a file or a whole folder. False when nothing was there or it could not be removed.
    bool removeItem(const std::string& path) const;
    // Fails when `to` already exists, as NSFileManager does.
    bool moveItem(const std::string& from, const std::string& to) const;
    // Copies a file or a folder recursively; fails when `to` already exists.
    bool copyItem(const std::string& from, const std::string& to) const;
    // Names (not paths) in a folder, sorted; nothing when it is not a readable folder.
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const;
    std::optional<FileAttributes> attributesOfItem(const std::string& path) const;
    std::optional<std::uint64_t> fileSize(const std::string& path) const;
};

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Writes all of `bytes` to the open file `fd`, going on after interruptions; false on an error.
bool writeAll(int fd, std::string_view bytes);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over `path`, so
// a reader sees the old content or the new, never a part; on failure the old file is untouched and
// no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

enum class NewFile { Written, Taken, Failed };
// The same for a file that must not replace anything: the whole of `bytes` appears at `path` in
// one step, only when nothing is there (Taken when something is; a second writer racing for the
// same name gets Taken, never a share). Nothing is left behind when it is not Written.
NewFile writeNewFileAtomically(const std::string& path, std::string_view bytes);

// Keeps a file the program cannot read out of its way without losing it: renames it to
// "<path>.unreadable-YYYYMMDD-HHMMSS" (local time; "-2", "-3", ... added when that name is taken)
// and answers the new path; nothing when the rename fails.
std::optional<std::string> moveAside(const std::string& path);

// Marks a file or folder as not to be backed up (an extended attribute). True when the mark is set
// or the file system keeps no extended attributes; false when the path does not exist.
bool setExcludedFromBackup(const std::string& path);
// The same mark set on an open file, which saves looking its path up again.
bool setExcludedFromBackup(int fd);
bool isExcludedFromBackup(const std::string& path);

}  // namespace ns
