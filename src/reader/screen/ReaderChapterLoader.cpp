/*
 * Loads the text the reading screen shows. A folder chapter is read from the book folder with the
 * row folderRow builds, then decoded, located and cleaned, and handed to the Display. An online
 * chapter goes through sendRequest, which starts a new generation, builds the request and sends
 * it: a DataTask for a change, or a RequestOperation with the first-load timeout for the first
 * load and its retry. Completions reach answered or failed, which act only while their generation
 * is the newest. They then show the text, show a missing-chapter text, or report the error and put
 * back the chapter noteChapterShown remembered. stepChapter moves currentChapter one step and
 * takes the folder or the online path.
 */
#include "reader/screen/ReaderChapterLoader.h"

#include "core/Common.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderScreenShared.h"
#include "sources/download/BookFolder.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/requests/SourceTable.h"
#include "sources/text/ChapterText.h"

namespace {

// Shown when no text can be read from an online answer, whether for a first load, a retry or a
// change.
constexpr const char* kParseErrorMessage = "数据解析错误，请稍后再试";
constexpr const char* kNoNetworkMessage = "请检查您的网络";

// Any network type reported counts as reachable; failed uses this to pick the no-network message
// over the others.
bool networkReachable() {
    return Common::checkNetworkType().has_value();
}

// Whether a JSON source's answer parses to something other than an object: another shape than
// the source's; the reader then says the chapter is missing instead of failing.
bool otherJsonShape(const std::string& body, const SourceInfo& source) {
    // Sources whose text lies between marks or is the whole body are not read as JSON, so their
    // answers never count as another shape.
    if (source.chapterTextAt == ChapterTextAt::BetweenMarks ||
        source.chapterTextAt == ChapterTextAt::WholeBody) {
        return false;
    }
    // An answer that does not decode in the source's encoding, or does not parse, is left to the
    // parse error.
    const std::optional<std::string> text = net::decodeText(body, source.textEncoding);
    if (!text) {
        return false;
    }
    const std::optional<ns::Value> answer = ns::parseJson(*text);
    // A non-object answer that is empty still falls to the parse error.
    return answer && !answer->isDictionary() && !answer->empty();
}

// The row a shelf book's chapter files are read by: the book's source for its encoding, where the
// text lies and its folder chains; a built-in book's files are plain text; a code no source has is
// read as the first service's.
SourceInfo folderRow(std::int64_t code, bool builtIn) {
    // own is nullptr for a code no source has.
    const SourceInfo* own = sourceInfo(code);
    // A built-in book takes the built-in row. Any other book takes its own row, unless its code is
    // unknown or is the built-in code itself, in which case it takes the WebSearch row.
    SourceInfo row =
        builtIn ? sourceInfo(BookSource::BuiltIn)
                : (own && code != sourceCode(BookSource::BuiltIn) ? *own : sourceInfo(BookSource::WebSearch));
    // Whichever row is chosen, the encoding is the book's own source's, and UTF-8 when the code is
    // unknown.
    row.textEncoding = own ? own->textEncoding : net::TextEncoding::UTF8;
    return row;
}

}  // namespace

ReaderChapterLoader::ReaderChapterLoader(ui::ViewController& screen, ReaderBook& book, Display& display)
    : m_screen(screen),
      m_book(book),
      m_display(display),
      m_firstLoadTimeout(reader_screen::kFirstLoadTimeout) {}

// ----- Folder chapters ---------------------------------------------------------------------------

