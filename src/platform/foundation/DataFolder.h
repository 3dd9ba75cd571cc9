#pragma once

#include <optional>
#include <string>

// Whether a data folder (see Paths.h) can be used, and the one running program that uses it.
namespace ns {

// Why `home` cannot keep the program's data, as a sentence for the person who started it ("the
// data folder /mnt/cd/moye is on a read-only file system"); nothing when the folder and the
// container's folders inside it exist (or were made now) and a new file can be written there.
std::optional<std::string> dataFolderProblem(const std::string& home);

// The data folder's lock: an exclusive lock on <home>/moye.lock, which names the holder's process
// id. Taken, it is held until the process ends, however it ends (the system drops it then).
struct DataFolderLock {
    bool acquired = false;
    // When another process holds the lock: its process id (0 when it has not written it yet).
    long holder = 0;
    // When the lock file cannot be opened: why.
    std::string error;
};
DataFolderLock lockDataFolder(const std::string& home);

}  // namespace ns
