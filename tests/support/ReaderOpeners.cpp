/*
 * Opens the reading screen for tests in three ways: a book written into a download folder, a shelf
 * row, or a chapter of an online source's catalogue. The folder path runs from `freshFolderReader`
 * through `webSearchChapters` for the bodies, `forgetBook` to clear stored records, `writeFolder`
 * to write the files, then `folderReader` builds a shelf row and `shelfReader` opens it. Scenes
 * are registered before every instantiation. `readingDefaults` fixes the reading settings, and
 * `pageText` reads back what the page on screen shows.
 */
#include "support/ReaderOpeners.h"

#include "core/AddressKey.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderScenes.h"
#include "reader/screen/ScreenScenes.h"
#include "sources/download/BookFolder.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

namespace reader_support {

// Wraps the text as {"data":{"content":...}}.
std::string webSearchBody(const std::string& content) {
    ns::Value data = ns::Value::dictionary();
    data.set("content", content);
    ns::Value answer = ns::Value::dictionary();
    answer.set("data", data);
    return ns::toJson(answer);
}

// Builds each chapter as `paragraphs` lines, each marked with its chapter and paragraph number and
// ending in "<br>". The body is that text wrapped by `webSearchBody`. With n of 0 the result is
// empty.
std::vector<FolderChapter> webSearchChapters(int n, int paragraphs) {
    std::vector<FolderChapter> chapters;
    for (int c = 0; c < n; ++c) {
        std::string content;
        for (int p = 0; p < paragraphs; ++p) {
            content += "第" + std::to_string(c + 1) + "章第" + std::to_string(p + 1) +
                       "段，夜色沉沉，山风吹过林梢，远处传来几声犬吠，灯火在雨里摇晃。<br>";
        }
        chapters.push_back({"第" + std::to_string(c + 1) + "章", webSearchBody(content)});
    }
    return chapters;
}

// The static serial gives each call its own folder, even for the same book name. For example, two
// calls for "A" build "A-1" and then "A-2".
std::string writeFolder(const FolderBook& book) {
    static int serial = 0;
    const std::string relative = BookFolder::relativePath(book.name + "-" + std::to_string(++serial));
    BookFolder folder(Common::saveBookPath(relative));
    folder.ensureExists();
    std::string index;
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        // Index record i and chapter file i use the same position. The index is written only after
        // all chapter files are in place.
        index += BookFolder::indexRecord(book.chapters[i].title, static_cast<std::int64_t>(i));
        ns::writeFileAtomically(folder.chapterPath(static_cast<std::int64_t>(i)), book.chapters[i].body);
    }
    folder.writeIndex(index);
    return relative;
}

// Deletes every stored record for the name, author and address key of `webPath`, so records from
// earlier tests don't carry over to a newly written copy.
void forgetBook(const FolderBook& book) {
    DataController::delBookAllData(book.name, book.author, AddressKey::ofAddress(book.webPath));
}

std::shared_ptr<LookChapterViewController> freshFolderReader(const std::string& name,
                                                             int chapters,
                                                             int paragraphs) {
    FolderBook book;
    book.name = name;
    book.chapters = webSearchChapters(chapters, paragraphs);
    forgetBook(book);
    return folderReader(book, writeFolder(book));
}

void registerReaderScreenScenes() {
    registerReaderScenes(mainStoryboard());
    registerScreenScenes(mainStoryboard());
}

std::shared_ptr<LookChapterViewController> shelfReader(const std::shared_ptr<BookModel>& row, bool builtIn) {
    registerReaderScreenScenes();
    auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
        mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
    screen->openShelfBook(row, builtIn);
    return screen;
}

std::shared_ptr<LookChapterViewController> folderReader(const FolderBook& book,
                                                        const std::string& relativePath) {
    auto row = std::make_shared<BookModel>();
    row->bookName = book.name;
    row->BookAuthor = book.author;
    // A built-in book is always given source 2 and the fixed web path "neizhiBooks", whatever
    // `source` and `webPath` hold.
    row->bookSource = book.builtIn ? 2 : book.source;
    // A negative `subCount` falls back to the chapter count. For example, -1 with 3 chapters gives
    // 3.
    row->bookSubCount = book.subCount < 0 ? static_cast<std::int64_t>(book.chapters.size()) : book.subCount;
    row->bookDownloadWebPath = book.builtIn ? "neizhiBooks" : book.webPath;
    row->bookDownloadLocalPath = relativePath;
    return shelfReader(row, book.builtIn);
}