std::u16string ReaderChapterLoader::folderChapterText(std::int64_t n,
                                                      bool opening,
                                                      bool firstIn,
                                                      std::int64_t* rawLength) const {
    // With no shelf model the code read is 0.
    const std::int64_t code = m_book.localBookModel ? m_book.localBookModel->bookSource : 0;
    const SourceInfo row = folderRow(code, m_book.isNeiZhiLocalBook);
    std::optional<std::string> body;
    // A negative index or an empty book path reads no file, so the long missing text is returned.
    if (n >= 0 && !m_book.bookPath.empty()) {
        body = ns::readFile(BookFolder(Common::saveBookPath(m_book.bookPath)).chapterPath(n));
    }
    if (!body) {
        return ns::toUtf16(reader_screen::kLongMissingText);
    }
    // The whole file decoded is needed only for its length or to tell an empty chapter; the text
    // itself is located and cleaned from the bytes.
    const bool emptyIsMissing = !opening && !firstIn;
    // Decoding is skipped when neither the length nor the empty test is wanted. A file that fails
    // to decode gives length 0 and is never taken as empty.
    if (rawLength || emptyIsMissing) {
        const std::optional<std::string> decoded = net::decodeText(*body, row.textEncoding);
        if (rawLength) {
            *rawLength = decoded ? static_cast<std::int64_t>(ns::toUtf16(*decoded).size()) : 0;
        }
        if (emptyIsMissing && decoded && decoded->empty()) {
            return ns::toUtf16(reader_screen::kLongMissingText);
        }
    }
    // Locating works on the raw bytes with the row's rules; on failure, failure tells a missing
    // piece from other errors.
    const ChapterText::Result<std::string> located = ChapterText::locate(*body, row);
    if (!located) {
        // SouGou's empty piece is the short text, except on the loader's first pass.
        const bool emptyPiece = row.chapterTextAt == ChapterTextAt::BetweenMarks &&
                                located.failure == ChapterText::Failure::Missing;
        // For example, a BetweenMarks row with a Missing failure gives the short text at opening
        // and on later loads, but the long text on the loader's own first pass (firstIn without
        // opening). Any other failure gives the long text.
        return ns::toUtf16(emptyPiece && (opening || !firstIn) ? reader_screen::kShortMissingText
                                                               : reader_screen::kLongMissingText);
    }
    // Opening and the loader clean the located text with different rule sets of the row.
    std::u16string text =
        ChapterText::clean(*located.text, opening ? row.folderOpenCleaning : row.folderCleaning);
    // An empty cleaned text is a parse error only for the loader; at opening the empty text is
    // returned as it is.
    if (!opening && text.empty()) {
        return ns::toUtf16(reader_screen::kParseErrorText);
    }
    return text;
}

void ReaderChapterLoader::loadFolderChapter(std::int64_t n,
                                            ChapterPage chapterType,
                                            std::int64_t markWord,
                                            ChapterMove animation,
                                            bool firstIn) {
    if (m_book.bookPath.empty()) {
        // A turn that asked for this chapter left the loading HUD up.
        kit::HUD::dismiss();
        return;
    }
    // On the opening's own load the HUD goes before the file is read.
    if (firstIn) {
        kit::HUD::dismiss();
    }
    const std::u16string text = folderChapterText(n, false, firstIn, nullptr);
    // The parse error is known only by comparing the returned text with the parse-error text.
    const bool parseError = text == ns::toUtf16(reader_screen::kParseErrorText);
    m_display.showFolderChapter(text, parseError, {chapterType, markWord}, animation, firstIn);
}

void ReaderChapterLoader::stepChapter(std::int32_t next, bool fromBegin, ChapterMove animation) {
    ReaderBook& s = m_book;
    const bool folder = s.isFolderBook();
    // count is the folder's title list or the online catalogue. With an empty list count - 1 is
    // -1, so any forward step reports the end.
    const auto count = static_cast<std::int64_t>(folder ? s.chapters().size() : s.bookDetailSubDict.size());
    // next is 1 for forward; any other value steps back.
    if (next == 1 && s.currentChapter >= count - 1) {
        kit::HUD::showInfo("已到本书最终页", 1.0);
        m_display.shakeAtEnd();
        m_display.enableStepButton(true);
        return;
    }
    // This check reads the online catalogue whatever the book kind. For an online book it stops at
    // the same index as the check above (with 10 entries, both stop at 9). It stops earlier only
    // when a folder book also carries a catalogue of more than two entries.
    if (next == 1 && s.bookDetailSubDict.size() > 2 &&
        s.currentChapter > static_cast<std::int64_t>(s.bookDetailSubDict.size()) - 2) {
        // The HUD's alert form is an information message.
        kit::HUD::showInfo("已到本书最终页");
        m_display.shakeAtEnd();
        m_display.enableStepButton(true);
        return;
    }
    // At index 0 or below a backward step stops, and the backward step button (false) is enabled
    // again.
    if (next != 1 && s.currentChapter <= 0) {
        m_display.shakeAtEnd();
        kit::HUD::showInfo("已到本书第一页", 1.0);
        m_display.enableStepButton(false);
        return;
    }
    const std::int64_t target = s.currentChapter + (next == 1 ? 1 : -1);
    // An online book's record moves to the catalogue entry at target before the index does.
    if (!folder) {
        s.setCurrentRecordFromCatalogue(target);
    }
    s.currentChapter = target;
    ChapterPage chapterType = next == 1 ? ChapterPage::First : ChapterPage::Last;
    ChapterMove anim = animation;
    // Stepping back with fromBegin opens the previous chapter on its first page with the Back
    // move, whatever animation was asked for.
    if (next != 1 && fromBegin) {
        chapterType = ChapterPage::First;
        anim = ChapterMove::Back;
    }
    if (folder) {
        loadFolderChapter(s.currentChapter, chapterType, 0, anim, false);
    } else {
        // s.chapter is the record just set; for entry-based sources changeRequest reads the
        // current entry instead.
        changeChapter(s.chapter, chapterType, 0, anim);
    }
}

