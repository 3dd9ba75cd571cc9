/*
 * Turns a book's catalogue into per-chapter HTTP requests. forTask picks the backing: for a detail
 * dictionary, that answer's "group" array; otherwise the task's chapter entries and two ids,
 * provided the task's source has a chapterRequest in the source table. count, title and request
 * then index that backing by position. request builds each chapter's address from its source's
 * template and escapes it as that source needs.
 */
#include "sources/requests/ChapterRequests.h"

#include "core/Common.h"
#include "platform/foundation/Format.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/TextEncoding.h"
#include "platform/net/Url.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/requests/SourceTable.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"

namespace {

// A chapter dictionary's value as it reads inside an address: its text, "(null)" for a missing key.
std::string dictionaryText(const ns::Value& dictionary, const char* key) {
    // A missing key puts the literal text "(null)" into the address rather than dropping the
    // parameter.
    const ns::Value* value = dictionary.find(key);
    return value ? value->description() : "(null)";
}

net::HttpRequest plainRequest(const std::string& address) {
    return net::RequestSerializer{}.requestWithMethod("GET", address);
}

// Escapes the whole address in `encoding`; text that cannot be encoded gives no address.
std::string escapedWhole(const std::string& address, net::TextEncoding encoding) {
    return net::escapeAddress(address, encoding).value_or("");
}

}  // namespace

std::optional<ChapterRequests> ChapterRequests::forTask(const ns::Value& detailDictionary,
                                                        const std::shared_ptr<BookModel>& task) {
    ChapterRequests requests;
    // A non-null detail dictionary wins even when a task is also given; the task is then ignored.
    if (!detailDictionary.isNull()) {
        const ns::Value& data = detailDictionary["data"];
        requests.m_source = sourceCode(BookSource::WebSearch);
        requests.m_bookName = data["title"].stringValue();
        requests.m_bookAuthor = data["author"].stringValue();
        // A "group" of another shape is no catalogue at all.
        requests.m_group = data["group"].isArray() ? data["group"] : ns::Value::array();
        return requests;
    }
    // With neither a detail dictionary nor a task there is nothing to fetch.
    if (!task) {
        return std::nullopt;
    }
    // Chapters of the sources whose catalogues are entries; a built-in book has nothing to fetch.
    const SourceInfo* source = sourceInfo(task->bookSource);
    if (source == nullptr || source->chapterRequest == nullptr) {
        return std::nullopt;
    }
    requests.m_source = task->bookSource;
    requests.m_bookName = task->bookName;
    requests.m_bookAuthor = task->BookAuthor;
    requests.m_bookId = task->souGouBookID;
    requests.m_bookSecondId = task->souGouBookMD;
    requests.m_entries = task->arrayOfChapterDetail;
    return requests;
}

std::size_t ChapterRequests::count() const {
    // count follows the same backing as title and request, so positions 0 to count()-1 mean the
    // same chapter in all three.
    return m_source == sourceCode(BookSource::WebSearch) ? m_group.count() : m_entries.size();
}

std::optional<std::string> ChapterRequests::title(std::size_t i) const {
    if (m_source == sourceCode(BookSource::WebSearch)) {
        // A chapter with a missing or null "text" has no title; any other kind of value is
        // rendered as text.
        const ns::Value* text = m_group.elementAt(i).find("text");
        if (text == nullptr || text->isNull()) {
            return std::nullopt;
        }
        return text->description();
    }
    // A position past the end, or an empty entry, gives no title.
    if (i >= m_entries.size() || !m_entries[i]) {
        return std::nullopt;
    }
    return m_entries[i]->chapterName;
}

net::HttpRequest ChapterRequests::request(std::size_t i) const {
    if (m_source == sourceCode(BookSource::WebSearch)) {
        return webSearchRequest(m_group.elementAt(i));
    }
    const SourceInfo* source = sourceInfo(m_source);
    // A source without a chapter builder gives an empty request.
    if (source == nullptr || source->chapterRequest == nullptr) {
        return net::HttpRequest{};
    }
    // A position past the end passes nullptr to the source's builder.
    const ChapterEntry* entry = i < m_entries.size() ? m_entries[i].get() : nullptr;
    return source->chapterRequest(entry, m_bookId, m_bookSecondId);
}

// ---- Addresses ----

