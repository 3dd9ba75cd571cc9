#pragma once

#include <cerrno>

#include "platform/foundation/FileOperations.h"
#include "platform/foundation/Paths.h"

// While it lives, no book folder's index can be written: the disk refuses its temporary file.
class IndexWriteFails : public ns::FileOperations {
public:
    IndexWriteFails() { ns::setFileOperations(this); }
    ~IndexWriteFails() override { ns::setFileOperations(nullptr); }
    IndexWriteFails(const IndexWriteFails&) = delete;
    IndexWriteFails& operator=(const IndexWriteFails&) = delete;

    int open(const char* path, int flags, mode_t mode) override {
        if (ns::lastPathComponent(path).starts_with(".index.txt.tmp-")) {
            errno = EIO;
            return -1;
        }
        return ns::FileOperations::open(path, flags, mode);
    }
};