// ----- Online chapters ---------------------------------------------------------------------------

void ReaderChapterLoader::requestFirstLoad() {
    // The first load asks for the current record with no page choice and the Back move.
    sendRequest(RequestKind::FirstLoad, m_book.chapter, PageChoice{}, ChapterMove::Back);
}

void ReaderChapterLoader::retry() {
    // The alert is forgotten first, so a later click on it is ignored by its handler.
    m_errorAlert.reset();
    if (m_display.viewDropped()) {
        // Loading the view again sends the first load once more.
        m_display.reloadDroppedView();
        return;
    }
    // The sources whose records carry book ids keep a browse record of the retry.
    const std::int64_t source = m_book.onLineBookModel ? m_book.onLineBookModel->bookSource : 1;
    if (const SourceInfo* own = sourceInfo(source); own && own->bookIds) {
        m_display.recordBrowse();
    }
    m_display.lookUpOnlinePosition();
    sendRequest(RequestKind::Retry, m_book.chapter, PageChoice{}, ChapterMove::Back);
}

void ReaderChapterLoader::changeChapter(const ns::Value& chapterDict,
                                        ChapterPage chapterType,
                                        std::int64_t markWord,
                                        ChapterMove animation) {
    if (!m_book.onlineSource()) {
        return;
    }
    sendRequest(RequestKind::Change, chapterDict, {chapterType, markWord}, animation);
}

// An empty request comes back when there is no source, or when a source is neither WebSearch nor
// has a chapterRequest.
net::HttpRequest ReaderChapterLoader::changeRequest(const ns::Value& chapterDict) const {
    const SourceInfo* row = m_book.onlineSource();
    if (!row) {
        return {};
    }
    if (row->source == BookSource::WebSearch) {
        return ChapterRequests::webSearchRequest(chapterDict);
    }
    if (row->chapterRequest) {
        // The pair of ids becomes the request's two id arguments.
        const auto [first, second] = m_book.bookIds();
        return row->chapterRequest(m_book.currentEntry(), first, second);
    }
    return {};
}

bool ReaderChapterLoader::isMissingChapter(const ns::Value& chapterDict) const {
    // Only dictionary-keeping sources can have a missing chapter; an entry-based source never
    // does.
    return m_book.keepsChapterDictionaries() && chapterDict.isNull();
}

