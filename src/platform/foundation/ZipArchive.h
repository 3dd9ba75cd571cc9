#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ns {

// A zip archive opened for reading (minizip underneath): open, extract every entry into a folder,
// close. The archive's entry names come from outside, so extraction writes nothing outside the
// target folder: an entry whose name is absolute, names a drive, holds a ".." component or a NUL,
// or whose way down passes a link (or ends on one), is refused and skipped.
class ZipArchive {
public:
    // What one extraction did, by entry name as the archive stores it.
    struct Extraction {
        // False when the archive could not be read through, or an accepted entry could not be
        // written whole; the entries listed as written are in place all the same.
        bool ok = false;
        std::vector<std::string> written;
        std::vector<std::string> refused;
    };

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The archive at `path`, or nullptr when it is missing or not a zip archive.
    static std::unique_ptr<ZipArchive> open(const std::string& path);

    // Writes every acceptable entry below `folder` (made when missing), replacing files that are
    // there; folders the entries name are made as needed. Files are written with owner read and
    // write rights only, whatever the archive says.
    Extraction extractAll(const std::string& folder);

    // Closes the archive; later calls do nothing. The destructor closes it too.
    void close();

    // Whether an entry name may be written below a folder (the name check only; the disk is not
    // looked at).
    static bool isAcceptableEntryName(const std::string& name);

private:
    explicit ZipArchive(void* handle) : m_handle(handle) {}

    // Writes the current entry's bytes to `target`; false when reading or writing failed.
    bool writeCurrentEntry(const std::string& target, std::vector<char>& buffer);

    void* m_handle = nullptr;
};

}  // namespace ns
