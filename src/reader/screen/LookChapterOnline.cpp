// Chapters of an online book: the request of its source, the answer through the source's cleaning
// chain, the first show, the swap into the page on display, failures and the retry.
#include <algorithm>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "reader/ChapterListViewController.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/requests/SourceTable.h"
#include "sources/text/ChapterText.h"

// The chapter on display: index and record, put back when a change fails.
struct ChapterOnDisplay {
    std::int64_t index = 0;
    ns::Value chapter;
    std::shared_ptr<ChapterEntry> entry;
};

namespace {

constexpr const char* kParseErrorMessage = "数据解析错误，请稍后再试";
constexpr const char* kNoNetworkMessage = "请检查您的网络";

bool networkReachable() {
    return Common::checkNetworkType().has_value();
}

// Whether a JSON source's answer parses to something other than an object: another shape than
// the source's; the reader then says the chapter is missing instead of failing.
bool otherJsonShape(const std::string& body, const SourceInfo& source) {
    if (source.chapterTextAt == ChapterTextAt::BetweenMarks ||
        source.chapterTextAt == ChapterTextAt::WholeBody) {
        return false;
    }
    const std::optional<std::string> text = net::decodeText(body, source.textEncoding);
    if (!text) {
        return false;
    }
    const std::optional<ns::Value> answer = ns::parseJson(*text);
    return answer && !answer->isDictionary() && !answer->empty();
}

}  // namespace

const SourceInfo* LookChapterViewController::onlineSource() const {
    return onlineSourceOf(contentType);
}

const SourceInfo* LookChapterViewController::onlineSourceOf(std::int32_t contentType) {
    for (std::int64_t code = 1; code <= 6; ++code) {
        const SourceInfo* row = sourceInfo(code);
        if (row && row->contentType == contentType && contentType != 0) {
            return row;
        }
    }
    return nullptr;
}

std::pair<std::string, std::string> LookChapterViewController::bookIds() const {
    const SourceInfo* row = onlineSource();
    if (!row || !row->bookIds) {
        return {"0", "0"};
    }
    auto [first, second] = row->bookIds(detailRecord);
    return {std::move(first), std::move(second)};
}

const ChapterEntry* LookChapterViewController::currentEntry() const {
    // Only a source whose catalogue is read as entries has one.
    const SourceInfo* row = onlineSource();
    return row && row->makeChapterEntry ? chapterEntry.get() : nullptr;
}

void LookChapterViewController::setCurrentRecordFromCatalogue(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(bookDetailSubDict.size())) {
        return;
    }
    const ChapterListItem& item = bookDetailSubDict[static_cast<std::size_t>(index)];
    const SourceInfo* row = onlineSource();
    if (row && row->makeChapterEntry) {
        const auto* entry = std::get_if<std::shared_ptr<ChapterEntry>>(&item);
        chapterEntry = entry ? *entry : nullptr;
        return;
    }
    // The first service's chapters are its dictionaries.
    const auto* dict = std::get_if<ns::Value>(&item);
    chapter = dict ? *dict : ns::Value();
}

std::shared_ptr<ChapterOnDisplay> LookChapterViewController::rememberChapter() const {
    auto start = std::make_shared<ChapterOnDisplay>();
    start->index = currentChapter;
    start->chapter = chapter;
    start->entry = chapterEntry;
    return start;
}

void LookChapterViewController::restoreChapter(const ChapterOnDisplay& start) {
    currentChapter = start.index;
    chapter = start.chapter;
    chapterEntry = start.entry;
}

void LookChapterViewController::recordBrowse() {
    const SourceInfo* row = onlineSource();
    if (!row || !onLineBookModel) {
        return;
    }
    const auto [first, second] = bookIds();
    DataController::upBookbBrowseList(onLineBookModel->bookName, bookAuthor,
                                      onLineBookModel->bookDownloadWebPath, sourceCode(row->source), first,
                                      second);
}

void LookChapterViewController::lookUpOnlinePosition() {
    const SourceInfo* row = onlineSource();
    if (!onLineBookModel || !row) {
        return;
    }
    // The key the position is saved under: the source's name, or the catalogue's host for the
    // first service.
    DataController::BookRef position = DataController::queryReadSchedule(
        onLineBookModel->bookName, onLineBookModel->BookAuthor, m_position.positionKey(false));
    m_position.setRecordId(position ? position->RScheduleID : 0);
}

void LookChapterViewController::onlineFirstLoad() {
    recordBrowse();
    lookUpOnlinePosition();
    sendChapterRequest(RequestKind::FirstLoad, chapter, 1, 0, 0);
}

void LookChapterViewController::againRequestOnlineChapter() {
    m_errorAlert.reset();
    if (m_viewDropped) {
        // Loading the view again sends the first load once more.
        reloadDroppedView();
        return;
    }
    const std::int64_t source = onLineBookModel ? onLineBookModel->bookSource : 1;
    if (source >= 3 && source <= 6) {
        recordBrowse();
    }
    lookUpOnlinePosition();
    sendChapterRequest(RequestKind::Retry, chapter, 1, 0, 0);
}

