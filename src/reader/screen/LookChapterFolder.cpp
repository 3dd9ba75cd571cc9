// Chapters of a shelf book read from its book folder, and the chapter steps of every book.
#include <algorithm>

#include "core/AddressKey.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SystemSound.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/download/BookFolder.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/text/ChapterText.h"

namespace {

// The row a shelf book's chapter files are read by: the book's source for its encoding, where the
// text lies and its folder chains; a built-in book's files are plain text; a code no source has is
// read as the first service's.
SourceInfo folderRow(std::int64_t code, bool builtIn) {
    const SourceInfo* own = sourceInfo(code);
    SourceInfo row =
        builtIn ? sourceInfo(BookSource::BuiltIn)
                : (own && code != sourceCode(BookSource::BuiltIn) ? *own : sourceInfo(BookSource::WebSearch));
    row.textEncoding = own ? own->textEncoding : net::TextEncoding::UTF8;
    return row;
}

}  // namespace

void LookChapterViewController::openShelfBook(const std::shared_ptr<BookModel>& row, bool builtIn) {
    contentType = 0;
    isLocalBookReading = true;
    bookPath = row->bookDownloadLocalPath;
    localBookModel = row;
    isNeiZhiLocalBook = builtIn;
    bookName = row->bookName;
    bookAuthor = row->BookAuthor;
}

void LookChapterViewController::getChapterNameList() {
    BookFolder folder(Common::saveBookPath(bookPath));
    if (!folder.readIndexText()) {
        lifetime().after(1.0, [] { kit::HUD::dismiss(); });
        return;
    }
    std::vector<std::string> titles;
    for (const BookIndexRecord& record : folder.readIndex()) {
        titles.push_back(record.title);
        m_chapterDics[record.title] = record.fileName;
    }
    m_chapters = std::move(titles);
}

std::u16string LookChapterViewController::folderChapterText(std::int64_t n,
                                                            bool opening,
                                                            bool firstIn,
                                                            std::int64_t* rawLength) const {
    const std::int64_t code = localBookModel ? localBookModel->bookSource : 0;
    const SourceInfo row = folderRow(code, isNeiZhiLocalBook);
    std::optional<std::string> body;
    if (n >= 0 && !bookPath.empty()) {
        body = ns::readFile(BookFolder(Common::saveBookPath(bookPath)).chapterPath(n));
    }
    if (!body) {
        return ns::toUtf16(kLongMissingText);
    }
    const std::optional<std::string> decoded = net::decodeText(*body, row.textEncoding);
    if (rawLength) {
        *rawLength = decoded ? static_cast<std::int64_t>(ns::toUtf16(*decoded).size()) : 0;
    }
    if (!opening && !firstIn && decoded && decoded->empty()) {
        return ns::toUtf16(kLongMissingText);
    }
    const ChapterText::Result<std::string> located = ChapterText::locate(*body, row);
    if (!located) {
        // SouGou's empty piece is the short text, except on the loader's first pass.
        const bool emptyPiece = row.chapterTextAt == ChapterTextAt::BetweenMarks &&
                                located.failure == ChapterText::Failure::Missing;
        return ns::toUtf16(emptyPiece && (opening || !firstIn) ? kShortMissingText : kLongMissingText);
    }
    std::u16string text =
        ChapterText::clean(*located.text, opening ? row.folderOpenCleaning : row.folderCleaning);
    if (!opening && text.empty()) {
        return ns::toUtf16(kParseErrorText);
    }
    return text;
}

