/*
 * Builds and sends the JSON requests to the outside novel services. Each public request method
 * fills in a BookRequest (address, escaping, header set, body encoding, failure value) and hands
 * it to send(). send() makes a request manager, applies one of the fixed header sets, escapes the
 * address if asked, and wraps the caller's completion. A successful body is decoded and parsed
 * into a dictionary or array, and a failure gets an empty placeholder plus the error. hostName()
 * and baseAddress() supply every address prefix, and the small helpers read fields out of service
 * answers.
 */
#include "sources/NetWork.h"

#include "core/Common.h"
#include "core/DebugLog.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/RequestOperationManager.h"
#include "platform/net/TextEncoding.h"
#include "platform/net/Url.h"
#include "sources/ChapterRequests.h"

namespace {

// The fixed agent of the BrowserXHR set; SouGouXHR uses the same headers but with the stored
// SouGou agent instead.
constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) Version/8.0.2 "
    "Safari/600.2.5";
// Sent as both X-User-Agent and User-Agent by the ZhuiShuCategory set, whatever agent the
// application has stored for ZhuiShu.
constexpr const char* kZhuiShuCategoryUserAgent = "YouShaQi/2.25.2 (iPhone; iOS 9.3.1; Scale/2.00)";
// Shared by both LeiDian header sets, which differ only in the other headers they add.
constexpr const char* kLeiDianUserAgent = "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)";

// The fixed query values the YiSou service wants on every request.
constexpr const char* kYiSouClientQuery = "cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";

// A stored user agent; before the application has loaded one the client's default stays.
void setStoredUserAgent(net::RequestSerializer& serializer, const std::string& agent, const char* field) {
    if (!agent.empty()) {
        serializer.setValue(agent, field);
    }
}

// The XHR-style header block behind BrowserXHR and SouGouXHR; only the User-Agent differs, and an
// empty agent leaves that header unset.
void applyBrowserXhr(net::RequestSerializer& serializer, const std::string& userAgent) {
    serializer.setValue("gzip, deflate", "Accept-Encoding");
    serializer.setValue("1", "DNT");
    setStoredUserAgent(serializer, userAgent, "User-Agent");
    serializer.setValue("Keep-Alive", "Connection");
    serializer.setValue("application/json", "Accept");
    serializer.setValue("zh-CN", "Accept-Language");
    serializer.setValue("XMLHttpRequest", "X-Requested-With");
}

}  // namespace

std::string NetWork::hostName(Host host) {
    switch (host) {
        case Host::WebSearch:
            return "m.wisenovel.test";
        case Host::SouGou:
            return "api.sougou.test";
        case Host::YiSou:
            return "api.yisou.test";
        case Host::ZhuiShu:
            return "api.zhuishu.test";
        case Host::ZhuiShuChapter:
            return "chapter.zhuishu.test";
        case Host::LeiDian:
            return "api.leidian.test";
        case Host::Covers:
            return "img.novelcovers.test";
        case Host::StoreLookup:
            return "lookup.appstore.test";
        case Host::Forum:
            return "tieba.novelforum.test";
        case Host::Keywords:
            return "keyword.novelcloud.test";
    }
    return {};
}

std::string NetWork::baseAddress(Host host) {
    return "http://" + hostName(host);
}

