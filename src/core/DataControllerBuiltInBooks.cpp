// The import of the books that ship inside the bundle.
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DataControllerSupport.h"
#include "core/DebugLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"

void DataController::addBookToBookSqlist(const ns::Bundle& bundle) {
    auto& files = ns::FileManager::defaultManager();
    auto& defaults = ns::UserDefaults::standard();
    const std::string folder = ns::appendingPathComponent(bundle.bundlePath(), "BuildBooks");
    const auto entries = files.contentsOfDirectory(folder);
    if (!entries) {
        return;
    }
    // Each entry is a bare file name. Only ".zip" files are imported, and the name without the
    // extension becomes both the title and the flag key.
    for (const std::string& entry : *entries) {
        if (ns::pathExtension(entry) != "zip") {
            continue;
        }
        const std::string name = ns::deletingPathExtension(entry);
        const std::string flagKey = ns::format("%@_%@", name, "ADD_LOCAL_BOOK");
        // A missing flag is first written as 0, so a new archive counts as not yet imported. Any
        // nonzero flag skips the archive.
        if (!defaults.objectForKey(flagKey)) {
            defaults.setInteger(flagKey, 0);
        }
        if (defaults.integerForKey(flagKey) != 0) {
            continue;
        }

        const std::string archive = ns::format("%@/%@.zip", folder, name);
        DebugLog("%@", archive);
        // The cover is the JPEG of the same name, else the PNG. When neither exists, `picture`
        // stays empty and is still handed to saveBookCover.
        gfx::ImagePtr picture = gfx::Image::fromFile(ns::format("%@/%@.jpg", folder, name));
        if (!picture) {
            picture = gfx::Image::fromFile(ns::format("%@/%@.png", folder, name));
        }

        // A second-resolution timestamp is appended, so every attempt gets its own folder; for
        // example, "abc" becomes "abc" followed by fourteen digits.
        const std::string folderName = name + datacontroller::localTimeText("%Y%m%d%H%M%S");
        const std::string bookDir = ns::appendingPathComponent(
            ns::appendingPathComponent(ns::libraryDirectory(), "BookCase_Local"), folderName);
        if (!files.isDirectory(bookDir) && !files.createDirectory(bookDir, ns::Intermediates::Yes)) {
            DebugLog("Create downloadDir ERROR:%@", "the folder could not be created");
            DebugLog("picDir Path:%@", bookDir);
            // The flag stays 0 on this path and the copy path below, so the next call tries the
            // archive again under a fresh folder name.
            continue;
        }
        const std::string copy = ns::format("%@/%@.zip", bookDir, name);
        if (!files.copyItem(archive, copy)) {
            DebugLog("err %@", copy);
            continue;
        }
        Common::addSkipBackupAttributeToItemAtURL(copy);

        BookModel book;
        book.bookName = name;
        book.BookAuthor = "未知";
        book.bookStatus = "未知";
        book.bookSource = 2;
        book.bookSummary = "图书简介";
        book.bookDownloadWebPath = BookModel::kBuiltInBookPath;
        book.bookCoverLocalPath = Common::saveBookCover(picture, folderName);
        book.bookDownloadStatus = 1;
        book.bookDownloadProgress = 1.0f;
        book.bookSubCount = 1;
        book.bookUpdateTime = static_cast<float>(ns::Clock::wall());
        // The local path is relative to the Library folder and names the folder created above.
        book.bookDownloadLocalPath = ns::format("BookCase_Local/%@", folderName);
        book.DownLoadInfoDic = ns::Value::dictionary();
        book.downLoadType = 0;
        // The flag becomes 1 only when addDL returned a bookPK. The result of updateBookIsNew is
        // not checked.
        if (addDL(book) >= 1) {
            updateBookIsNew(name, "未知", 1, 2);
            defaults.setInteger(flagKey, 1);
        }
    }
}
