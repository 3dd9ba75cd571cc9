// A built-in book's zip archive as the shelf unpacks it: every entry extracted below one folder,
// then the archive's index.txt read for the chapter files it names.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzTarget.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathSafety.h"
#include "platform/foundation/ZipArchive.h"
#include "sources/download/BookFolder.h"

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, in memory where the system offers it: the archive is written
// there, and unpacked into its "book" folder.
const fs::path& sandbox() {
    static const fs::path folder = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path made = base / ("moye-fuzz-zip-" + std::to_string(::getpid()));
        fs::remove_all(made);
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

MOYE_FUZZ_TARGET(zip_archive) {
    const fs::path archivePath = sandbox() / "book.zip";
    const fs::path folder = sandbox() / "book";
    {
        std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (auto archive = ns::ZipArchive::open(archivePath.string())) {
        const ns::ZipArchive::Extraction extraction = archive->extractAll(folder.string());
        for (const std::string& name : extraction.written) {
            FUZZ_CHECK(ns::ZipArchive::isAcceptableEntryName(name));
        }
        archive->close();
        // Nothing beside the archive and the folder, and no link anywhere below it.
        for (const auto& entry : fs::directory_iterator(sandbox())) {
            FUZZ_CHECK(entry.path() == archivePath || entry.path() == folder);
        }
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            FUZZ_CHECK(!it->is_symlink());
        }
        if (const auto index = ns::readFile((folder / "index.txt").string())) {
            for (const BookIndexRecord& record : BookFolder::recordsOf(*index)) {
                ns::isSafePathComponent(record.fileName);
            }
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
