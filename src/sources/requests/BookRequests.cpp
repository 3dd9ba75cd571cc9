/*
 * Describes each book-level GET as a BookRequest of options, and send turns that description into
 * a started operation. send configures a fresh manager with the chosen header set, escapes the
 * whole address in UTF-8 or GB18030 when asked, and wraps the caller's completion in success and
 * failure handlers. The success handler decodes and parses the body, keeping only a dictionary or
 * an array. The failure handler hands over an empty container of the shape the request chose,
 * along with the error. A few helpers read shared parts of answers and compute category offsets.
 */
#include "sources/requests/BookRequests.h"

#include "core/Common.h"
#include "core/DebugLog.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/RequestOperationManager.h"
#include "platform/net/TextEncoding.h"
#include "platform/net/Url.h"
#include "sources/requests/ChapterRequests.h"

namespace {

// The fixed query values the YiSou service wants on every request.
constexpr const char* kYiSouClientQuery = "cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";

}  // namespace

net::RequestOperation::Ptr BookRequests::send(NetWorkCompletion completion, const BookRequest& request) {
    net::RequestOperationManager manager;
    // Every address is plain HTTP, so this changes nothing on the wire; it is the services' setting.
    manager.allowInvalidCertificates = true;
    // The header set is put on the serializer before GET builds the request; HeaderSet::None, the
    // BookRequest default, is passed through the same call.
    applyHeaderSet(manager.requestSerializer, request.headers);

    std::string address = request.address;
    // With Escaping::None the address goes out exactly as built, as with getBookDetailTask's
    // stored address.
    if (request.escaping != Escaping::None) {
        const auto encoding =
            request.escaping == Escaping::WholeGb18030 ? net::TextEncoding::GB18030 : net::TextEncoding::UTF8;
        // Text that cannot be encoded leaves the request without an address, so it fails.
        address = net::escapeAddress(address, encoding).value_or("");
    }

    // Copied out because the handlers run after send returns, while request refers to the caller's
    // braced temporary.
    const BodyText bodyText = request.body;
    const FailureResult failureResult = request.failure;
    auto success = [completion, bodyText](net::RequestOperation&, const std::string& data) {
        // With an empty completion the body is not even parsed.
        if (!completion) {
            return;
        }
        std::optional<ns::Value> parsed;
        // A body that fails GB18030 decoding leaves parsed empty, so the caller sees (nullopt,
        // nullopt), as for text that is not JSON.
        if (bodyText == BodyText::Gb18030) {
            if (const auto text = net::decodeText(data, net::TextEncoding::GB18030)) {
                parsed = ns::parseJson(*text);
            }
        } else {
            parsed = ns::parseJson(data);
        }
        // Like the platform's reader without fragments: a bare number, string or null at the top
        // is no answer.
        if (parsed && !parsed->isDictionary() && !parsed->isArray()) {
            parsed.reset();
        }
        // No error accompanies a missing result; callers tell an unreadable answer by the empty
        // optional.
        completion(parsed, std::nullopt);
    };
    auto failure = [completion, failureResult](net::RequestOperation&, const net::Error& error) {
        if (!completion) {
            return;
        }
        // Only getSouGouBookTuiJianList asks for the array; every other request gets an empty
        // dictionary with the error.
        completion(failureResult == FailureResult::EmptyArray ? ns::Value::array() : ns::Value::dictionary(),
                   error);
    };
    return manager.GET(address, std::move(success), std::move(failure));
}

std::int64_t BookRequests::categoryPageStart(std::int64_t catePage) {
    // Pages count from 1: page 1 gives 0 and page 3 gives 100; page 0 would give -50.
    return (catePage - 1) * 50;
}

std::string BookRequests::replacementDomain(const ns::Value& site) {
    // A present "domain" is returned even when its value is empty, so "domian" is read only when
    // the key is absent.
    if (const ns::Value* domain = site.find("domain")) {
        return domain->stringValue();
    }
    if (const ns::Value* domain = site.find("domian")) {
        return domain->stringValue();
    }
    return {};
}

