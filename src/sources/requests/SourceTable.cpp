/*
 * Keeps one row of per-source settings for each of the six book sources, with the lookups and
 * catalogue helpers built on that table. The rows sit in source-code order, which a compile-time
 * check enforces, so sourceInfo turns a code straight into an index. A row that has an entry maker
 * lets catalogueEntries turn a catalogue answer into typed entries. Its chapterRequest and bookIds
 * pointers let a caller build one chapter's request from an entry and the book's detail record
 * without knowing the source's own types. catalogueRequest picks the header fields for a book's
 * catalogue GET from its row.
 */
#include "sources/requests/SourceTable.h"

#include "core/BookModel.h"
#include "core/Common.h"
#include "platform/foundation/Json.h"
#include "platform/net/RequestSerializer.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

namespace {

using enum BookSource;
using net::TextEncoding;

// Wraps each entry type's dictionary constructor behind one signature, so the table can hold a
// plain function pointer for every source that has entries.
template <class Entry>
std::shared_ptr<ChapterEntry> makeEntry(const ns::Value& element) {
    return std::make_shared<Entry>(element);
}

template <class Entry>
const Entry& entryAs(const ChapterEntry* entry) {
    // An entry of another source's kind (or none) reads as an entry without values: its request
    // then asks for nothing the service knows, and the chapter comes out missing.
    static const Entry empty;
    // dynamic_cast gives null both for a null entry and for an entry of another kind, and both
    // fall to the shared default-built entry. That entry is a function-local static, so the
    // returned reference stays valid after the call.
    const auto* typed = dynamic_cast<const Entry*>(entry);
    return typed ? *typed : empty;
}

// All four chapter builders share one signature (entry, first id, second id) so one table field
// can point at any of them. Each builder uses only the ids its request needs; zhuiShuChapter uses
// neither.
net::HttpRequest souGouChapter(const ChapterEntry* entry, const std::string& id, const std::string& md) {
    return ChapterRequests::souGouRequest(entryAs<ChapterModel>(entry), id, md);
}

net::HttpRequest yiSouChapter(const ChapterEntry* entry, const std::string& gid, const std::string& nid) {
    return ChapterRequests::yiSouRequest(entryAs<YiSouChapterModel>(entry), gid, nid);
}

net::HttpRequest zhuiShuChapter(const ChapterEntry* entry, const std::string&, const std::string&) {
    return ChapterRequests::zhuiShuRequest(entryAs<ZhuiShuChapterModel>(entry));
}

// Only the first id is used. leiDianIds puts the bid in both slots.
net::HttpRequest leiDianChapter(const ChapterEntry* entry, const std::string& id, const std::string&) {
    return ChapterRequests::leiDianRequest(entryAs<LeiDianChapterModel>(entry), id);
}

// The record of the source's kind held, or nullptr (another kind, or none): its ids then read as
// two empty ones.
template <class Record>
const Record* recordAs(const DetailRecord& record) {
    // get_if gives null when the variant holds another alternative or monostate. A held but null
    // shared_ptr also ends as nullptr through get().
    const auto* held = std::get_if<std::shared_ptr<Record>>(&record);
    return held ? held->get() : nullptr;
}

// The SouGou id and MD, in the order souGouChapter takes them. A record of another kind gives two
// empty strings.
std::array<std::string, 2> souGouIds(const DetailRecord& record) {
    const auto* r = recordAs<BookDetailModel>(record);
    return r ? std::array<std::string, 2>{r->bookID, r->bookMD} : std::array<std::string, 2>{};
}

// A missing id reads "(null)" in the address, as the engines write it.
std::array<std::string, 2> yiSouIds(const DetailRecord& record) {
    // Unlike the other id readers, a record of the right kind whose ids are unset puts the literal
    // "(null)" into the address. Two empty strings come only when the record is of another kind or
    // absent.
    const auto* r = recordAs<YiSouBookDetailModel>(record);
    return r ? std::array<std::string, 2>{r->bookGID.value_or("(null)"), r->bookNID.value_or("(null)")}
             : std::array<std::string, 2>{};
}

// The toc id fills both slots. zhuiShuChapter reads neither, because the ZhuiShu chapter request
// takes everything from the entry.
std::array<std::string, 2> zhuiShuIds(const DetailRecord& record) {
    const auto* r = recordAs<ZhuiShuDetailModel>(record);
    return r ? std::array<std::string, 2>{r->bookTocID, r->bookTocID} : std::array<std::string, 2>{};
}

// The bid fills both slots, and leiDianChapter reads only the first.
std::array<std::string, 2> leiDianIds(const DetailRecord& record) {
    const auto* r = recordAs<LeiDianDetailModel>(record);
    return r ? std::array<std::string, 2>{r->bookLeiDianID, r->bookLeiDianID} : std::array<std::string, 2>{};
}

// Row i holds source code i + 1: WebSearch is row 0 (code 1), the built-in books are row 1 (code
// 2), and so on up to LeiDian in row 5 (code 6). Only SouGou decodes as GB18030. Only rows 2 to 5
// have an entry maker, a chapter builder and an id reader; WebSearch and BuiltIn leave all three
// null. A new source needs a row in this position, or the check below fails.
constexpr std::array<SourceInfo, 6> kSources = {{
    {
        .source = WebSearch,
        .textEncoding = TextEncoding::UTF8,
        .chapterTextAt = ChapterTextAt::DataContent,
        .cleaning = CleaningChain::WebSearch,
        .addressKey = "",
        .contentType = 1,
        .detailScene = "",
        .detailDownloadRequest = "BookDetailDownLoad",
        .catalogueHeaders = CatalogueHeaders::Plain,
        .chaptersAt = {"data", "group"},
        .makeChapterEntry = nullptr,
        .chapterRequest = nullptr,
        .bookIds = nullptr,
        .folderCleaning = CleaningChain::WebSearch,
        .folderOpenCleaning = CleaningChain::WebSearch,
        .shelfResumesDownload = false,
        .retryBlocksScreen = true,
        .retryRestyles = false,
        .firstDisplayChecksHelp = true,
        .chapterSourceChangeable = true,
        .forumPagePushed = true,
        .autoReadBlocksScreen = false,
        .leavingShelfCopyPops = true,
        .unreadableChangeLeaves = false,
        .unreadableChangeCounts = UnreadableChangeCounts::WhenUtf8,
        .autoReadMissingOn = AutoReadMissingOn::Missing,
    },
    {
        .source = BuiltIn,
        .textEncoding = TextEncoding::UTF8,
        .chapterTextAt = ChapterTextAt::WholeBody,
        .cleaning = CleaningChain::None,
        .addressKey = "",
        .contentType = 0,
        .detailScene = "",
        .detailDownloadRequest = "",
        .catalogueHeaders = CatalogueHeaders::Plain,
        .chaptersAt = {"", ""},
        .makeChapterEntry = nullptr,
        .chapterRequest = nullptr,
        .bookIds = nullptr,
        .folderCleaning = CleaningChain::None,
        .folderOpenCleaning = CleaningChain::None,
        .shelfResumesDownload = false,
        .retryBlocksScreen = false,
        .retryRestyles = false,
        .firstDisplayChecksHelp = false,
        .chapterSourceChangeable = false,
        .forumPagePushed = false,
        .autoReadBlocksScreen = false,
        .leavingShelfCopyPops = false,
        .unreadableChangeLeaves = false,
        .unreadableChangeCounts = UnreadableChangeCounts::Never,
        .autoReadMissingOn = AutoReadMissingOn::Missing,
    },
    {
        .source = SouGou,
        .textEncoding = TextEncoding::GB18030,
        .chapterTextAt = ChapterTextAt::BetweenMarks,
        .cleaning = CleaningChain::None,
        .addressKey = "SouGou",
        .contentType = 2,
        .detailScene = "souGouDetailCollectionViewController",
        .detailDownloadRequest = "SouGouBookDetailDownLoad",
        .catalogueHeaders = CatalogueHeaders::SouGouAgent,
        .chaptersAt = {"chapter", ""},
        .makeChapterEntry = &makeEntry<ChapterModel>,
        .chapterRequest = &souGouChapter,
        .bookIds = &souGouIds,
        .folderCleaning = CleaningChain::None,
        .folderOpenCleaning = CleaningChain::None,
        .shelfResumesDownload = true,
        .retryBlocksScreen = false,
        .retryRestyles = true,
        .firstDisplayChecksHelp = false,
        .chapterSourceChangeable = false,
        .forumPagePushed = false,
        .autoReadBlocksScreen = true,
        .leavingShelfCopyPops = false,
        .unreadableChangeLeaves = false,
        .unreadableChangeCounts = UnreadableChangeCounts::Never,
        .autoReadMissingOn = AutoReadMissingOn::Missing,
    },
    {
        .source = YiSou,
        .textEncoding = TextEncoding::UTF8,
        .chapterTextAt = ChapterTextAt::Content,
        .cleaning = CleaningChain::YiSou,
        .addressKey = "YiSou",
        .contentType = 4,
        .detailScene = "yiSouDetailCollectionViewController",
        .detailDownloadRequest = "YiSouBookDetailDownLoad",
        .catalogueHeaders = CatalogueHeaders::Plain,
        .chaptersAt = {"items", ""},
        .makeChapterEntry = &makeEntry<YiSouChapterModel>,
        .chapterRequest = &yiSouChapter,
        .bookIds = &yiSouIds,
        .folderCleaning = CleaningChain::FolderYiSou,
        .folderOpenCleaning = CleaningChain::FolderOpenYiSou,
        .shelfResumesDownload = true,
        .retryBlocksScreen = false,
        .retryRestyles = true,
        .firstDisplayChecksHelp = false,
        .chapterSourceChangeable = false,
        .forumPagePushed = false,
        .autoReadBlocksScreen = true,
        .leavingShelfCopyPops = true,
        .unreadableChangeLeaves = true,
        .unreadableChangeCounts = UnreadableChangeCounts::WhenUtf8,
        .autoReadMissingOn = AutoReadMissingOn::MissingOrNotParsable,
    },
    {
        .source = ZhuiShu,
        .textEncoding = TextEncoding::UTF8,
        .chapterTextAt = ChapterTextAt::ChapterBody,
        .cleaning = CleaningChain::ZhuiShu,
        .addressKey = "ZhuiShu",
        .contentType = 6,
        .detailScene = "zhuiShuDetailCollectionViewController",
        .detailDownloadRequest = "ZhuiShuBookDetailDownLoad",
        .catalogueHeaders = CatalogueHeaders::ZhuiShuAgent,
        .chaptersAt = {"mixToc", "chapters"},
        .makeChapterEntry = &makeEntry<ZhuiShuChapterModel>,
        .chapterRequest = &zhuiShuChapter,
        .bookIds = &zhuiShuIds,
        .folderCleaning = CleaningChain::FolderZhuiShu,
        .folderOpenCleaning = CleaningChain::FolderZhuiShu,
        .shelfResumesDownload = false,
        .retryBlocksScreen = false,
        .retryRestyles = true,
        .firstDisplayChecksHelp = false,
        .chapterSourceChangeable = false,
        .forumPagePushed = false,
        .autoReadBlocksScreen = true,
        .leavingShelfCopyPops = true,
        .unreadableChangeLeaves = true,
        .unreadableChangeCounts = UnreadableChangeCounts::Always,
        .autoReadMissingOn = AutoReadMissingOn::AnyFailure,
    },
    {
        .source = LeiDian,
        .textEncoding = TextEncoding::UTF8,
        .chapterTextAt = ChapterTextAt::DataChapterContent,
        .cleaning = CleaningChain::None,
        .addressKey = "LeiDian",
        .contentType = 7,
        .detailScene = "leiDianDetailCollectionViewController",
        .detailDownloadRequest = "leiDianBookDetailDownLoad",
        .catalogueHeaders = CatalogueHeaders::LeiDianLowerCase,
        .chaptersAt = {"data", "chapters"},
        .makeChapterEntry = &makeEntry<LeiDianChapterModel>,
        .chapterRequest = &leiDianChapter,
        .bookIds = &leiDianIds,
        .folderCleaning = CleaningChain::None,
        .folderOpenCleaning = CleaningChain::None,
        .shelfResumesDownload = false,
        .retryBlocksScreen = false,
        .retryRestyles = true,
        .firstDisplayChecksHelp = false,
        .chapterSourceChangeable = false,
        .forumPagePushed = false,
        .autoReadBlocksScreen = true,
        .leavingShelfCopyPops = true,
        .unreadableChangeLeaves = true,
        .unreadableChangeCounts = UnreadableChangeCounts::Always,
        .autoReadMissingOn = AutoReadMissingOn::AnyFailure,
    },
}};

// Evaluated at compile time. It fails the build if any row's code differs from its position plus
// one, which the index arithmetic in sourceInfo relies on.
static_assert([] {
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        if (sourceCode(kSources[i].source) != static_cast<std::int64_t>(i) + 1) {
            return false;
        }
    }
    return true;
}());

}  // namespace