// Writes one named set of request headers into `serializer`; None adds nothing, so the
// serializer's own defaults stay.
void NetWork::applyHeaderSet(net::RequestSerializer& serializer, HeaderSet set) {
    switch (set) {
        case HeaderSet::BrowserXHR:
            applyBrowserXhr(serializer, kBrowserUserAgent);
            return;
        case HeaderSet::SouGouDetail:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            setStoredUserAgent(serializer, Common::getSougouUserAgemt(), "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("application/json", "Accept");
            serializer.setValue("text/plain; charset=GBK", "content-Type");
            serializer.setValue("en-US;q=1, zh-Hans-US;q=0.9", "Accept-Language");
            serializer.setValue("*/*", "Accept");
            return;
        case HeaderSet::SouGouXHR:
            applyBrowserXhr(serializer, Common::getSougouUserAgemt());
            return;
        // The stored ZhuiShu agent is fetched once and written under two header names; if it is
        // empty, both are skipped together.
        case HeaderSet::ZhuiShuApp: {
            const std::string agent = Common::getZhuiShuUserAgemt();
            serializer.setValue("gzip", "Accept-Encoding");
            setStoredUserAgent(serializer, agent, "X-User-Agent");
            setStoredUserAgent(serializer, agent, "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        }
        case HeaderSet::ZhuiShuPlain:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        case HeaderSet::ZhuiShuCategory:
            serializer.setValue(kZhuiShuCategoryUserAgent, "X-User-Agent");
            serializer.setValue(kZhuiShuCategoryUserAgent, "User-Agent");
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-cn", "Accept-Language");
            return;
        case HeaderSet::LeiDianApp:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue(kLeiDianUserAgent, "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        case HeaderSet::LeiDianLowerCase:
            serializer.setValue(kLeiDianUserAgent, "User-Agent");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            serializer.setValue("keep-alive", "Connection");
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            return;
        case HeaderSet::None:
            return;
    }
}

// Builds a GET request with the chosen headers without sending it; unlike send(), it does not
// escape the address.
net::HttpRequest NetWork::requestWithHeaderSet(const std::string& address, HeaderSet set) {
    net::RequestSerializer serializer;
    applyHeaderSet(serializer, set);
    return serializer.requestWithMethod("GET", address);
}

// A new manager is made for each call, so headers never leak between requests. The completion is
// called once: on success with the parsed value (or nothing) and no error, on failure with an
// empty placeholder and the error.
net::RequestOperation::Ptr NetWork::send(NetWorkCompletion completion, const BookRequest& request) {
    net::RequestOperationManager manager;
    // Every address is plain HTTP, so this changes nothing on the wire; it is the services' setting.
    manager.allowInvalidCertificates = true;
    applyHeaderSet(manager.requestSerializer, request.headers);

    std::string address = request.address;
    // Only the escaping choice picks the encoding: WholeGb18030 escapes the whole address as
    // GB18030 and WholeUtf8 as UTF-8.
    if (request.escaping != Escaping::None) {
        const auto encoding =
            request.escaping == Escaping::WholeGb18030 ? net::TextEncoding::GB18030 : net::TextEncoding::UTF8;
        // Text that cannot be encoded leaves the request without an address, so it fails.
        address = net::escapeAddress(address, encoding).value_or("");
    }

    // Copied out by value because the callbacks run after this call returns and must not refer
    // back to `request`.
    const BodyText bodyText = request.body;
    const FailureResult failureResult = request.failure;
    // A null completion is allowed and just drops the answer.
    auto success = [completion, bodyText](net::RequestOperation&, const std::string& data) {
        if (!completion) {
            return;
        }
        std::optional<ns::Value> parsed;
        // For GB18030 bodies the text is decoded before parsing; if decoding fails, parsed stays
        // empty and the caller gets no value and no error.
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
        completion(parsed, std::nullopt);
    };
    // A failure never hands over nothing: the caller gets an empty array or an empty dictionary,
    // as FailureResult says, alongside the error.
    auto failure = [completion, failureResult](net::RequestOperation&, const net::Error& error) {
        if (!completion) {
            return;
        }
        completion(failureResult == FailureResult::EmptyArray ? ns::Value::array() : ns::Value::dictionary(),
                   error);
    };
    return manager.GET(address, std::move(success), std::move(failure));
}

// Pages count from 1 and hold 50 books each, matching the limit=50 in the category request: page 1
// starts at 0, page 3 at 100.
std::int64_t NetWork::categoryPageStart(std::int64_t catePage) {
    return (catePage - 1) * 50;
}

// Reads the site's "domain" field, falling back to "domian"; with neither key present the result
// is empty.
std::string NetWork::replacementDomain(const ns::Value& site) {
    if (const ns::Value* domain = site.find("domain")) {
        return domain->stringValue();
    }
    if (const ns::Value* domain = site.find("domian")) {
        return domain->stringValue();
    }
    return {};
}

// Prefers the "book" value inside "mixToc" over a top-level "book", and returns its description()
// text whatever its type; nullopt only when neither is found.
std::optional<std::string> NetWork::mixTocBookID(const ns::Value& answer) {
    if (const ns::Value* book = answer["mixToc"].find("book")) {
        return book->description();
    }
    if (const ns::Value* book = answer.find("book")) {
        return book->description();
    }
    return std::nullopt;
}

// Only the address is set, used exactly as given; escaping, headers, body and failure keep
// BookRequest's defaults.
net::RequestOperation::Ptr NetWork::getBookDetailTask(NetWorkCompletion completion,
                                                      const std::string& BookDetailURL) {
    return send(std::move(completion), {.address = BookDetailURL});
}

// The four arguments go into the query unescaped; send() then escapes the whole address as UTF-8.
// The time and skey parameters are always empty.
net::RequestOperation::Ptr NetWork::getChangeSourceUrl(NetWorkCompletion completion,
                                                       const std::string& SrcUrl,
                                                       const std::string& GidStr,
                                                       const std::string& CidStr,
                                                       const std::string& ChapterIndex) {
    const std::string address =
        baseAddress(Host::WebSearch) +
        ns::format(
            "/from=undefined/ssid=undefined/baiduid=7C04D2E96B1F0A8C5D3E7B2960C4F1A8"
            "/bd_page_type=1/tc?srd=1&appui=alaxs&ajax=1&gid=%@&pageType=source&src=%@"
            "&cid=%@&chapterIndex=%@&router=replacements&time=&skey=&id=wisenovel",
            GidStr, SrcUrl, CidStr, ChapterIndex);
    // The trace shows the address as it goes out, escaped.
    DebugLog("bookSourcesUrl is %@", net::escapeAddress(address).value_or(""));
    return send(std::move(completion),
                {.address = address, .escaping = Escaping::WholeUtf8, .headers = HeaderSet::BrowserXHR});
}

// Neither BookId nor MD is escaped, so both must already be address-safe. The answer is decoded
// from GB18030 before it is parsed as JSON.
net::RequestOperation::Ptr NetWork::getSouGouBookDetail(NetWorkCompletion completion,
                                                        const std::string& BookId,
                                                        const std::string& MD) {
    return send(std::move(completion),
                {.address = baseAddress(Host::SouGou) + ns::format("/api/app/menu?id=%@&md=%@", BookId, MD),
                 .headers = HeaderSet::SouGouDetail,
                 .body = BodyText::Gb18030});
}

// The keyword is escaped as a query value before the whole address is escaped. A failure yields an
// empty array rather than a dictionary, since this answer is a list.
net::RequestOperation::Ptr NetWork::getSouGouBookTuiJianList(NetWorkCompletion completion,
                                                             const std::string& BookId,
                                                             const std::string& Keyword) {
    return send(std::move(completion),
                {.address = baseAddress(Host::SouGou) +
                            ns::format("/ajax/listrecomm?from=search&id=%@&keyword=%@&page=1&pagesize=10",
                                       BookId, net::escapeQueryValue(Keyword)),
                 .escaping = Escaping::WholeUtf8,
                 .headers = HeaderSet::SouGouXHR,
                 .failure = FailureResult::EmptyArray});
}

// The gid is followed by the fixed YiSou client query; no escaping is applied.
net::RequestOperation::Ptr NetWork::getYiSouBookDetail(NetWorkCompletion completion,
                                                       const std::string& BookGID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::YiSou) +
                            ns::format("/api/bookapp/cover.m?gid=%@&%@", BookGID, kYiSouClientQuery)});
}

// Asks for the first page of up to 20000 chapters, so a catalogue normally arrives in one answer.
// The whole address is escaped as UTF-8.
net::RequestOperation::Ptr NetWork::getYiSouBookMuLuList(NetWorkCompletion completion,
                                                         const std::string& BookGID,
                                                         const std::string& BookNID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::YiSou) +
                            ns::format("/api/bookapp/chapter_list.m?gid=%@&nid=%@&page_id=1&size=20000&%@",
                                       BookGID, BookNID, kYiSouClientQuery),
                 .escaping = Escaping::WholeUtf8});
}