void LookChapterViewController::readingAbookFixedChapters(const ns::Value& chapterDict,
                                                          std::int32_t chapterType,
                                                          std::int64_t markWord,
                                                          std::int32_t animation) {
    m_bookPageArry.clear();
    if (!onlineSource()) {
        return;
    }
    sendChapterRequest(RequestKind::Change, chapterDict, chapterType, markWord, animation);
}

void LookChapterViewController::sendChapterRequest(RequestKind kind,
                                                   const ns::Value& chapterDict,
                                                   std::int32_t chapterType,
                                                   std::int64_t markWord,
                                                   std::int32_t animation) {
    const SourceInfo* row = onlineSource();
    if (!row) {
        return;
    }
    // One request per screen: the older one ends.
    cancelChapterRequest();
    const std::uint64_t generation = ++m_requestGeneration;

    net::HttpRequest request;
    const auto [first, second] = bookIds();
    if (row->source == BookSource::WebSearch) {
        request = ChapterRequests::webSearchRequest(kind == RequestKind::Change ? chapterDict : chapter);
    } else if (row->source == BookSource::LeiDian && kind != RequestKind::Change) {
        static const LeiDianChapterModel kNone;
        const auto* leiDian = dynamic_cast<const LeiDianChapterModel*>(currentEntry());
        request = ServiceHosts::requestWithHeaderSet(
            ChapterRequests::leiDianAddress(leiDian ? *leiDian : kNone, first),
            ServiceHosts::HeaderSet::LeiDianApp);
    } else if (row->chapterRequest) {
        request = row->chapterRequest(currentEntry(), first, second);
    }

    const bool blocking = kind == RequestKind::Change || (kind == RequestKind::Retry && contentType == 1);
    kit::HUD::show(kLoadingText, blocking ? kit::HUDMask::Clear : kit::HUDMask::None);

    ui::Lifetime& scope = lifetime();
    const bool missingChapter = kind == RequestKind::Change && contentType == 1 && chapterDict.isNull();
    if (kind == RequestKind::Change) {
        auto task = net::DataTask::make(
            request, scope.bind([this, generation, chapterType, markWord, animation, missingChapter](
                                    const std::string& data, const std::optional<net::HttpResponse>&,
                                    const std::optional<net::Error>& error) {
                if (error) {
                    chapterFailed(RequestKind::Change, generation, error->codeValue(), animation);
                } else {
                    chapterAnswered(RequestKind::Change, generation, missingChapter ? std::string() : data,
                                    chapterType, markWord, animation, missingChapter);
                }
            }));
        m_getBookChapterTask = task;
        m_changeTask = task;
        task->resume();
        return;
    }
    request.setTimeoutInterval(m_firstLoadTimeout);
    request.setAllowsInvalidCertificates(true);
    auto operation = net::RequestOperation::make(request);
    operation->setCompletionBlockWithSuccess(
        scope.bind([this, generation, kind](net::RequestOperation&, const std::string& data) {
            chapterAnswered(kind, generation, data, 1, 0, 0, false);
        }),
        scope.bind([this, generation, kind](net::RequestOperation&, const net::Error& error) {
            chapterFailed(kind, generation, error.codeValue(), 0);
        }));
    m_firstLoadOperation = operation;
    operation->start();
}

void LookChapterViewController::chapterAnswered(RequestKind kind,
                                                std::uint64_t generation,
                                                const std::string& body,
                                                std::int32_t chapterType,
                                                std::int64_t markWord,
                                                std::int32_t animation,
                                                bool missingChapter) {
    if (generation != m_requestGeneration) {
        return;
    }
    m_getBookChapterTask.reset();
    m_firstLoadOperation.reset();
    const SourceInfo* row = onlineSource();
    if (!row) {
        return;
    }
    std::optional<std::u16string> text;
    bool parseError = false;
    if (missingChapter) {
        text = ns::toUtf16(kShortMissingText);
    } else {
        ChapterText::Result<std::u16string> result = ChapterText::forPage(body, *row);
        if (result) {
            text = std::move(result.text);
        } else if (result.failure == ChapterText::Failure::Missing || otherJsonShape(body, *row)) {
            text = ns::toUtf16(kShortMissingText);
        } else {
            parseError = true;
        }
    }
    if (!parseError) {
        if (kind == RequestKind::Change) {
            chapterSwap(*text, chapterType, markWord, animation);
        } else {
            firstShow(*text, kind);
        }
        m_shownChapter = rememberChapter();
        return;
    }

    if (kind != RequestKind::Change) {
        if (kind == RequestKind::Retry && contentType == 1) {
            kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorMessage, 1.0, kit::HUDMask::Clear);
        } else {
            kit::HUD::showError(kParseErrorMessage);
        }
        lifetime().after(1.0, [this] { backBookDetail(); });
        return;
    }
    // The page still shows the chapter it showed: the index and record go back to it.
    kit::HUD::showError(kParseErrorMessage);
    if (m_shownChapter) {
        restoreChapter(*m_shownChapter);
    }
    const BookSource source = row->source;
    if (source == BookSource::YiSou || source == BookSource::ZhuiShu || source == BookSource::LeiDian) {
        lifetime().after(1.0, [this] { backBookDetail(); });
    }
    const bool counts = source == BookSource::ZhuiShu || source == BookSource::LeiDian ||
                        ((source == BookSource::WebSearch || source == BookSource::YiSou) &&
                         net::decodeText(body, net::TextEncoding::UTF8).has_value());
    if (counts) {
        for (const auto& button : {lastChapterButton, nextChapterButton}) {
            if (button) {
                button->setEnabled(true);
            }
        }
        ++m_onLineLookChapter;
    }
}