std::optional<std::string> BookRequests::mixTocBookID(const ns::Value& answer) {
    // The nested id is preferred over a top-level one; description gives text for a numeric id as
    // well as a string one.
    if (const ns::Value* book = answer["mixToc"].find("book")) {
        return book->description();
    }
    if (const ns::Value* book = answer.find("book")) {
        return book->description();
    }
    return std::nullopt;
}

net::RequestOperation::Ptr BookRequests::getBookDetailTask(NetWorkCompletion completion,
                                                           const std::string& BookDetailURL) {
    // Every other option keeps its default: no escaping, no header set, UTF-8 body, empty
    // dictionary on failure.
    return send(std::move(completion), {.address = BookDetailURL});
}

net::RequestOperation::Ptr BookRequests::getChangeSourceUrl(NetWorkCompletion completion,
                                                            const std::string& SrcUrl,
                                                            const std::string& GidStr,
                                                            const std::string& CidStr,
                                                            const std::string& ChapterIndex) {
    // The ids go in unescaped; send escapes the finished address as UTF-8.
    const std::string address =
        baseAddress(Host::WebSearch) +
        ns::format(
            "/from=undefined/ssid=undefined/baiduid=7C04D2E96B1F0A8C5D3E7B2960C4F1A8"
            "/bd_page_type=1/tc?srd=1&appui=alaxs&ajax=1&gid=%@&pageType=source&src=%@"
            "&cid=%@&chapterIndex=%@&router=replacements&time=&skey=&id=wisenovel",
            GidStr, SrcUrl, CidStr, ChapterIndex);
    // The trace shows the address as it goes out, escaped.
    DebugLog("bookSourcesUrl is %@", net::escapeAddress(address).value_or(""));
    // Sent with the browser XHR header set and escaped whole as UTF-8.
    return send(std::move(completion),
                {.address = address, .escaping = Escaping::WholeUtf8, .headers = HeaderSet::BrowserXHR});
}

net::RequestOperation::Ptr BookRequests::getSouGouBookDetail(NetWorkCompletion completion,
                                                             const std::string& BookId,
                                                             const std::string& MD) {
    // No escaping: the ids are inserted as given. The body is decoded from GB18030 before it is
    // parsed.
    return send(std::move(completion),
                {.address = baseAddress(Host::SouGou) + ns::format("/api/app/menu?id=%@&md=%@", BookId, MD),
                 .headers = HeaderSet::SouGouDetail,
                 .body = BodyText::Gb18030});
}

net::RequestOperation::Ptr BookRequests::getSouGouBookTuiJianList(NetWorkCompletion completion,
                                                                  const std::string& BookId,
                                                                  const std::string& Keyword) {
    // The keyword is escaped as a query value first, so an "&" or "#" in a name cannot split the
    // query; then send escapes the whole address as UTF-8.
    return send(std::move(completion),
                {.address = baseAddress(Host::SouGou) +
                            ns::format("/ajax/listrecomm?from=search&id=%@&keyword=%@&page=1&pagesize=10",
                                       BookId, net::escapeQueryValue(Keyword)),
                 .escaping = Escaping::WholeUtf8,
                 .headers = HeaderSet::SouGouXHR,
                 .failure = FailureResult::EmptyArray});
}

net::RequestOperation::Ptr BookRequests::getYiSouBookDetail(NetWorkCompletion completion,
                                                            const std::string& BookGID) {
    // The fixed client query follows gid after an "&"; gid goes in unescaped.
    return send(std::move(completion),
                {.address = baseAddress(Host::YiSou) +
                            ns::format("/api/bookapp/cover.m?gid=%@&%@", BookGID, kYiSouClientQuery)});
}