void LookChapterViewController::loadLocalBookChapter(std::int64_t n,
                                                     std::int32_t chapterType,
                                                     std::int64_t markWord,
                                                     std::int32_t animation,
                                                     bool firstIn) {
    if (bookPath.empty()) {
        // A turn that asked for this chapter left the loading HUD up.
        kit::HUD::dismiss();
        return;
    }
    m_bookPageArry.clear();
    if (firstIn) {
        kit::HUD::dismiss();
    }
    const std::u16string text = folderChapterText(n, false, firstIn, nullptr);
    const bool parseError = text == ns::toUtf16(kParseErrorText);

    m_contentText = styledChapter(text);
    m_hasContentText = true;
    cutContentIntoPages();
    const auto count = static_cast<std::int64_t>(m_bookEachTextCount.size());
    std::int64_t page = 0;
    if (!parseError) {
        if (chapterType == 0) {
            page = count - 1;
            m_lastClickTime = ns::Clock::monotonic();
        } else if (chapterType == 2) {
            page = inThepage(markWord) - 1;
        }
    }
    m_currentPage = std::clamp<std::int64_t>(page, 0, count - 1);
    m_totalPages = count;
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(count));
    }
    auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(m_currentPage));
    bookMarkStatus();
    if (controller) {
        if (firstIn) {
            installPage(controller);
        } else {
            copyIntoPageOnScreen(*controller);
        }
    }
    if (m_animType != 1 && (firstIn || animation != 3)) {
        addTransition(chapterType != 0, chapterType == 2);
    }
    addAutoBookmark();
    if (lastChapterButton) {
        lastChapterButton->setEnabled(true);
    }
    if (nextChapterButton) {
        nextChapterButton->setEnabled(true);
    }
    if (!firstIn) {
        kit::HUD::dismiss();
    }
}

void LookChapterViewController::readingAbookChapters(std::int32_t next,
                                                     bool fromBegin,
                                                     std::int32_t animation) {
    const bool folder = contentType == 0;
    const auto count = static_cast<std::int64_t>(folder ? m_chapters.size() : bookDetailSubDict.size());
    if (next == 1 && currentChapter >= count - 1) {
        kit::HUD::showInfo("已到本书最终页", 1.0);
        shakeAtEnd();
        if (nextChapterButton) {
            nextChapterButton->setEnabled(true);
        }
        return;
    }
    if (next == 1 && bookDetailSubDict.size() > 2 &&
        currentChapter > static_cast<std::int64_t>(bookDetailSubDict.size()) - 2) {
        // The HUD's alert form is an information message.
        kit::HUD::showInfo("已到本书最终页");
        shakeAtEnd();
        if (nextChapterButton) {
            nextChapterButton->setEnabled(true);
        }
        return;
    }
    if (next != 1 && currentChapter <= 0) {
        shakeAtEnd();
        kit::HUD::showInfo("已到本书第一页", 1.0);
        if (lastChapterButton) {
            lastChapterButton->setEnabled(true);
        }
        return;
    }
    const std::int64_t target = currentChapter + (next == 1 ? 1 : -1);
    if (!folder) {
        setCurrentRecordFromCatalogue(target);
    }
    currentChapter = target;
    std::int32_t chapterType = next == 1 ? 1 : 0;
    std::int32_t anim = animation;
    if (next != 1 && fromBegin) {
        chapterType = 1;
        anim = 0;
    }
    if (folder) {
        loadLocalBookChapter(currentChapter, chapterType, 0, anim, false);
    } else {
        readingAbookFixedChapters(chapter, chapterType, 0, anim);
    }
}

bool LookChapterViewController::isHavedLocalChapter() {
    const ns::Value& title = chapter["text"];
    auto found = m_chapterDics.find(title.stringValue());
    if (!title.isString() || found == m_chapterDics.end()) {
        return false;
    }
    const std::optional<std::string> text =
        ns::readFile(Common::saveBookPath(bookPath) + "/" + found->second);
    if (!text || !net::decodeText(*text, net::TextEncoding::UTF8)) {
        return false;
    }
    // Signed: an empty list holds no chapter.
    return currentChapter <= static_cast<std::int64_t>(m_chapters.size()) - 1;
}

std::int64_t LookChapterViewController::inThepage(std::int64_t w) const {
    const auto pages = static_cast<std::int64_t>(m_bookEachTextCount.size());
    if (chaptersTotalNumberWords(pages) < w) {
        return pages;
    }
    if (w <= 0) {
        return 0;
    }
    for (std::int64_t b = 1; b <= pages; ++b) {
        if (static_cast<std::int32_t>(chaptersTotalNumberWords(b)) >= w) {
            return b;
        }
    }
    return pages;
}

void LookChapterViewController::comeBackBookDetailView() {
    kit::HUD::dismiss();
    comeBackBeforeviewController();
}

void LookChapterViewController::hudDismiss() {
    kit::HUD::dismiss();
}
