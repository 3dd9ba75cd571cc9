#include "platform/foundation/ZipArchive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

namespace ns {

namespace {

// The components of an entry name, split at "/" and "\" (archives made on other systems use
// either), without empty ones.
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) {
                parts.push_back(std::move(part));
                part.clear();
            }
            continue;
        }
        part.push_back(c);
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    return parts;
}

// Makes the folders `parts` names below `folder`, one level at a time, refusing a level that is
// a link or not a folder, so that nothing is made or written through a link out of the folder.
bool makeFoldersWithoutLinks(const std::string& folder,
                             const std::vector<std::string>& parts,
                             std::size_t count) {
    std::string path = folder;
    for (std::size_t i = 0; i < count; ++i) {
        path += "/" + parts[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() == fs::file_type::not_found) {
            if (!fs::create_directory(path, error) || error) {
                return false;
            }
        } else if (status.type() != fs::file_type::directory) {
            return false;
        }
    }
    return true;
}

bool isFolderEntry(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace

ZipArchive::~ZipArchive() {
    close();
}

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path) {
    unzFile handle = unzOpen64(path.c_str());
    if (!handle) {
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(handle));
}

void ZipArchive::close() {
    if (m_handle) {
        unzClose(static_cast<unzFile>(m_handle));
        m_handle = nullptr;
    }
}

bool ZipArchive::isAcceptableEntryName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        return false;
    }
    if (name.front() == '/' || name.front() == '\\') {
        return false;
    }
    // "C:..." names a drive on the systems whose archives use it.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    const std::vector<std::string> parts = componentsOf(name);
    if (parts.empty()) {
        return false;
    }
    for (const std::string& part : parts) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

bool ZipArchive::writeCurrentEntry(const std::string& target, std::vector<char>& buffer) {
    auto handle = static_cast<unzFile>(m_handle);
    if (unzOpenCurrentFile(handle) != UNZ_OK) {
        return false;
    }
    // O_NOFOLLOW: a link standing at the target's place is not followed out of the folder.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(handle);
        return false;
    }
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(handle, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            ok = false;
            break;
        }
    }
    ok = ::close(fd) == 0 && ok;
    // A damaged entry reports its checksum failure here.
    ok = unzCloseCurrentFile(handle) == UNZ_OK && ok;
    return ok;
}

ZipArchive::Extraction ZipArchive::extractAll(const std::string& folder) {
    Extraction result;
    auto handle = static_cast<unzFile>(m_handle);
    if (!handle || !FileManager::defaultManager().createDirectory(folder, Intermediates::Yes)) {
        return result;
    }
    result.ok = true;
    // One buffer for every entry of the extraction.
    std::vector<char> buffer(64 * 1024);
    int status = unzGoToFirstFile(handle);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            result.ok = false;
            break;
        }
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(handle, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            result.ok = false;
            break;
        }
        // The stored length counts every byte, so a NUL inside the name stays visible here.
        const std::vector<std::string> parts = componentsOf(name);
        std::string target = folder;
        for (const std::string& part : parts) {
            target += "/" + part;
        }
        // An acceptable name stays below the folder as written; links on the disk are refused on
        // the way down (the folders an entry passes) and when the file is opened (the entry itself).
        if (!isAcceptableEntryName(name)) {
            result.refused.push_back(name);
            status = unzGoToNextFile(handle);
            continue;
        }
        if (isFolderEntry(name)) {
            if (!makeFoldersWithoutLinks(folder, parts, parts.size())) {
                result.refused.push_back(name);
            }
        } else if (!makeFoldersWithoutLinks(folder, parts, parts.size() - 1) ||
                   fs::is_symlink(fs::symlink_status(target))) {
            result.refused.push_back(name);
        } else if (writeCurrentEntry(target, buffer)) {
            result.written.push_back(name);
        } else {
            result.ok = false;
        }
        status = unzGoToNextFile(handle);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE && status != UNZ_OK) {
        result.ok = false;
    }
    return result;
}

}  // namespace ns
