// The first-launch copy of the template book database.
#include <cstdio>

#include "core/Common.h"
#include "core/DataControllerSupport.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"

void Common::copyFavFils() {
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    if (datacontroller::fileExists(path)) {
        return;
    }
    std::string error;
    if (!datacontroller::copyTemplateIfMissing(path, &error)) {
        const std::string line = ns::format("fav error:%@", error);
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    addSkipBackupAttributeToItemAtURL(path);
}