void ReaderChapterLoader::sendRequest(RequestKind kind,
                                      const ns::Value& chapterDict,
                                      PageChoice choice,
                                      ChapterMove animation) {
    const SourceInfo* row = m_book.onlineSource();
    if (!row) {
        return;
    }
    // One request per screen: the older one ends.
    const std::uint64_t generation = startRequest();

    net::HttpRequest request;
    if (kind == RequestKind::Change) {
        request = changeRequest(chapterDict);
    } else if (row->source == BookSource::LeiDian) {
        static const LeiDianChapterModel kNone;
        const auto* leiDian = dynamic_cast<const LeiDianChapterModel*>(m_book.currentEntry());
        request = ServiceHosts::requestWithHeaderSet(
            ChapterRequests::leiDianAddress(leiDian ? *leiDian : kNone, m_book.bookIds().first),
            ServiceHosts::HeaderSet::LeiDianApp);
    } else {
        // Other first loads and retries ask for the current record through the change request.
        request = changeRequest(m_book.chapter);
    }

    // A change always blocks the screen with a clear mask, a retry only where its source says so,
    // and a first load shows the HUD with no mask.
    const bool blocking =
        kind == RequestKind::Change || (kind == RequestKind::Retry && row->retryBlocksScreen);
    kit::HUD::show(reader_screen::kLoadingText, blocking ? kit::HUDMask::Clear : kit::HUDMask::None);

    ui::Lifetime& scope = m_screen.lifetime();
    if (kind == RequestKind::Change) {
        // A missing chapter is still requested, but its answer is replaced by an empty body and
        // shown as missing.
        const bool missingChapter = isMissingChapter(chapterDict);
        auto task = net::DataTask::make(
            request, scope.bind([this, generation, choice, animation, missingChapter](
                                    const std::string& data, const std::optional<net::HttpResponse>&,
                                    const std::optional<net::Error>& error) {
                if (error) {
                    failed(RequestKind::Change, generation, error->codeValue(), animation);
                } else {
                    answered(RequestKind::Change, generation, missingChapter ? std::string() : data, choice,
                             animation, missingChapter);
                }
            }));
        // Storing the task lets isWaiting, changeOnItsWay and cancelRequest see it;
        // m_changeGeneration marks this generation as a change.
        m_task = task;
        m_changeGeneration = generation;
        task->resume();
        return;
    }
    // Only first loads and retries get the configurable timeout; changes keep the DataTask's
    // defaults.
    request.setTimeoutInterval(m_firstLoadTimeout);
    request.setAllowsInvalidCertificates(true);
    auto operation = net::RequestOperation::make(request);
    operation->setCompletionBlockWithSuccess(
        scope.bind([this, generation, kind](net::RequestOperation&, const std::string& data) {
            answered(kind, generation, data, PageChoice{}, ChapterMove::Back, false);
        }),
        scope.bind([this, generation, kind](net::RequestOperation&, const net::Error& error) {
            failed(kind, generation, error.codeValue(), ChapterMove::Back);
        }));
    m_firstLoadOperation = operation;
    operation->start();
}

void ReaderChapterLoader::answered(RequestKind kind,
                                   std::uint64_t generation,
                                   const std::string& body,
                                   PageChoice choice,
                                   ChapterMove animation,
                                   bool missingChapter) {
    // A stale completion returns before touching any state.
    if (!isNewest(generation)) {
        return;
    }
    // Clearing both handles makes isAsking false, so chapterShownWhileAsking returns nullptr.
    m_task.reset();
    m_firstLoadOperation.reset();
    const SourceInfo* row = m_book.onlineSource();
    if (!row) {
        return;
    }
    std::optional<std::u16string> text;
    bool parseError = false;
    if (missingChapter) {
        text = ns::toUtf16(reader_screen::kShortMissingText);
    } else {
        ChapterText::Result<std::u16string> result = ChapterText::forPage(body, *row);
        if (result) {
            text = std::move(result.text);
        } else if (result.failure == ChapterText::Failure::Missing || otherJsonShape(body, *row)) {
            text = ns::toUtf16(reader_screen::kShortMissingText);
        } else {
            parseError = true;
        }
    }
    if (!parseError) {
        if (kind == RequestKind::Change) {
            m_display.chapterSwap(*text, choice, animation);
        } else {
            m_display.firstShow(*text, kind == RequestKind::Retry);
        }
        // The chapter just shown becomes the one a later failed change goes back to.
        noteChapterShown();
        return;
    }

    // A first load or retry that cannot be read leaves the screen a second later; a blocking retry
    // shows its error with the clear mask.
    if (kind != RequestKind::Change) {
        if (kind == RequestKind::Retry && row->retryBlocksScreen) {
            kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorMessage, 1.0, kit::HUDMask::Clear);
        } else {
            kit::HUD::showError(kParseErrorMessage);
        }
        m_screen.lifetime().after(1.0, [this] { m_display.backBookDetail(); });
        return;
    }
    // The page still shows the chapter it showed: the index and record go back to it.
    kit::HUD::showError(kParseErrorMessage);
    if (m_shownChapter) {
        restoreChapter(*m_shownChapter);
    }
    // Some sources also leave the screen after an unreadable change.
    if (row->unreadableChangeLeaves) {
        m_screen.lifetime().after(1.0, [this] { m_display.backBookDetail(); });
    }
    // The unreadable change counts either always, or only when the body decodes as UTF-8. Counting
    // enables the chapter buttons again and counts the chapter; otherwise neither happens here.
    const bool counts = row->unreadableChangeCounts == UnreadableChangeCounts::Always ||
                        (row->unreadableChangeCounts == UnreadableChangeCounts::WhenUtf8 &&
                         net::decodeText(body, net::TextEncoding::UTF8).has_value());
    if (counts) {
        m_display.enableChapterButtons();
        m_display.countChapterShown();
    }
}