// Code 1 goes to row 0. No range check is made here; the compile-time check only ties each row's
// code to its position.
const SourceInfo& sourceInfo(BookSource source) {
    return kSources[static_cast<std::size_t>(sourceCode(source) - 1)];
}

// For a raw stored code: a code that names no BookSource gives nullptr instead of an index, so
// callers can reject unknown sources.
const SourceInfo* sourceInfo(std::int64_t code) {
    const std::optional<BookSource> source = bookSourceFromCode(code);
    return source ? &sourceInfo(*source) : nullptr;
}

// Returns an empty list for sources without an entry maker (WebSearch and BuiltIn), so source 1's
// chapter dictionaries never become entries here.
ChapterList catalogueEntries(const SourceInfo& source, const ns::Value& answer) {
    ChapterList chapters;
    if (source.makeChapterEntry == nullptr) {
        return chapters;
    }
    // One or two keys from chaptersAt. An empty second key means the list sits directly under the
    // first key, as with SouGou's "chapter" and YiSou's "items"; ZhuiShu walks "mixToc" and then
    // "chapters".
    const ns::Value* list = &answer[std::string(source.chaptersAt[0])];
    if (!source.chaptersAt[1].empty()) {
        list = &(*list)[std::string(source.chaptersAt[1])];
    }
    // Each element becomes one entry, in the order the answer gives, and the source's maker reads
    // the element's own fields.
    for (const auto& element : list->elements()) {
        chapters.push_back(source.makeChapterEntry(element));
    }
    return chapters;
}

