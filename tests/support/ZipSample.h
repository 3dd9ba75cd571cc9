#pragma once

// Writes small zip archives for tests and benchmarks, entry names taken exactly as given (also
// names no honest archiver would write: "../x", "/abs", "a\\..\\b").
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace zip_sample {

using Entry = std::pair<std::string, std::string>;  // name, bytes

// Writes `entries` in order into a new archive at `path`; false when anything failed.
inline bool write(const std::string& path, const std::vector<Entry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        return false;
    }
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(archive) == ZIP_OK;
    }
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

}  // namespace zip_sample
