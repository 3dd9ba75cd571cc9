#pragma once

// A built-in shelf row as the bundle's import would leave it (nothing in the application makes one
// otherwise): the row with the marker "neizhiBooks", one chapter counted, and the book's archive
// "<name>.zip" in its folder Library/BookCase_Local/<folder>.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZipSample.h"
#include "core/BookModel.h"
#include "core/DataController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

namespace builtin_support {

// The archive of a book of `chapters` chapters: "index.txt" listing "第k章 |||chapter-k.txt" and one
// file per chapter holding `text(k)`.
inline std::vector<zip_sample::Entry> numberedBook(int chapters,
                                                   const std::function<std::string(int)>& text) {
    std::vector<zip_sample::Entry> entries;
    std::string index;
    for (int k = 0; k < chapters; ++k) {
        const std::string file = "chapter-" + std::to_string(k) + ".txt";
        index += "第" + std::to_string(k + 1) + "章 |||" + file + "\r";
        entries.push_back({file, text(k)});
    }
    entries.insert(entries.begin(), {"index.txt", index});
    return entries;
}

// Puts the row on the shelf and writes the archive of `entries` into its folder. The row comes back
// with its bookPK; `folder` is its folder name under BookCase_Local.
inline std::shared_ptr<BookModel> shelve(const std::string& name,
                                         const std::vector<zip_sample::Entry>& entries,
                                         const std::string& folder = "builtin-book") {
    auto book = std::make_shared<BookModel>();
    book->bookName = name;
    book->BookAuthor = "未知";
    book->bookStatus = "未知";
    book->bookSource = 2;
    book->bookSummary = "图书简介";
    book->bookDownloadWebPath = "neizhiBooks";
    book->bookDownloadStatus = 1;
    book->bookDownloadProgress = 1.0f;
    book->bookSubCount = 1;
    book->bookUpdateTime = 1700000000.0f;
    book->bookDownloadLocalPath = "BookCase_Local/" + folder;
    book->DownLoadInfoDic = ns::Value::dictionary();
    const std::string path = ns::appendingPathComponent(ns::libraryDirectory(), book->bookDownloadLocalPath);
    if (!ns::FileManager::defaultManager().createDirectory(path) ||
        !zip_sample::write(path + "/" + name + ".zip", entries)) {
        return nullptr;
    }
    book->bookPK = DataController::addDL(*book);
    return book->bookPK > 0 ? book : nullptr;
}

}  // namespace builtin_support