void ReaderChapterLoader::failed(RequestKind kind,
                                 std::uint64_t generation,
                                 int errorCode,
                                 ChapterMove animation) {
    // A superseded or cancelled request is not a failure of the chapter on display.
    if (!isNewest(generation)) {
        return;
    }
    m_task.reset();
    m_firstLoadOperation.reset();
    // row may be nullptr here; only the blocking-retry test below reads it, and it checks first.
    const SourceInfo* row = m_book.onlineSource();
    if (kind != RequestKind::Change) {
        std::string message;
        // No network takes precedence over a timeout. Other errors show no message, yet the retry
        // alert still comes half a second later.
        if (!networkReachable()) {
            message = kNoNetworkMessage;
        } else if (errorCode == static_cast<int>(net::ErrorCode::TimedOut)) {
            message = "请求超时!";
        }
        if (kind == RequestKind::Retry && row && row->retryBlocksScreen) {
            ns::log("getComicItemsTask Error: {}", errorCode);
            if (!message.empty()) {
                kit::HUD::showMessage(kit::HUDKind::Error, message, 1.0, kit::HUDMask::Clear);
            }
        } else if (!message.empty()) {
            kit::HUD::showError(message);
        }
        m_screen.lifetime().after(0.5, [this] { showRetryAlert(); });
        return;
    }
    kit::HUD::showError(networkReachable() ? "发生未知错误请重试!" : kNoNetworkMessage);
    // The step is undone to exactly the chapter on display (a list jump included).
    if ((animation == ChapterMove::Back || animation == ChapterMove::Forward) && m_shownChapter) {
        restoreChapter(*m_shownChapter);
    }
    // A chapter the shelf holds is read from there.
    if (m_book.keepsChapterDictionaries()) {
        // The flag is worked out again for the chapter now current.
        m_book.isLocalBookReading = m_book.isHavedLocalChapter();
    }
    m_display.enableChapterButtons();
}

void ReaderChapterLoader::showRetryAlert() {
    auto alert = std::make_shared<ui::AlertView>("提示", "本章加载失败是否重试?",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), std::string("返回"),
                                                 std::vector<std::string>{"刷新"});
    // The handler compares against m_errorAlert, so an alert that retry forgot or a newer alert
    // replaced does nothing. Index 0 leaves the screen; any other index retries.
    alert->onClick = m_screen.lifetime().bind([this, clicked = alert.get()](int index) {
        // Only the retry alert on screen acts here (the alert holds itself while its click runs).
        if (m_errorAlert.get() != clicked) {
            return;
        }
        if (index == 0) {
            m_errorAlert.reset();
            m_display.comeBackBookDetailView();
        } else {
            retry();
        }
    });
    alert->setTag(reader_screen::kRetryAlertTag);
    m_errorAlert = alert;
    alert->show();
}

// ----- The chapter on display and the one request --------------------------------------------------

std::shared_ptr<ChapterOnDisplay> ReaderChapterLoader::rememberChapter() const {
    // Index and record are copied, and the entry pointer is shared with the book.
    auto start = std::make_shared<ChapterOnDisplay>();
    start->index = m_book.currentChapter;
    start->chapter = m_book.chapter;
    start->entry = m_book.chapterEntry;
    return start;
}

void ReaderChapterLoader::restoreChapter(const ChapterOnDisplay& start) {
    m_book.currentChapter = start.index;
    m_book.chapter = start.chapter;
    m_book.chapterEntry = start.entry;
}

// Cancelling comes before the increment, so cancelled completions see an older generation.
// Generations start at 1, so 0 never names a request.
std::uint64_t ReaderChapterLoader::startRequest() {
    cancelRequest();
    return ++m_requestGeneration;
}

void ReaderChapterLoader::endRequests() {
    // The increment comes first, so even a completion that runs despite the cancel finds itself
    // outdated.
    ++m_requestGeneration;
    cancelRequest();
}

void ReaderChapterLoader::cancelRequest() {
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    if (m_firstLoadOperation) {
        m_firstLoadOperation->cancel();
        m_firstLoadOperation.reset();
    }
}

bool ReaderChapterLoader::changeOnItsWay() const {
    // 0 means no change was ever sent. Otherwise the change waits only while it is still the
    // newest generation and m_task is set; a request started later makes it false.
    return m_changeGeneration != 0 && isWaiting(m_changeGeneration);
}
