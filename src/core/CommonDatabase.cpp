// The first-launch copy of the template book database.

#include "core/Common.h"
#include "core/DataControllerSupport.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

void Common::copyFavFils() {
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), "BooksDB.sqlite");
    if (datacontroller::fileExists(path)) {
        return;
    }
    std::string error;
    if (!datacontroller::copyTemplateIfMissing(path, &error)) {
        ns::logLine(ns::format("fav error:%@", error));
        return;
    }
    addSkipBackupAttributeToItemAtURL(path);
}
