#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"

class ChapterModel;
class LeiDianChapterModel;
class YiSouChapterModel;
class ZhuiShuChapterModel;

// The chapter-text request of each outside service (sources/text/ChapterText finds the text in its
// answer).
//
// An object of this class is one book's catalogue as the download and update engines walk it: the
// source's chapter entries (the first service's chapter dictionaries, or the entry records of the
// other four) with the book's ids, its name and author, and the source code the engines file it
// under. The static builders make single requests for callers that hold one chapter (the reading
// screen, the re-download of one chapter).
//
// Every request is a GET built by the HTTP client's request builder with the client's default
// fields; only the LeiDian requests carry a header set of their own. An address that cannot be
// formed (a space in a SouGou link, say) leaves the request without one, so it fails at once and
// nothing is sent.
class ChapterRequests {
public:
    // The book's catalogue for the engines: the first service's when a detail dictionary is given
    // (its "data"."group"), otherwise by the task's source code 4, 3, 5 or 6 from its
    // `arrayOfChapterDetail`. Nothing for any other case (a built-in book, a first-service task
    // without its dictionary).
    static std::optional<ChapterRequests> forTask(const ns::Value& detailDictionary,
                                                  const std::shared_ptr<BookModel>& task);

    // 1, 3, 4, 5 or 6.
    std::int64_t source() const { return m_source; }
    // "data"."title" and "data"."author" of the dictionary for the first service, else the task's.
    const std::string& bookName() const { return m_bookName; }
    const std::string& bookAuthor() const { return m_bookAuthor; }
    std::size_t count() const;

    // Chapter i's title as the catalogue gives it; nothing when the first service's dictionary has
    // no "text" or a null one.
    std::optional<std::string> title(std::size_t i) const;
    net::HttpRequest request(std::size_t i) const;

    // ---- Single requests ----

    // Source 1: from a chapter dictionary's "href", "cid" and "index"; the whole address escaped in
    // GB18030; no header fields of its own.
    static net::HttpRequest webSearchRequest(const ns::Value& chapter);
    // Source 3: values inserted as they are.
    static net::HttpRequest souGouRequest(const ChapterModel& chapter,
                                          const std::string& bookId,
                                          const std::string& bookMd);
    // Source 4: the whole address escaped in UTF-8. The title is escaped as a query value first, so
    // a "&" or "#" in it cannot cut the query.
    static net::HttpRequest yiSouRequest(const YiSouChapterModel& chapter,
                                         const std::string& bookGid,
                                         const std::string& bookNid);
    // Source 5: the chapter link escaped as one path segment, with a request key and the time.
    static net::HttpRequest zhuiShuRequest(const ZhuiShuChapterModel& chapter);
    // Source 6: values inserted as they are; the LeiDian lower-case header set.
    static net::HttpRequest leiDianRequest(const LeiDianChapterModel& chapter, const std::string& bookId);

    // The addresses before any escaping (what the reading screen and the tests compare with).
    static std::string webSearchAddress(const ns::Value& chapter);
    static std::string souGouAddress(const ChapterModel& chapter,
                                     const std::string& bookId,
                                     const std::string& bookMd);
    static std::string yiSouAddress(const YiSouChapterModel& chapter,
                                    const std::string& bookGid,
                                    const std::string& bookNid);
    static std::string leiDianAddress(const LeiDianChapterModel& chapter, const std::string& bookId);

private:
    ChapterRequests() = default;

    std::int64_t m_source = 0;
    std::string m_bookName;
    std::string m_bookAuthor;
    std::string m_bookId;
    std::string m_bookSecondId;
    // Source 1: the chapter dictionaries.
    ns::Value m_group;
    // Sources 3 to 6: the task's entries as they were when the walk began.
    std::vector<std::shared_ptr<ChapterEntry>> m_entries;
};
