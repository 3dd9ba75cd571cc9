#include "platform/foundation/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>

namespace ns {

namespace {

FileOperations& systemOperations() {
    // Never destroyed: files are still written by exit handlers (the preferences saved at exit).
    static FileOperations& operations = *new FileOperations;
    return operations;
}

std::atomic<FileOperations*> installed{nullptr};

}  // namespace

int FileOperations::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileOperations::write(int fd, const void* bytes, std::size_t size) {
    return ::write(fd, bytes, size);
}

int FileOperations::fsync(int fd) {
    return ::fsync(fd);
}

int FileOperations::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int FileOperations::syncFileRange(int fd, unsigned int flags) {
    return ::sync_file_range(fd, 0, 0, flags);
}

int FileOperations::close(int fd) {
    return ::close(fd);
}

int FileOperations::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileOperations::unlink(const char* path) {
    return ::unlink(path);
}

int FileOperations::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

bool FileOperations::commitsInOrder(int fd) {
    // ext4: its default ordered mode commits the metadata of a file's blocks (the allocation, the
    // end of an unwritten extent) only with or after its data, and its journal commits in order.
    constexpr long kExt4Magic = 0xEF53;
    struct statfs volume {};
    return ::fstatfs(fd, &volume) == 0 && static_cast<long>(volume.f_type) == kExt4Magic;
}

FileOperations& fileOperations() {
    FileOperations* operations = installed.load(std::memory_order_acquire);
    return operations != nullptr ? *operations : systemOperations();
}

void setFileOperations(FileOperations* operations) {
    installed.store(operations, std::memory_order_release);
}

bool syncDirectory(const char* path) {
    FileOperations& files = fileOperations();
    const int folder = files.open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0) {
        return false;
    }
    const bool synced = files.fsync(folder) == 0;
    return files.close(folder) == 0 && synced;
}

}  // namespace ns