std::shared_ptr<LookChapterViewController> onlineReader(const services::SampleLibrary& library,
                                                        const services::SampleBook& book,
                                                        const download_support::Catalogue& catalogue,
                                                        std::int64_t index) {
    registerReaderScreenScenes();
    auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
        mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
    // A source missing from the table gets content type 0.
    const SourceInfo* row = sourceInfo(book.source);
    screen->contentType = row ? row->contentType : 0;
    screen->bookName = book.title;
    screen->bookAuthor = book.author;
    screen->currentChapter = index;
    screen->isNeiZhiLocalBook = false;
    auto model = std::make_shared<BookModel>();
    model->bookName = book.title;
    model->BookAuthor = book.author;
    model->bookSource = book.source;
    model->bookDownloadWebPath = library.catalogueAddress(book);
    screen->onLineBookModel = model;
    // Source 1 takes both its catalogue and its chapter from detail["data"]["group"] and returns
    // early, so `entries` and the detail record stay unset.
    if (book.source == 1) {
        for (const ns::Value& entry : catalogue.detail["data"]["group"].elements()) {
            screen->bookDetailSubDict.emplace_back(entry);
        }
        screen->chapter = catalogue.detail["data"]["group"][index];
        return screen;
    }
    for (const auto& entry : catalogue.entries) {
        screen->bookDetailSubDict.emplace_back(entry);
    }
    // For sources 3 to 6, `entries.at` throws std::out_of_range when `index` is past the
    // catalogue, including a negative index after this conversion. Other sources get neither a
    // detail record nor a chapter entry.
    const auto at = static_cast<std::size_t>(index);
    switch (book.source) {
        case 3: {
            auto detail = std::make_shared<BookDetailModel>();
            detail->bookID = book.id;
            detail->bookMD = book.secondId;
            screen->detailRecord = detail;
            screen->chapterEntry = catalogue.entries.at(at);
            break;
        }
        case 4: {
            auto detail = std::make_shared<YiSouBookDetailModel>();
            detail->bookGID = book.id;
            detail->bookNID = book.secondId;
            screen->detailRecord = detail;
            screen->chapterEntry = catalogue.entries.at(at);
            break;
        }
        case 5: {
            auto detail = std::make_shared<ZhuiShuDetailModel>();
            detail->bookTocID = book.id;
            screen->detailRecord = detail;
            screen->chapterEntry = catalogue.entries.at(at);
            break;
        }
        case 6: {
            auto detail = std::make_shared<LeiDianDetailModel>();
            detail->bookLeiDianID = book.id;
            screen->detailRecord = detail;
            screen->chapterEntry = catalogue.entries.at(at);
            break;
        }
        default:
            break;
    }
    return screen;
}

std::shared_ptr<LookChapterViewController> standardOnlineReader(const services::SampleLibrary& library,
                                                                int source,
                                                                std::int64_t index) {
    // Returns null when the catalogue can't be fetched, so callers must check before use.
    const services::SampleBook& book = library.fixed(source, services::FixedBook::Standard);
    const std::optional<download_support::Catalogue> catalogue = download_support::fetchCatalogue(book);
    return catalogue ? onlineReader(library, book, *catalogue, index) : nullptr;
}

// Pins every reading setting to a fixed value and leaves only the page animation to the caller.
void readingDefaults(std::int64_t animation) {
    ns::UserDefaults& d = ns::UserDefaults::standard();
    d.setString("NightModelKey", "ThemeName_Normal");
    d.setString("Corvanthe_Font_Size", "18");
    d.setDouble("Corvanthe_Font_Spacing", 12);
    d.setString("Corvanthe_Font_Style", "4");
    d.setInteger("Corvanthe_readmodeal", 1);
    d.setInteger("Corvanthe_Read_Animation", animation);
    d.setDouble("Corvanthe_Transoarency", 0);
    d.setInteger("Corvanthe_TS", 0);
    d.setBool("Corvanthe_Wave_Switch", false);
}

// With no page on screen the result is an empty string. Otherwise it is the whole string held by
// that page's text view.
std::u16string pageText(const LookChapterViewController& screen) {
    auto page = screen.pageOnScreen();
    if (!page) {
        return {};
    }
    return page->pageview()->textView()->textStorage()->string();
}

}  // namespace reader_support