net::RequestOperation::Ptr BookRequests::getYiSouBookMuLuList(NetWorkCompletion completion,
                                                              const std::string& BookGID,
                                                              const std::string& BookNID) {
    // Both ids go in unescaped and the whole address is escaped as UTF-8; the page and size values
    // are fixed in the template.
    return send(std::move(completion),
                {.address = baseAddress(Host::YiSou) +
                            ns::format("/api/bookapp/chapter_list.m?gid=%@&nid=%@&page_id=1&size=20000&%@",
                                       BookGID, BookNID, kYiSouClientQuery),
                 .escaping = Escaping::WholeUtf8});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuBookInFo(NetWorkCompletion completion,
                                                            const std::string& BookID) {
    // The detail, catalogue and recommendation requests share one path prefix and the app header
    // set.
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/book/%@", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuBookMuLu(NetWorkCompletion completion,
                                                            const std::string& BookID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/mix-toc/%@", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuBookRecommend(NetWorkCompletion completion,
                                                                 const std::string& BookID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/book/%@/recommend", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuRankList(NetWorkCompletion completion) {
    // The ranking list uses the plain header set, not the app one.
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + "/ranking/gender",
                                        .headers = HeaderSet::ZhuiShuPlain});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuCateList(NetWorkCompletion completion) {
    // The category statistics share their header set with the category content list.
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + "/cats/lv2/statistics",
                                        .headers = HeaderSet::ZhuiShuCategory});
}

net::RequestOperation::Ptr BookRequests::getZhuiShuCateContentListTask(NetWorkCompletion completion,
                                                                       const std::string& bookCate,
                                                                       std::int64_t catePage,
                                                                       std::int64_t cateSource) {
    const std::string major = net::escapeQueryValue(bookCate);
    // For example page 2 gives start=50, matching the fixed limit of 50.
    const std::int64_t start = categoryPageStart(catePage);
    // Any non-zero cateSource, negative included, picks the female list.
    const std::string path =
        cateSource != 0
            ? ns::format("/book/by-categories?gender=female&type=hot&major=%@&minor=&start=%zd&limit=50",
                         major, start)
            : ns::format("/book/by-categories?gender=male&type=hot&major=%@&minor=&start=%zd&limit=50", major,
                         start);
    // The category name is escaped both as a query value and again as part of the whole address in
    // UTF-8.
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + path,
                                        .escaping = Escaping::WholeUtf8,
                                        .headers = HeaderSet::ZhuiShuCategory});
}

net::RequestOperation::Ptr BookRequests::getLeiDianBookInFo(NetWorkCompletion completion,
                                                            const std::string& BookID) {
    // Differs from getLeiDianBookMuLu only in the l value of the query: 5 here, -1 there.
    return send(
        std::move(completion),
        {.address = baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelChapter?bid=%@&chapter_detail=1&from=leidan&l=5&s=0"
                               "&src=leidain",
                               BookID),
         .headers = HeaderSet::LeiDianApp});
}

net::RequestOperation::Ptr BookRequests::getLeiDianBookMuLu(NetWorkCompletion completion,
                                                            const std::string& BookID) {
    // Same endpoint and header set as getLeiDianBookInFo, with l=-1.
    return send(
        std::move(completion),
        {.address = baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelChapter?bid=%@&chapter_detail=1&from=leidan&l=-1&s=0"
                               "&src=leidain",
                               BookID),
         .headers = HeaderSet::LeiDianApp});
}

net::RequestOperation::Ptr BookRequests::getLeiDianBookRecommend(NetWorkCompletion completion,
                                                                 const std::string& BookCate) {
    // The category is escaped as a query value, then the whole address as UTF-8.
    return send(std::move(completion),
                {.address = baseAddress(Host::LeiDian) +
                            ns::format("/api/search/appNovelList?from=list_kehuan&n=20&q=%@&s=0&src=leidain",
                                       net::escapeQueryValue(BookCate)),
                 .escaping = Escaping::WholeUtf8,
                 .headers = HeaderSet::LeiDianApp});
}

// The last two arguments are unnamed and never read.
net::RequestOperation::Ptr BookRequests::downLoadSingleBookTask(NetWorkCompletion completion,
                                                                const ns::Value& bookDetailDic,
                                                                const std::string&,
                                                                std::int64_t) {
    // The same address as the engines' first-service chapter request.
    return send(std::move(completion), {.address = ChapterRequests::webSearchAddress(bookDetailDic),
                                        .escaping = Escaping::WholeGb18030,
                                        .headers = HeaderSet::BrowserXHR});
}

std::string BookRequests::uuid() const {
    // Each call makes a new value; nothing is kept on the instance.
    return ns::uuidString();
}
