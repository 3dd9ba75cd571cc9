// The first-launch copy of the template book database.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Common.h"
#include "core/DataControllerSupport.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {

// A database the shelf cannot use (an empty file, another kind of file, a damaged one) is moved
// aside, with its journals, so the template takes its place; the user's bytes are never removed.
// True when it was moved.
bool keepUnusableDatabaseAside(const std::string& path) {
    const std::optional<std::string> reason = datacontroller::unusableDatabaseReason(path);
    if (!reason) {
        return false;
    }
    const std::optional<std::string> kept = ns::moveAside(path);
    if (!kept) {
        std::fprintf(stderr, "moye: the book database %s cannot be used (%s) and cannot be moved aside: %s\n",
                     path.c_str(), reason->c_str(), std::strerror(errno));
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (datacontroller::fileExists(path + suffix)) {
            ns::FileManager::defaultManager().moveItem(path + suffix, *kept + suffix);
        }
    }
    std::fprintf(stderr,
                 "moye: the book database %s cannot be used (%s); it is kept as %s and the shelf starts "
                 "empty\n",
                 path.c_str(), reason->c_str(), kept->c_str());
    return true;
}

}  // namespace

void Common::copyFavFils() {
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    if (datacontroller::fileExists(path) && !keepUnusableDatabaseAside(path)) {
        return;
    }
    std::string error;
    if (!datacontroller::copyTemplateIfMissing(path, &error)) {
        ns::logLine(ns::format("fav error:%@", error));
        return;
    }
    addSkipBackupAttributeToItemAtURL(path);
}
