#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/RequestOperation.h"
#include "sources/requests/ServiceHosts.h"

// The completion of a book-level request, always called on the main thread:
//   (parsed answer, nullopt)        the answer arrived and parsed;
//   (empty dictionary, error)       the request failed (an empty array for the SouGou
//                                   recommendations, whose callers expect a list);
//   (nullopt, nullopt)              the answer arrived but does not parse. A missing result is a
//                                   failure although there is no error.
using NetWorkCompletion =
    std::function<void(const std::optional<ns::Value>& result, const std::optional<net::Error>& error)>;

// The book-level requests to the outside services (detail, catalogue, recommendations, ranks,
// categories, other sites): every one is a GET of an address built from a fixed template, sent with
// one of the fixed header sets and parsed as JSON; each call makes its own request manager, starts
// the request at once and answers the started operation, which callers may keep or let go. Calls
// share nothing and may run together. Names and keywords are escaped as query values before they go
// into an address, so a title holding "&" or "#" cannot change the request. NetWork offers them
// under its own name.
class BookRequests : public ServiceHosts {
public:
    // Source 1: the book detail at its stored address; the answer's "data"."group" is the catalogue.
    static net::RequestOperation::Ptr getBookDetailTask(NetWorkCompletion completion,
                                                        const std::string& BookDetailURL);
    // Source 1: the other sites that carry a chapter ("data"."replacements").
    static net::RequestOperation::Ptr getChangeSourceUrl(NetWorkCompletion completion,
                                                         const std::string& SrcUrl,
                                                         const std::string& GidStr,
                                                         const std::string& CidStr,
                                                         const std::string& ChapterIndex);

    // Source 3: detail and catalogue, answered in GB18030.
    static net::RequestOperation::Ptr getSouGouBookDetail(NetWorkCompletion completion,
                                                          const std::string& BookId,
                                                          const std::string& MD);
    // Source 3: recommended books for a book's name; a failure gives an empty array.
    static net::RequestOperation::Ptr getSouGouBookTuiJianList(NetWorkCompletion completion,
                                                               const std::string& BookId,
                                                               const std::string& Keyword);

    // Source 4: detail (with recommended books) and catalogue.
    static net::RequestOperation::Ptr getYiSouBookDetail(NetWorkCompletion completion,
                                                         const std::string& BookGID);
    static net::RequestOperation::Ptr getYiSouBookMuLuList(NetWorkCompletion completion,
                                                           const std::string& BookGID,
                                                           const std::string& BookNID);

    // Source 5.
    static net::RequestOperation::Ptr getZhuiShuBookInFo(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuBookMuLu(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuBookRecommend(NetWorkCompletion completion,
                                                              const std::string& BookID);
    static net::RequestOperation::Ptr getZhuiShuRankList(NetWorkCompletion completion);
    static net::RequestOperation::Ptr getZhuiShuCateList(NetWorkCompletion completion);
    // One page (counted from 1) of 50 books of a category: the female list when `cateSource` is not
    // 0, the male one when it is.
    static net::RequestOperation::Ptr getZhuiShuCateContentListTask(NetWorkCompletion completion,
                                                                    const std::string& bookCate,
                                                                    std::int64_t catePage,
                                                                    std::int64_t cateSource);

    // Source 6: the book with its first chapters, the whole catalogue, and twenty books of a category.
    static net::RequestOperation::Ptr getLeiDianBookInFo(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getLeiDianBookMuLu(NetWorkCompletion completion,
                                                         const std::string& BookID);
    static net::RequestOperation::Ptr getLeiDianBookRecommend(NetWorkCompletion completion,
                                                              const std::string& BookCate);

    // Source 1: one chapter's text for a chapter dictionary ("href", "cid", "index"), the address
    // escaped in GB18030. The folder and key arguments are not used. Nothing calls it.
    static net::RequestOperation::Ptr downLoadSingleBookTask(NetWorkCompletion completion,
                                                             const ns::Value& bookDetailDic,
                                                             const std::string& bookLocalPath,
                                                             std::int64_t BookPK);

    // A new UUID in its 36-character text form.
    std::string uuid() const;

    // The start offset of a page of the source-5 category lists: page n starts at (n - 1) x 50.
    static std::int64_t categoryPageStart(std::int64_t catePage);

    // Readings of answers that callers share. The host of one site of the other-sites answer:
    // "domain", or "domian" (as some answers spell it) when "domain" is missing; "" when neither.
    static std::string replacementDomain(const ns::Value& site);
    // The book id of a mixed catalogue answer: "mixToc"."book", else a top-level "book", as text;
    // nothing when the answer holds neither.
    static std::optional<std::string> mixTocBookID(const ns::Value& answer);

protected:
    enum class Escaping { None, WholeUtf8, WholeGb18030 };
    enum class BodyText { Utf8, Gb18030 };
    enum class FailureResult { EmptyDictionary, EmptyArray };

    struct BookRequest {
        std::string address;
        Escaping escaping = Escaping::None;
        HeaderSet headers = HeaderSet::None;
        BodyText body = BodyText::Utf8;
        FailureResult failure = FailureResult::EmptyDictionary;
    };
    // Sends one book-level request and reports to `completion` on the main thread.
    static net::RequestOperation::Ptr send(NetWorkCompletion completion, const BookRequest& request);
};