std::string ChapterRequests::webSearchAddress(const ns::Value& chapter) {
    // href, cid and index are inserted as text without escaping; webSearchRequest, or send for
    // downLoadSingleBookTask, escapes the whole address as GB18030.
    return ServiceHosts::baseAddress(ServiceHosts::Host::WebSearch) +
           ns::format(
               "/ssid=0/from=0/bd_page_type=1/uid=undefined/pu=sz@1320_1001/t=iphone/"
               "tc?srd=1&appui=alaxs&ajax=1"
               "&alals=1&src=%@&cid=%@&chapterIndex=%@&time=&skey=&id=wisenovel",
               dictionaryText(chapter, "href"), dictionaryText(chapter, "cid"),
               dictionaryText(chapter, "index"));
}

std::string ChapterRequests::souGouAddress(const ChapterModel& chapter,
                                           const std::string& bookId,
                                           const std::string& bookMd) {
    // The template repeats cmd and url; none of the values are escaped, and souGouRequest sends
    // the address as built.
    return ServiceHosts::baseAddress(ServiceHosts::Host::SouGou) +
           ns::format("/api/app/chapter?cmd=%@&id=%@&md=%@&null=cmd=%@&url=%@&url=%@", chapter.chapterCmd,
                      bookId, bookMd, chapter.chapterCmd, chapter.chapterUrl, chapter.chapterUrl);
}

std::string ChapterRequests::yiSouAddress(const YiSouChapterModel& chapter,
                                          const std::string& bookGid,
                                          const std::string& bookNid) {
    // Only the chapter name is escaped as a query value; the sort value fills both sort and gsort.
    return ServiceHosts::baseAddress(ServiceHosts::Host::YiSou) +
           ns::format(
               "/api/bookapp/"
               "chapter.m?gid=%@&nid=%@&sort=%@&gsort=%@&chapter_name=%@&oldNid=0&oldSort=0&cutSource=0"
               "&cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001",
               bookGid, bookNid, chapter.chapterSort, chapter.chapterSort,
               net::escapeQueryValue(chapter.chapterName));
}

std::string ChapterRequests::leiDianAddress(const LeiDianChapterModel& chapter, const std::string& bookId) {
    // bookId and chapterCidx go in as given; leiDianRequest adds headers but no escaping.
    return ServiceHosts::baseAddress(ServiceHosts::Host::LeiDian) +
           ns::format(
               "/api/search/appNovelContent?bid=%@&chapter_detail=1&cidx=%@&from=detail&l=1&src=leidain",
               bookId, chapter.chapterCidx);
}

// ---- Requests ----

net::HttpRequest ChapterRequests::webSearchRequest(const ns::Value& chapter) {
    // Text that GB18030 cannot encode leaves the request with an empty address.
    return plainRequest(escapedWhole(webSearchAddress(chapter), net::TextEncoding::GB18030));
}

net::HttpRequest ChapterRequests::souGouRequest(const ChapterModel& chapter,
                                                const std::string& bookId,
                                                const std::string& bookMd) {
    // The address is used as built, with no escaping step.
    return plainRequest(souGouAddress(chapter, bookId, bookMd));
}

net::HttpRequest ChapterRequests::yiSouRequest(const YiSouChapterModel& chapter,
                                               const std::string& bookGid,
                                               const std::string& bookNid) {
    // Escaped whole as UTF-8; text that cannot be encoded leaves an empty address.
    return plainRequest(escapedWhole(yiSouAddress(chapter, bookGid, bookNid), net::TextEncoding::UTF8));
}

net::HttpRequest ChapterRequests::zhuiShuRequest(const ZhuiShuChapterModel& chapter) {
    // The link is an address of its own; escaped whole it travels as one path segment.
    const std::string address =
        ServiceHosts::baseAddress(ServiceHosts::Host::ZhuiShuChapter) +
        ns::format("/chapter/%@?k=%@&t=%@", Common::encodeToPercentEscapeString(chapter.chapterUrl),
                   Common::getChapterContentKey(), Common::currentTimeDateSeconds());
    // The key and the time are fetched at each call, so each request carries the time at which it
    // was built.
    return plainRequest(address);
}

net::HttpRequest ChapterRequests::leiDianRequest(const LeiDianChapterModel& chapter,
                                                 const std::string& bookId) {
    // Unlike the other chapter requests, this one is built with the lower-case LeiDian header set
    // rather than as a plain GET.
    return ServiceHosts::requestWithHeaderSet(leiDianAddress(chapter, bookId),
                                              ServiceHosts::HeaderSet::LeiDianLowerCase);
}