net::RequestOperation::Ptr NetWork::getZhuiShuBookInFo(NetWorkCompletion completion,
                                                       const std::string& BookID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/book/%@", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

net::RequestOperation::Ptr NetWork::getZhuiShuBookMuLu(NetWorkCompletion completion,
                                                       const std::string& BookID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/mix-toc/%@", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

net::RequestOperation::Ptr NetWork::getZhuiShuBookRecommend(NetWorkCompletion completion,
                                                            const std::string& BookID) {
    return send(std::move(completion),
                {.address = baseAddress(Host::ZhuiShu) + ns::format("/book/%@/recommend", BookID),
                 .headers = HeaderSet::ZhuiShuApp});
}

// The ranking request uses the plain ZhuiShu set, which carries no agent header.
net::RequestOperation::Ptr NetWork::getZhuiShuRankList(NetWorkCompletion completion) {
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + "/ranking/gender",
                                        .headers = HeaderSet::ZhuiShuPlain});
}

net::RequestOperation::Ptr NetWork::getZhuiShuCateList(NetWorkCompletion completion) {
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + "/cats/lv2/statistics",
                                        .headers = HeaderSet::ZhuiShuCategory});
}

// A nonzero cateSource asks for gender=female and zero for gender=male. Example: bookCate "玄幻",
// catePage 2, cateSource 0 gives major=<escaped 玄幻>, gender=male, start=50.
net::RequestOperation::Ptr NetWork::getZhuiShuCateContentListTask(NetWorkCompletion completion,
                                                                  const std::string& bookCate,
                                                                  std::int64_t catePage,
                                                                  std::int64_t cateSource) {
    const std::string major = net::escapeQueryValue(bookCate);
    const std::int64_t start = categoryPageStart(catePage);
    const std::string path =
        cateSource != 0
            ? ns::format("/book/by-categories?gender=female&type=hot&major=%@&minor=&start=%zd&limit=50",
                         major, start)
            : ns::format("/book/by-categories?gender=male&type=hot&major=%@&minor=&start=%zd&limit=50", major,
                         start);
    return send(std::move(completion), {.address = baseAddress(Host::ZhuiShu) + path,
                                        .escaping = Escaping::WholeUtf8,
                                        .headers = HeaderSet::ZhuiShuCategory});
}