void LookChapterViewController::chapterFailed(RequestKind kind,
                                              std::uint64_t generation,
                                              int errorCode,
                                              std::int32_t animation) {
    // A superseded or cancelled request is not a failure of the chapter on display.
    if (generation != m_requestGeneration) {
        return;
    }
    m_getBookChapterTask.reset();
    m_firstLoadOperation.reset();
    if (kind != RequestKind::Change) {
        std::string message;
        if (!networkReachable()) {
            message = kNoNetworkMessage;
        } else if (errorCode == static_cast<int>(net::ErrorCode::TimedOut)) {
            message = "请求超时!";
        }
        if (kind == RequestKind::Retry && contentType == 1) {
            ns::log("getComicItemsTask Error: %d", errorCode);
            if (!message.empty()) {
                kit::HUD::showMessage(kit::HUDKind::Error, message, 1.0, kit::HUDMask::Clear);
            }
        } else if (!message.empty()) {
            kit::HUD::showError(message);
        }
        lifetime().after(0.5, [this] { showRetryAlert(); });
        return;
    }
    kit::HUD::showError(networkReachable() ? "发生未知错误请重试!" : kNoNetworkMessage);
    // The step is undone to exactly the chapter on display (a list jump included).
    if ((animation == 0 || animation == 1) && m_shownChapter) {
        restoreChapter(*m_shownChapter);
    }
    if (contentType == 1) {
        isLocalBookReading = isHavedLocalChapter();
    }
    for (const auto& button : {lastChapterButton, nextChapterButton}) {
        if (button) {
            button->setEnabled(true);
        }
    }
}

void LookChapterViewController::showRetryAlert() {
    auto alert = std::make_shared<ui::AlertView>("提示", "本章加载失败是否重试?",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), std::string("返回"),
                                                 std::vector<std::string>{"刷新"});
    alert->onClick = lifetime().bind([this, clicked = alert.get()](int index) {
        // Only the retry alert on screen acts here (the alert holds itself while its click runs).
        if (m_errorAlert.get() != clicked) {
            return;
        }
        if (index == 0) {
            m_errorAlert.reset();
            comeBackBookDetailView();
        } else {
            againRequestOnlineChapter();
        }
    });
    alert->setTag(kRetryAlertTag);
    m_errorAlert = alert;
    alert->show();
}

void LookChapterViewController::firstShow(const std::u16string& text, RequestKind kind) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (!(kind == RequestKind::Retry && contentType == 1)) {
        m_currentFontStyleNum = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kFontStyle));
    }
    m_contentText = styledChapter(text);
    m_hasContentText = true;
    m_animType = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kReadAnimation));
    makePageViewController();
    // An answer that cleans to nothing still shows one (empty) page.
    showTextOnFirstPage(m_contentText, true);
    const bool retryOfFirstService = kind == RequestKind::Retry && contentType == 1;
    finishFirstDisplay(true, contentType == 1, !retryOfFirstService);
    registerObservers();
}

void LookChapterViewController::chapterSwap(const std::u16string& text,
                                            std::int32_t chapterType,
                                            std::int64_t markWord,
                                            std::int32_t animation) {
    m_contentText = styledChapter(text);
    m_hasContentText = true;
    cutContentIntoPages();
    ns::NotificationCenter::defaultCenter().post(ChapterListViewController::kPageDidFinishNotification);
    const auto count = static_cast<std::int64_t>(m_bookEachTextCount.size());
    std::int64_t page = 0;
    if (chapterType == 0) {
        page = count - 1;
    } else if (chapterType != 1) {
        page = inThepage(markWord) - 1;
    }
    m_currentPage = std::clamp<std::int64_t>(page, 0, count - 1);
    m_totalPages = count;
    if (chapterSlider) {
        chapterSlider->setMaximumValue(static_cast<float>(count));
    }
    if (auto controller = viewControllerAtIndex(static_cast<std::uint64_t>(m_currentPage))) {
        bookMarkStatus();
        copyIntoPageOnScreen(*controller);
    }
    if (animation != 3) {
        addTransition(chapterType == 1, chapterType != 0 && chapterType != 1);
    }
    kit::HUD::dismiss();
    for (const auto& button : {lastChapterButton, nextChapterButton}) {
        if (button) {
            button->setEnabled(true);
        }
    }
    ++m_onLineLookChapter;
}

void LookChapterViewController::backBookDetail() {
    kit::HUD::dismiss();
    comeBackBeforeviewController();
}
