// Operations of NetWork that nothing in the program calls: a file download into the library
// folder, a one-chapter fetch with its text made ready for reading, the keyword server's two
// requests and a first-service new-chapter check.
#include "core/DataController.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Strings.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/TextEncoding.h"
#include "platform/net/Url.h"
#include "sources/NetWork.h"
#include "sources/download/NetWorkDownloadEngine.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/text/ChapterText.h"

namespace {

// Shown in the HUD when an answer cannot be read as UTF-8 JSON or comes back empty.
constexpr const char* kParseErrorMessage = "数据解析错误，请稍后再试";

ns::Mutex& lastChapterLock() {
    static ns::Mutex lock;
    return lock;
}

// Holds the text of the last chapter fetched by readAbookChapters. It may be touched only with
// lastChapterLock() held, because the fetch's completion writes it on another thread while callers
// read it.
std::optional<std::string>& lastChapter() REQUIRES(lastChapterLock()) {
    static std::optional<std::string> text;
    return text;
}

// A name that stays one file of the library folder.
bool isPlainFileName(const std::string& name) {
    // Rejects empty names, "." and "..", any "/" and any NUL. A name such as "a/b" or ".." is
    // refused, so appending the name to the library folder always gives a file directly inside
    // that folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The body as UTF-8 text parsed as JSON; nothing when it is not UTF-8 or does not parse.
std::optional<ns::Value> parsedUtf8(const std::string& data, bool& decoded) {
    // `decoded` tells the caller whether the bytes were UTF-8 at all. A false result with
    // `decoded` set means the bytes decoded but did not parse, and isNeedUpdateTask reports these
    // two cases differently.
    const std::optional<std::string> text = net::decodeText(data, net::TextEncoding::UTF8);
    decoded = text.has_value();
    if (!text) {
        return std::nullopt;
    }
    return ns::parseJson(*text);
}

}  // namespace

void NetWork::downFileWithOption(const std::string& fileName,
                                 const std::string& address,
                                 FileDownloadCompletion block) {
    // A bad name fails at once through the block with a cannot-create-file error, and no request
    // is made.
    if (!isPlainFileName(fileName)) {
        if (block) {
            block(false, net::makeError(net::ErrorCode::CannotCreateFile));
        }
        return;
    }
    const std::string target = ns::appendingPathComponent(ns::libraryDirectory(), fileName);
    net::RequestOperation::Ptr operation =
        net::RequestOperation::make(net::RequestSerializer{}.requestWithMethod("GET", address));
    operation->setOutputFile(target);
    // Logs the fraction of bytes read so far, for example 512 of 2048 bytes logs 0.25.
    operation->setDownloadProgressBlock([](long long, long long totalBytesRead, long long expected) {
        ns::log("is download：{:f}", static_cast<double>(totalBytesRead) / static_cast<double>(expected));
    });
    operation->setCompletionBlockWithSuccess(
        [block](net::RequestOperation&, const std::string&) {
            if (block) {
                block(true, std::nullopt);
            }
        },
        [block](net::RequestOperation&, const net::Error& error) {
            if (block) {
                block(false, error);
            }
        });
    // Each outcome reaches the block once: (true, nothing) on success, or (false, error) with the
    // request's error.
    operation->start();
}

std::string NetWork::normalizedChapterContent(const std::string& html) {
    // Cleans the HTML with the web-search source's cleaning rules, then converts the cleaned
    // UTF-16 text to a std::string.
    return ns::fromUtf16(ChapterText::clean(html, sourceInfo(BookSource::WebSearch).cleaning));
}

std::optional<std::string> NetWork::readAbookChapters(const ns::Value& chapter) {
    {
        ns::MutexLock guard(lastChapterLock());
        // The previous text is cleared first, so any later read sees either nothing or this
        // fetch's text.
        lastChapter().reset();
    }
    net::DataTask::Ptr task = net::DataTask::make(
        ChapterRequests::webSearchRequest(chapter),
        [](const std::string& data, const std::optional<net::HttpResponse>&,
           const std::optional<net::Error>& error) {
            if (error) {
                return;
            }
            bool decoded = false;
            const std::optional<ns::Value> answer = parsedUtf8(data, decoded);
            // A failed request leaves the text cleared and shows nothing. An answer that cannot be
            // parsed, or parses as empty, shows the parse error instead.
            if (!answer || answer->empty()) {
                download_engine::hudShowError(kParseErrorMessage);
                return;
            }
            const std::string text =
                normalizedChapterContent(answer->operator[]("data")["content"].stringValue());
            ns::MutexLock guard(lastChapterLock());
            lastChapter() = text;
        });
    task->resume();
    ns::MutexLock guard(lastChapterLock());
    // Returns whatever text is held at the moment the lock is taken. lastReadChapterText reads the
    // same slot again later.
    return lastChapter();
}

std::optional<std::string> NetWork::lastReadChapterText() {
    ns::MutexLock guard(lastChapterLock());
    return lastChapter();
}

void NetWork::uploadSearchesRecord(const std::string& keyword) {
    const std::string server = baseAddress(Host::Keywords) + "/bookinfo/addkeyword.asp";
    // The keyword is escaped as a query value first: a "&" or "#" in it cannot change the request.
    const std::string address = ns::format("%@?keyword=%@&type=0", server, net::escapeQueryValue(keyword));
    net::DataTask::make(
        net::escapeAddress(address, net::TextEncoding::UTF8).value_or(""),
        [](const std::string&, const std::optional<net::HttpResponse>&, const std::optional<net::Error>&) {})
        ->resume();
}

net::DataTask::Ptr NetWork::getSearchKeyWordTask(KeywordListCompletion block,
                                                 std::int64_t pageNo,
                                                 std::int64_t pageSize) {
    // The page number and page size are appended to the fixed keyword-list query. The task is
    // returned without being started, so the caller resumes it.
    const std::string address =
        ns::format("%@&page=%zd&size=%zd", baseAddress(Host::Keywords) + "/bookinfo/getkeyword.asp?type=0",
                   pageNo, pageSize);
    return net::DataTask::make(address, [block](const std::string&, const std::optional<net::HttpResponse>&,
                                                const std::optional<net::Error>& error) {
        if (!block) {
            return;
        }
        // The answer is read but nothing of it is kept.
        block(ns::Value::array(), error);
    });
}

net::DataTask::Ptr NetWork::isNeedUpdateTask(NeedUpdateCompletion block, const BookModel& bookModel) {
    const std::int64_t bookPK = bookModel.bookPK;
    return net::DataTask::make(
        bookModel.bookDownloadWebPath,
        [block, bookPK](const std::string& data, const std::optional<net::HttpResponse>&,
                        const std::optional<net::Error>& error) {
            // A request error reaches the block as (false, error) before it is logged.
            if (error) {
                if (block) {
                    block(false, error);
                }
                ns::log("getComicItemsTask Error: {}", error->description);
                return;
            }
            bool decoded = false;
            const std::optional<ns::Value> answer = parsedUtf8(data, decoded);
            if (!decoded) {
                download_engine::hudShowError(kParseErrorMessage);
                // The caller is waiting for an answer: it gets "no" with the reason.
                if (block) {
                    block(false, net::makeError(net::ErrorCode::CannotDecodeContentData));
                }
                return;
            }
            // Decoded bytes that do not parse, or parse as empty, give (false, nothing) after the
            // parse error is shown.
            if (!answer || answer->empty()) {
                download_engine::hudShowError(kParseErrorMessage);
                if (block) {
                    block(false, std::nullopt);
                }
                return;
            }
            // New chapters exist when the answer's data.group has more entries than the stored
            // chapter count. For example, 12 entries against a stored count of 10 gives true, and
            // 10 against 10 gives false.
            const auto chapters = static_cast<std::int64_t>((*answer)["data"]["group"].count());
            if (block) {
                block(chapters > DataController::getBookSubCount(bookPK), std::nullopt);
            }
        });
}