// Same path and headers as getLeiDianBookMuLu; the only difference is l=5 here against l=-1 there.
net::RequestOperation::Ptr NetWork::getLeiDianBookInFo(NetWorkCompletion completion,
                                                       const std::string& BookID) {
    return send(
        std::move(completion),
        {.address = baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelChapter?bid=%@&chapter_detail=1&from=leidan&l=5&s=0"
                               "&src=leidain",
                               BookID),
         .headers = HeaderSet::LeiDianApp});
}

net::RequestOperation::Ptr NetWork::getLeiDianBookMuLu(NetWorkCompletion completion,
                                                       const std::string& BookID) {
    return send(
        std::move(completion),
        {.address = baseAddress(Host::LeiDian) +
                    ns::format("/api/search/appNovelChapter?bid=%@&chapter_detail=1&from=leidan&l=-1&s=0"
                               "&src=leidain",
                               BookID),
         .headers = HeaderSet::LeiDianApp});
}

// Asks for 20 books in the category `BookCate`, escaped as a query value, starting from 0.
net::RequestOperation::Ptr NetWork::getLeiDianBookRecommend(NetWorkCompletion completion,
                                                            const std::string& BookCate) {
    return send(std::move(completion),
                {.address = baseAddress(Host::LeiDian) +
                            ns::format("/api/search/appNovelList?from=list_kehuan&n=20&q=%@&s=0&src=leidain",
                                       net::escapeQueryValue(BookCate)),
                 .escaping = Escaping::WholeUtf8,
                 .headers = HeaderSet::LeiDianApp});
}

// The last two parameters are ignored. The address comes from the chapter detail and is escaped as
// GB18030, while the answer body is parsed without GB18030 decoding.
net::RequestOperation::Ptr NetWork::downLoadSingleBookTask(NetWorkCompletion completion,
                                                           const ns::Value& bookDetailDic,
                                                           const std::string&,
                                                           std::int64_t) {
    // The same address as the engines' first-service chapter request.
    return send(std::move(completion), {.address = ChapterRequests::webSearchAddress(bookDetailDic),
                                        .escaping = Escaping::WholeGb18030,
                                        .headers = HeaderSet::BrowserXHR});
}

// Each call returns a newly generated identifier string, so two calls never share one.
std::string NetWork::uuid() const {
    return ns::uuidString();
}
