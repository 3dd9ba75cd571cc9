#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ns {

// The file system calls whose order and flushing decide what a book folder holds after a power
// cut. The writers that promise durability (writeFileAtomically, the book folder's chapter writes)
// make these calls through fileOperations(), so that a test can put a model of the disk underneath
// that cuts the power at any one of them. Each call behaves as the system call of the same name
// (errno included); the default passes straight through.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* bytes, std::size_t size);
    virtual int fsync(int fd);
    virtual int fdatasync(int fd);
    // sync_file_range over the whole file with `flags` (SYNC_FILE_RANGE_*).
    virtual int syncFileRange(int fd, unsigned int flags);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
    // Whether the file system under `fd` commits its changes of names and sizes in the order they
    // were made, and a file's data ahead of the metadata that names it (ext4 in its ordered mode):
    // there a file's flush may be started now and waited for later, and the flush of one file makes
    // every earlier rename durable too.
    virtual bool commitsInOrder(int fd);
};

// The calls in use: the system's, unless a test has installed others.
FileOperations& fileOperations();
// Installs `operations` (nullptr: the system's again). For tests; the caller keeps `operations`
// alive and installs it while no file is being written.
void setFileOperations(FileOperations* operations);

// Flushes the folder at `path` itself, so the names created, renamed or removed in it so far
// survive a power cut. False when it cannot be opened or flushed.
bool syncDirectory(const char* path);

}  // namespace ns