// Works from the raw body. Unlike the overload above, it returns nullopt rather than an empty list
// when the source has no maker, when the body cannot be decoded, or when it is not JSON.
std::optional<ChapterList> catalogueEntries(const SourceInfo& source, std::string_view body) {
    if (source.makeChapterEntry == nullptr) {
        return std::nullopt;
    }
    std::optional<ns::Value> answer;
    // UTF-8 bodies are parsed as they are. The GB18030 source, SouGou, is decoded to text first.
    if (source.textEncoding == TextEncoding::UTF8) {
        answer = ns::parseJson(body);
    } else if (auto text = net::decodeText(body, source.textEncoding)) {
        answer = ns::parseJson(*text);
    }
    // A failed decode leaves answer unset just as a failed parse does, so both give nullopt and
    // neither gives an empty list.
    if (!answer) {
        return std::nullopt;
    }
    return catalogueEntries(source, *answer);
}

std::optional<net::HttpRequest> catalogueRequest(const BookModel& book) {
    // Built-in books have no catalogue to fetch, so no request is built.
    if (book.isBuiltIn()) {
        return std::nullopt;
    }
    const SourceInfo* source = sourceInfo(book.bookSource);
    // A book whose source code has no row gets the plain fields rather than failing, and its
    // download path is still requested.
    const auto headers = source ? source->catalogueHeaders : CatalogueHeaders::Plain;
    net::RequestSerializer serializer;
    // SouGou and ZhuiShu each set only their stored agent, as User-Agent. Unlike applyHeaderSet,
    // an empty stored agent is written as it is here. The plain case keeps the client's defaults.
    switch (headers) {
        case CatalogueHeaders::SouGouAgent:
            serializer.setValue(Common::getSougouUserAgemt(), "User-Agent");
            break;
        case CatalogueHeaders::ZhuiShuAgent:
            serializer.setValue(Common::getZhuiShuUserAgemt(), "User-Agent");
            break;
        case CatalogueHeaders::LeiDianLowerCase:
            // LeiDian takes the full lower-case set from ServiceHosts, the same fields its chapter
            // requests carry.
            return ServiceHosts::requestWithHeaderSet(book.bookDownloadWebPath,
                                                      ServiceHosts::HeaderSet::LeiDianLowerCase);
        case CatalogueHeaders::Plain:
            break;
    }
    // The book's download path is the whole address and is passed on without escaping.
    return serializer.requestWithMethod("GET", book.bookDownloadWebPath);
}
