#include "ServiceAnswers.h"

#include "Codec.h"
#include "CoverImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <functional>

namespace services {

using Json = nlohmann::ordered_json;

namespace {

std::string dump(const Json& j) {
    // Writes compactly, with no indentation. The replace handler substitutes invalid UTF-8 in
    // strings instead of throwing, so a stray byte string cannot abort an answer.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Answer jsonAnswer(const Json& j, int status = 200) {
    // Only status and body are set; every other Answer field keeps its default-constructed value.
    Answer a;
    a.status = status;
    a.body = dump(j);
    return a;
}

std::string formatTime(std::int64_t seconds, const char* pattern) {
    // Works in UTC through gmtime_r, so answers do not depend on the machine's time zone. For
    // example, 0 with the ISO pattern gives "1970-01-01T00:00:00.000Z".
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

std::string isoTime(std::int64_t seconds) {
    // Times are whole seconds, so the milliseconds are always written as ".000".
    return formatTime(seconds, "%Y-%m-%dT%H:%M:%S.000Z");
}

std::optional<int> chapterNumber(std::string_view text) {
    // Accepts only 1 to 9 ASCII digits, so the value stays below 10^9 and fits an int. "0" yields
    // 0, which chapter checks then reject. "", "+3", "-1" and " 5" yield nullopt, which page and
    // offset callers replace with a default.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

bool isIdText(std::string_view s) {
    // Only ASCII letters and digits, and never empty. This rejects slashes, dots and percent signs
    // before an id reaches a lookup.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The path segments of a path: "/a/b" → {"a", "b"}.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    // Leading and repeated slashes are skipped: "//a//b/" gives {"a", "b"}, and "/" or "" gives
    // nothing. The results are views into the argument, so it must outlive them.
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            break;
        }
        // The slash stays at the front so the next pass strips it.
        path.remove_prefix(slash);
    }
    return out;
}

// "…/<id>/<chapter>.html" at the end of a chapter's address at its site.
std::optional<std::pair<std::string, int>> parseChapterAddress(std::string_view address) {
    constexpr std::string_view suffix = ".html";
    if (!address.ends_with(suffix)) {
        return std::nullopt;
    }
    address.remove_suffix(suffix.size());
    auto last = address.rfind('/');
    // A slash at position 0 leaves no room for an id segment. It would also make the search below
    // start at npos.
    if (last == std::string_view::npos || last == 0) {
        return std::nullopt;
    }
    // The search starts just before the final slash. "x//12.html" therefore gives an empty id,
    // which isIdText rejects.
    auto before = address.rfind('/', last - 1);
    if (before == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view id = address.substr(before + 1, last - before - 1);
    auto n = chapterNumber(address.substr(last + 1));
    if (!n || !isIdText(id)) {
        return std::nullopt;
    }
    return std::make_pair(std::string(id), *n);
}

// Address values come escaped as UTF-8 or as GB18030 bytes; both mean the same text.
std::string decodedText(const std::string& bytes) {
    // Valid UTF-8 is kept as it is. Otherwise the bytes are read as GB18030, and if that also
    // fails the raw bytes are returned unchanged.
    if (isValidUtf8(bytes)) {
        return bytes;
    }
    auto utf8 = fromGb18030(bytes);
    return utf8 ? *utf8 : bytes;
}

// A few other books of the same source, the same ones for the same book every time.
std::vector<const SampleBook*> othersOf(const SampleLibrary& library, const SampleBook& book, size_t count) {
    auto all = library.booksOfSource(book.source);
    std::vector<const SampleBook*> out;
    // With one book or none there is no other book to offer.
    if (all.size() <= 1) {
        return out;
    }
    // Seeded from the book's own seed, so every request for the same book lists the same others in
    // the same order.
    Prng r(hashOf("others", book.seed));
    size_t start = static_cast<size_t>(r.below(all.size()));
    for (size_t i = 0; i < all.size() && out.size() < count; ++i) {
        // Walks in steps of 7 from a random start, at most all.size() times. The book itself and
        // repeats are skipped, so the result can be shorter than count. With 30 books every book
        // is reached, because 7 and 30 share no factor.
        const SampleBook* other = all[(start + i * 7) % all.size()];
        if (other != &book && std::find(out.begin(), out.end(), other) == out.end()) {
            out.push_back(other);
        }
    }
    return out;
}

std::string statusWord(const SampleBook& b) {
    return b.finished ? "完结" : "连载";
}

std::string cidFor(int chapter, size_t site) {
    // Chapter ids differ by site: chapter 12 is "100012" at site 0 and "300012" at site 2.
    return std::to_string(100000 * (site + 1) + chapter);
}

// Chapter text in the shape each service gives it. The first service and source 4 send HTML
// fragments, source 5 plain lines; those three carry the sites' watermark lines, which the reader
// removes. Sources 3 and 6 are shown as received, so they carry plain text only.
std::string chapterHtml(const std::vector<Paragraph>& paragraphs) {
    // Every answer starts with the "<!--go-->" marker. Ordinary paragraphs are escaped and
    // indented with four non-breaking spaces. Advertising lines go in unescaped between line
    // breaks.
    std::string out = "<!--go-->";
    for (const auto& p : paragraphs) {
        if (p.advertising) {
            out += "<br/>" + p.text + "<br/>";  // sites put their lines in raw, markup and all
        } else {
            out += "<p>&nbsp;&nbsp;&nbsp;&nbsp;" + htmlEscape(p.text) + "</p>";
        }
    }
    return out;
}

std::string chapterHtmlLines(const std::vector<Paragraph>& paragraphs) {
    std::string out;
    // Paragraphs are joined by newlines, and every fourth join (before paragraphs 4, 8, …) also
    // gets "<br />". With 6 paragraphs the joins are "\n", "\n", "\n", "<br />\n", "\n". Ordinary
    // text is escaped and indented with two ideographic spaces; advertising text stays raw.
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            out += i % 4 == 0 ? "<br />\n" : "\n";
        }
        const auto& p = paragraphs[i];
        out += p.advertising ? p.text : "　　" + htmlEscape(p.text);
    }
    return out;
}

std::string chapterLines(const std::vector<Paragraph>& paragraphs,
                         bool withAdvertising,
                         std::string_view indent,
                         std::string_view separator) {
    // Plain text, not escaped. The separator goes only between kept paragraphs, so a dropped
    // advertising paragraph leaves no empty line.
    std::string out;
    for (const auto& p : paragraphs) {
        if (p.advertising && !withAdvertising) {
            continue;
        }
        if (!out.empty()) {
            out += separator;
        }
        out += std::string(indent) + p.text;
    }
    return out;
}

Json zhuiShuBook(const SampleLibrary& library, const SampleBook& b) {
    // The last chapter and update time follow the current chapterCount, so chapters added by
    // grow() show at once. latelyFollower is derived from the id hash and lies in [100, 90099].
    // The cover carries the "/agent/" prefix.
    int count = library.chapterCount(b);
    return Json{
        {"_id", b.id},
        {"title", b.title},
        {"author", b.author},
        {"longIntro", b.intro},
        {"cover", "/agent/" + library.coverAddress(b)},
        {"cat", b.category},
        {"majorCate", b.category},
        {"isSerial", !b.finished},
        {"lastChapter", library.chapterTitle(b, count)},
        {"chaptersCount", count},
        {"updated", isoTime(library.chapterTime(b, count))},
        {"latelyFollower", static_cast<int>(hashOf(b.id) % 90000) + 100},
    };
}

Json leiDianListEntry(const SampleLibrary& library, const SampleBook& b) {
    // The name is HTML-escaped, which matters for titles holding "&" or quotes. Status is the
    // number 1 or 0 here; list callers turn it into a string on odd positions.
    return Json{
        {"id", b.id},
        {"name", htmlEscape(b.title)},
        {"cover", library.coverAddress(b)},
        {"author", b.author},
        {"desc", b.intro},
        {"status", b.finished ? 1 : 0},
        {"classify", b.category},
        {"leidian_url", "http://" + std::string(hostName(ServiceRole::LeiDian)) + "/book/" + b.id},
    };
}

// A book of a source-4 list (search or category).
Json yiSouListEntry(const SampleLibrary& library, const SampleBook& b) {
    return Json{{"gid", b.id},
                {"nid", b.secondId},
                {"name", b.title},
                {"author", b.author},
                {"imgUrl", library.coverAddress(b)},
                {"desc", b.intro},
                {"status", b.finished ? "完本" : "连载"},
                {"category", b.category}};
}

// Genre words the search services understand beside the categories they name.
const std::vector<std::pair<std::string, std::string>>& genreWords() {
    // Built once on first use. Each word maps to a category name, which is compared exactly with
    // the book's category.
    static const std::vector<std::pair<std::string, std::string>> words = {
        {"修真", "仙侠"}, {"修仙", "仙侠"}, {"玄幻奇幻", "玄幻"}, {"都市言情", "都市"}};
    return words;
}

// The searches find a keyword in a book's title, author or category, and a genre word in the
// category it belongs to.
bool matchesKeyword(const SampleBook& b, const std::string& keyword) {
    // An empty keyword matches nothing, so an empty search lists no books and no decoys.
    if (keyword.empty()) {
        return false;
    }
    // "小说" (novel) finds every book.
    if (keyword == "小说") {
        return true;
    }
    auto has = [&](const std::string& text) { return text.find(keyword) != std::string::npos; };
    if (has(b.title) || has(b.author) || has(b.category)) {
        return true;
    }
    // A long keyword also finds the titles that hold its first two characters.
    std::vector<size_t> starts;
    // Records the byte offset where each UTF-8 character starts, that is, every byte not of the
    // form 10xxxxxx.
    for (size_t i = 0; i < keyword.size(); ++i) {
        if ((static_cast<unsigned char>(keyword[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    // Needs at least four characters; the bytes before starts[2] are the first two characters. For
    // example, "三千年的故事" has the prefix "三千", which the Large book's title holds.
    if (starts.size() >= 4 && b.title.find(keyword.substr(0, starts[2])) != std::string::npos) {
        return true;
    }
    // A genre word counts only when it is the whole keyword.
    for (const auto& [word, category] : genreWords()) {
        if (word == keyword && b.category == category) {
            return true;
        }
    }
    return false;
}

// What a search of `source` lists for a keyword: the matching books, and after every second one a
// book whose title holds a word of the application's title filter (services list such books; the
// application must leave them out). Filtered books have ids no other request knows.
std::vector<SampleBook> searchHits(const SampleLibrary& library, int source, const std::string& keyword) {
    std::vector<SampleBook> hits;
    int found = 0;
    int decoys = 0;
    for (const SampleBook* b : library.booksOfSource(source)) {
        if (!matchesKeyword(*b, keyword)) {
            continue;
        }
        hits.push_back(*b);
        // A decoy follows the 2nd, 4th, … real hit, so hits run real, real, decoy, real, real,
        // decoy.
        if (++found % 2 != 0) {
            continue;
        }
        // The copy keeps the real book's category, intro and seed; only the id, second id, title
        // and author change.
        SampleBook decoy = *b;
        ++decoys;
        char id[32];
        // Source 5 gets "5e" and a 22-digit counter, 24 characters in all. Other sources get their
        // digit, "99" and a 7-digit counter: the second decoy of source 3 is "3990000002".
        if (source == 5) {
            std::snprintf(id, sizeof id, "5e%022d", decoys);
        } else {
            std::snprintf(id, sizeof id, "%d99%07d", source, decoys);
        }
        decoy.id = id;
        decoy.secondId = SampleLibrary::secondIdFor(source, decoy.id);
        // The title starts with the keyword, so the decoy matches the search it appears in.
        decoy.title = keyword + "艳史" + std::to_string(decoys);
        decoy.author = "佚名";
        hits.push_back(std::move(decoy));
    }
    return hits;
}

// The hits from `from` on, at most `count`.
std::vector<SampleBook> searchPage(std::vector<SampleBook> hits, int from, int count) {
    // A negative start, a start at or after the end, or a count of zero or less gives an empty
    // page.
    if (from < 0 || from >= static_cast<int>(hits.size()) || count <= 0) {
        return {};
    }
    auto first = hits.begin() + from;
    // Clamps to the end: with 7 hits, from 5 and count 10, the page holds hits 5 and 6.
    auto last = from + count >= static_cast<int>(hits.size()) ? hits.end() : first + count;
    return {first, last};
}

// A search result name of source 6: the title with the keyword marked, as the service highlights it.
std::string markedName(const std::string& title, const std::string& keyword) {
    std::string out;
    size_t at = 0;
    // Each non-overlapping occurrence is wrapped in <em>. The pieces are escaped one by one, so
    // the added markup itself stays unescaped. For example, "ab ab" with "ab" gives "<em>ab</em>
    // <em>ab</em>". An empty keyword leaves the whole title escaped and unmarked.
    while (!keyword.empty()) {
        size_t hit = title.find(keyword, at);
        if (hit == std::string::npos) {
            break;
        }
        out += htmlEscape(title.substr(at, hit - at)) + "<em>" + htmlEscape(keyword) + "</em>";
        at = hit + keyword.size();
    }
    return out + htmlEscape(title.substr(at));
}

// The detail answers of sources 3 to 6 vary what a detail screen must cope with: the one-chapter
// book has no summary and the long book a summary of many lines; the growing book and about one
// generated book in eight come without a cover.
bool isFixedBook(const SampleBook& b, FixedBook which) {
    // Uses fixedId of the book's own source, so one test serves every source.
    return b.id == SampleLibrary::fixedId(b.source, which);
}

std::string detailSummary(const SampleBook& b) {
    if (isFixedBook(b, FixedBook::Single)) {
        return "";
    }
    if (isFixedBook(b, FixedBook::Large)) {
        std::string text;
        // Twelve copies of the intro, each followed by one extra sentence.
        for (int i = 0; i < 12; ++i) {
            text += b.intro + "故事从一个小镇开始，一直写到很远很远的地方。";
        }
        return text;
    }
    return b.intro;
}

bool detailHasCover(const SampleBook& b) {
    // The Growing book never has a cover and the other fixed books always do. A generated book has
    // one unless its id hash with seed 8 leaves 3 modulo 8, so about seven in eight have one.
    if (isFixedBook(b, FixedBook::Growing)) {
        return false;
    }
    return SampleLibrary::isFixed(b) || hashOf(b.id, 8) % 8 != 3;
}

// The mixed catalogue names its book inside "mixToc" for most books and beside it for the short
// fixed books and about half the generated ones.
bool bookBesideMixToc(const SampleBook& b) {
    if (isFixedBook(b, FixedBook::Small) || isFixedBook(b, FixedBook::Single)) {
        return true;
    }
    // The other fixed books always sit inside. Generated books sit beside by the parity of their
    // id hash with seed 2.
    return !SampleLibrary::isFixed(b) && hashOf(b.id, 2) % 2 == 1;
}

// A browsing list of one source: the books of `category` first (all of the source's books when it is
// empty), then the source's other books, as the services fill a thin category with related titles.
std::vector<const SampleBook*> browseBooks(const SampleLibrary& library,
                                           int source,
                                           const std::string& category,
                                           bool onlyFinished = false) {
    std::vector<const SampleBook*> first;
    std::vector<const SampleBook*> rest;
    // Library order is kept within each group. onlyFinished drops unfinished books from both
    // groups, and an empty category puts every remaining book first.
    for (const SampleBook* b : library.booksOfSource(source)) {
        if (onlyFinished && !b->finished) {
            continue;
        }
        (category.empty() || b->category == category ? first : rest).push_back(b);
    }
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// What a list service really sends besides its books, at fixed places of every list: the entry
// before it again, key for key; a title the title filter rejects; an entry without its title.
enum class Oddity { None, Repeat, Filtered, Untitled };
Oddity oddityAt(size_t index) {
    // Keyed by the index in the whole list, not in the page, so a book's oddity does not depend on
    // page size. Repeats fall at 5, 21, 37…, filtered titles at 9, 25…, and missing titles at 13,
    // 29….
    switch (index % 16) {
        case 5:
            return Oddity::Repeat;
        case 9:
            return Oddity::Filtered;
        case 13:
            return Oddity::Untitled;
        default:
            return Oddity::None;
    }
}

// The entries of a browsing list from `from` on, at most `count`, each made by `entry`, with the
// oddities in their places; `titleKey` is the key the filter reads.
Json browsePage(const std::vector<const SampleBook*>& books,
                size_t from,
                size_t count,
                const char* titleKey,
                const std::function<Json(const SampleBook&, size_t)>& entry) {
    Json list = Json::array();
    for (size_t i = from; i < books.size() && i < from + count; ++i) {
        Oddity odd = oddityAt(i);
        // The entry at i becomes a copy of entry i-1, built with index i-1, so book i itself is
        // not listed. i > 0 always holds here, since i % 16 == 5.
        if (odd == Oddity::Repeat && i > 0) {
            list.push_back(entry(*books[i - 1], i - 1));
            continue;
        }
        Json e = entry(*books[i], i);
        if (odd == Oddity::Filtered) {
            // For example, at index 9 the title key holds the real title followed by the filtered
            // word.
            e[titleKey] = books[i]->title + "艳史";
        } else if (odd == Oddity::Untitled) {
            // The key is removed entirely rather than set to an empty value.
            e.erase(titleKey);
        }
        list.push_back(e);
    }
    return list;
}

// The id of a ranking of the index: "54d4", "2f" (male) or "3a" (female), its number.
std::string rankingId(bool female, int number) {
    char id[32];
    // Female ranking 2 gives "54d43a0000000000000002": 4 + 2 + 16 characters.
    std::snprintf(id, sizeof id, "54d4%s%016d", female ? "3a" : "2f", number);
    return id;
}

}  // namespace

Answer notFound(std::string_view what) {
    // HTTP 404 with "ok" false and "<what> not found" as the message.
    return jsonAnswer(Json{{"ok", false}, {"msg", std::string(what) + " not found"}}, 404);
}

void ServiceAnswers::setStoreVersion(std::string version) {
    // Setters and getters both lock m_lock, so the string is never read while it is being
    // replaced. Getters return copies.
    std::lock_guard lock(m_lock);
    m_storeVersion = std::move(version);
}

std::string ServiceAnswers::storeVersion() const {
    std::lock_guard lock(m_lock);
    return m_storeVersion;
}

bool ServiceAnswers::setOnlineParameters(const std::string& jsonObject) {
    // Parses without exceptions. Invalid JSON or a value that is not an object returns false and
    // leaves the previous parameters in place.
    Json parsed = Json::parse(jsonObject, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return false;
    }
    std::lock_guard lock(m_lock);
    // Stores the compact re-serialised form: the input's whitespace is lost, and ordered_json
    // keeps the key order.
    m_onlineParameters = dump(parsed);
    return true;
}

std::string ServiceAnswers::onlineParameters() const {
    std::lock_guard lock(m_lock);
    return m_onlineParameters;
}

Answer ServiceAnswers::answer(ServiceRole role, const RecordedRequest& request) const {
    switch (role) {
        case ServiceRole::WebSearch:
            return webSearch(request);
        case ServiceRole::SouGou:
            return souGou(request);
        case ServiceRole::YiSou:
            return yiSou(request);
        case ServiceRole::ZhuiShu:
            return zhuiShu(request);
        case ServiceRole::ZhuiShuChapter:
            return zhuiShuChapter(request);
        case ServiceRole::LeiDian:
            return leiDian(request);
        case ServiceRole::Covers:
            return cover(request);
        case ServiceRole::StoreLookup:
            return storeLookup(request);
        case ServiceRole::Forum:
            return forum(request);
        case ServiceRole::Keywords:
            return keywords(request);
        case ServiceRole::Analytics:
            return analytics(request);
        // Control has no answers of its own, so it ends in the 404 below.
        case ServiceRole::Control:
            break;
    }
    return notFound("service");
}

// Source 1. One path family "…/tc" whose query says what is asked: the other sites of a chapter
// ("router=replacements"), a chapter's text ("alals=1") or a book's detail and catalogue ("gid").
Answer ServiceAnswers::webSearch(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    const auto& sites = SampleLibrary::webSites();

    // Requests are checked in this order: replacements first, then chapter text, then book detail
    // by gid.
    if (t.valueOr("router", "") == "replacements") {
        const SampleBook* book = m_library.find(1, t.valueOr("gid", ""));
        auto index = chapterNumber(t.valueOr("chapterIndex", ""));
        std::string src = decodedText(t.valueOr("src", ""));
        // The index must lie in 1..chapterCount at the time of the request, so chapters added by
        // grow() are known at once.
        if (!book || !index || *index < 1 || *index > m_library.chapterCount(*book)) {
            return notFound("chapter");
        }
        Json list = Json::array();
        for (size_t s = 0; s < sites.size(); ++s) {
            std::string url = m_library.webChapterAddress(*book, *index, sites[s]);
            // The site whose address equals the decoded src is left out, so a request from one
            // site lists only the others.
            if (url == src) {
                continue;
            }
            // Some answers spell the key "domian"; the last entry does, as the service does.
            bool misspelt = s + 1 == sites.size();
            list.push_back(Json{{misspelt ? "domian" : "domain", sites[s]},
                                {"url", url},
                                {"cid", cidFor(*index, s)},
                                {"title", m_library.chapterTitle(*book, *index)},
                                {"update_time", m_library.chapterTime(*book, *index)}});
        }
        return jsonAnswer(Json{{"status", 0}, {"data", Json{{"gid", book->id}, {"replacements", list}}}});
    }

    // Needs src present and alals exactly "1". A request that also carries gid still gets chapter
    // text, because this branch comes first.
    if (t.value("src") && t.valueOr("alals", "") == "1") {
        std::string src = decodedText(t.valueOr("src", ""));
        auto where = parseChapterAddress(src);
        // Book and chapter come from the address in src, not from any gid. The short-circuit keeps
        // `where` from being dereferenced when parsing failed.
        const SampleBook* book = where ? m_library.find(1, where->first) : nullptr;
        if (!book || where->second < 1 || where->second > m_library.chapterCount(*book)) {
            return notFound("chapter");
        }
        int n = where->second;
        return jsonAnswer(
            Json{{"status", 0},
                 {"data", Json{{"title", m_library.chapterTitle(*book, n)},
                               {"cid", t.valueOr("cid", "")},
                               {"content", chapterHtml(m_library.chapterParagraphs(*book, n))}}}});
    }

    if (auto gid = t.value("gid")) {
        const SampleBook* book = m_library.find(1, *gid);
        if (!book) {
            return notFound("book");
        }
        int count = m_library.chapterCount(*book);
        Json group = Json::array();
        for (int n = 1; n <= count; ++n) {
            group.push_back(Json{{"text", m_library.chapterTitle(*book, n)},
                                 {"href", m_library.webChapterAddress(*book, n, sites[0])},
                                 {"cid", cidFor(n, 0)},
                                 {"index", std::to_string(n)}});
        }
        bool fixedBook = SampleLibrary::isFixed(*book);
        // Fixed books send the last index as a string and generated ones as a number, so the
        // reader has to accept both.
        Json lastIndex = fixedBook ? Json(std::to_string(count)) : Json(count);
        Json data{
            {"gid", book->id},
            {"title", book->title},
            {"author", book->author},
            {"category", book->category},
            {"status", statusWord(*book)},
            {"site", sites[0]},
            {"summary", "<p>" + htmlEscape(book->intro) + "</p>"},
            {"coverImage", m_library.coverAddress(*book) + "?w=120&amp;h=160"},
            {"last_chapter_title", count > 0 ? m_library.chapterTitle(*book, count) : std::string()},
            {"last_chapter_index", lastIndex},
            {"group", group},
        };
        return jsonAnswer(Json{{"status", 0}, {"data", data}});
    }
    return notFound("page");
}

// Source 3: the detail with its whole catalogue and the chapter text in GB18030, the
// recommendations in UTF-8.
Answer ServiceAnswers::souGou(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    // Looked up once from "id" for every path, and possibly null. Each branch below decides how to
    // treat a missing book.
    auto book = m_library.find(3, t.valueOr("id", ""));

    if (t.path == "/api/app/menu") {
        // The md must equal the book's second id; a valid id with a wrong md still gets 404.
        if (!book || t.valueOr("md", "") != book->secondId) {
            return notFound("book");
        }
        int count = m_library.chapterCount(*book);
        Json chapters = Json::array();
        for (int n = 1; n <= count; ++n) {
            chapters.push_back(
                Json{{"name", m_library.chapterTitle(*book, n)},
                     {"cmd", std::to_string(n)},
                     {"url", m_library.webChapterAddress(*book, n, SampleLibrary::webSites()[1])}});
        }
        char md5[40];
        // Two 64-bit hashes of the title make 32 hex digits. authorMD5 below rotates that string
        // by eight places, so it also comes from the title, not the author.
        std::snprintf(md5, sizeof md5, "%016llx%016llx", static_cast<unsigned long long>(hashOf(book->title)),
                      static_cast<unsigned long long>(hashOf(book->title, 1)));
        Json detail{
            {"book", book->title},
            {"author", book->author},
            {"type", book->category},
            {"status", book->finished ? 1 : 0},
            {"desc", detailSummary(*book)},
            {"chapter", count > 0 ? m_library.chapterTitle(*book, count) : std::string()},
            {"chapterurl",
             count > 0 ? m_library.webChapterAddress(*book, count, SampleLibrary::webSites()[1]) : ""},
            {"date", formatTime(m_library.chapterTime(*book, count), "%Y-%m-%d %H:%M")},
            {"id", book->id},
            {"md", book->secondId},
            {"picurl", m_library.coverAddress(*book)},
            {"nameMD5", md5},
            {"authorMD5", std::string(md5).substr(8) + std::string(md5).substr(0, 8)},
            {"chaptercid", std::to_string(count)},
        };
        if (!detailHasCover(*book)) {
            detail.erase("picurl");
        }
        Answer a = jsonAnswer(Json{{"book", detail}, {"chapter", chapters}});
        // The JSON is serialised first and then re-encoded as a whole to GB18030, matching the GBK
        // content type.
        a.body = toGb18030(a.body);
        a.contentType = "application/json; charset=GBK";
        return a;
    }

    if (t.path == "/ajax/search") {
        std::string keyword = decodedText(t.valueOr("keyword", ""));
        // Missing, invalid or zero pages become page 1. Pages hold 10 hits, so page 3 covers hits
        // 20 to 29, decoys included.
        int page = std::max(1, chapterNumber(t.valueOr("p", "1")).value_or(1));
        Json list = Json::array();
        for (const SampleBook& b : searchPage(searchHits(m_library, 3, keyword), (page - 1) * 10, 10)) {
            list.push_back(Json{{"book", b.title},
                                {"icon", m_library.coverAddress(b)},
                                {"author", b.author},
                                {"desc", b.intro},
                                {"type", b.category},
                                {"status", b.finished ? "完结" : "连载中"},
                                {"id", b.id},
                                {"bookMd", b.secondId}});
        }
        return jsonAnswer(list);
    }

    if (t.path == "/ajax/listrecomm") {
        // An unknown id gives an empty array with status 200, not 404.
        if (!book) {
            return jsonAnswer(Json::array());
        }
        Json list = Json::array();
        for (const SampleBook* other : othersOf(m_library, *book, 10)) {
            list.push_back(Json{{"bookName", other->title},
                                {"author", other->author},
                                {"type", other->category},
                                {"status", statusWord(*other)},
                                {"info", other->intro},
                                {"bookId", other->id},
                                {"bookMd", other->secondId},
                                {"bookCover", m_library.coverAddress(*other)}});
        }
        return jsonAnswer(list);
    }

    if (t.path == "/api/app/chapter") {
        auto n = chapterNumber(t.valueOr("cmd", ""));
        if (!book || t.valueOr("md", "") != book->secondId || !n || *n < 1 ||
            *n > m_library.chapterCount(*book)) {
            return notFound("chapter");
        }
        // A JSON head naming the chapter, closed by "}]}", then the text itself; in three pieces, the
        // text closed by "}]}" and a tail naming the next chapter.
        Json head{{"chapter", Json::array({Json{{"cmd", std::to_string(*n)},
                                                {"name", m_library.chapterTitle(*book, *n)}}})}};
        std::string text =
            dump(head) + chapterLines(m_library.chapterParagraphs(*book, *n), false, "　　", "\n");
        // Only chapters whose number is a multiple of kThreePieceEvery get the closing "}]}" and
        // the tail naming chapter n + 1.
        if (*n % kThreePieceEvery == 0) {
            text += "}]}" + dump(Json{{"nextcmd", std::to_string(*n + 1)}});
        }
        Answer a;
        a.contentType = "text/plain; charset=GBK";
        // The body is GB18030 plain text, and the status stays at its default.
        a.body = toGb18030(text);
        return a;
    }
    return notFound("page");
}

// Source 4: detail with recommendations, the whole catalogue in one page, chapter HTML.
Answer ServiceAnswers::yiSou(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    const SampleBook* book = m_library.find(4, t.valueOr("gid", ""));

    if (t.path == "/api/bookapp/cover.m") {
        if (!book) {
            return notFound("book");
        }
        int count = m_library.chapterCount(*book);
        // Asks othersOf for from + count books and keeps those from `from` on. cate_book_items (0
        // to 3) and rec_items (4 to 9) therefore never share a book. With few books, rec_items can
        // be short or empty.
        auto recommend = [&](size_t from, size_t count) {
            Json list = Json::array();
            auto others = othersOf(m_library, *book, from + count);
            for (size_t i = from; i < others.size(); ++i) {
                list.push_back(Json{{"gid", others[i]->id},
                                    {"novel_name", others[i]->title},
                                    {"author", others[i]->author},
                                    {"cover_url", m_library.coverAddress(*others[i])},
                                    {"nid", others[i]->secondId}});
            }
            return list;
        };
        Json detail{
            {"success", 1},
            {"gid", book->id},
            {"nid", book->secondId},
            {"name", book->title},
            {"author", book->author},
            {"category", book->category},
            {"classes", statusWord(*book)},
            {"desc", detailSummary(*book)},
            {"last_chapter_name", count > 0 ? m_library.chapterTitle(*book, count) : std::string()},
            {"last_time", m_library.chapterTime(*book, count) * 1000},
            {"img_url", m_library.coverAddress(*book)},
            {"cate_book_items", recommend(0, 4)},
            {"rec_items", recommend(4, 6)},
        };
        if (!detailHasCover(*book)) {
            detail.erase("img_url");
        }
        return jsonAnswer(detail);
    }

    if (t.path == "/api/bookapp/search.m" && t.valueOr("type", "") == "0") {
        std::string word = decodedText(t.valueOr("word", ""));
        int page = std::max(1, chapterNumber(t.valueOr("page_id", "1")).value_or(1));
        // A missing or invalid count becomes 20, and 0 becomes 1.
        int count = std::max(1, chapterNumber(t.valueOr("count", "20")).value_or(20));
        std::vector<SampleBook> hits = searchHits(m_library, 4, word);
        // Taken before paging, so the total includes decoys.
        size_t total = hits.size();
        Json items = Json::array();
        for (const SampleBook& b : searchPage(std::move(hits), (page - 1) * count, count)) {
            items.push_back(yiSouListEntry(m_library, b));
        }
        return jsonAnswer(Json{{"success", 1}, {"total", total}, {"all_book_items", items}});
    }

    // The category lists: "success" 1 until the last page.
    if (t.path == "/api/bookapp/search.m" && t.valueOr("type", "") == "2") {
        std::string word = decodedText(t.valueOr("word", ""));
        size_t page = static_cast<size_t>(std::max(1, chapterNumber(t.valueOr("page_id", "1")).value_or(1)));
        size_t count = static_cast<size_t>(std::max(1, chapterNumber(t.valueOr("count", "20")).value_or(20)));
        std::vector<const SampleBook*> books = browseBooks(m_library, 4, word);
        Json items = browsePage(books, (page - 1) * count, count, "name",
                                [&](const SampleBook& b, size_t) { return yiSouListEntry(m_library, b); });
        // success stays 1 while books remain past this page. With 30 books and count 20, page 1
        // gives 20 < 30, so 1; page 2 gives 40 < 30, which is false, so 0.
        return jsonAnswer(Json{{"success", page * count < books.size() ? 1 : 0},
                               {"total", books.size()},
                               {"all_book_items", items}});
    }

    if (t.path == "/api/bookapp/chapter_list.m") {
        if (!book || t.valueOr("nid", "") != book->secondId) {
            return notFound("book");
        }
        int count = m_library.chapterCount(*book);
        // The default size of 20000 normally puts the whole catalogue on page 1. With size 100,
        // page 2 covers chapters 101 to 200.
        int size = std::max(1, chapterNumber(t.valueOr("size", "20000")).value_or(20000));
        int page = std::max(1, chapterNumber(t.valueOr("page_id", "1")).value_or(1));
        Json items = Json::array();
        for (int n = (page - 1) * size + 1; n <= count && n <= page * size; ++n) {
            items.push_back(
                Json{{"chapter_name", m_library.chapterTitle(*book, n)},
                     {"nid", book->secondId + "_" + std::to_string(n)},
                     {"curl", m_library.webChapterAddress(*book, n, SampleLibrary::webSites()[2])},
                     {"site", SampleLibrary::webSites()[2]},
                     {"sort", n}});
        }
        return jsonAnswer(Json{{"success", 1}, {"total", count}, {"items", items}});
    }

    if (t.path == "/api/bookapp/chapter.m") {
        // Only gid and sort are checked; no nid is required here.
        auto n = chapterNumber(t.valueOr("sort", ""));
        if (!book || !n || *n < 1 || *n > m_library.chapterCount(*book)) {
            return notFound("chapter");
        }
        return jsonAnswer(Json{{"success", 1},
                               {"chapter_name", m_library.chapterTitle(*book, *n)},
                               {"content", chapterHtmlLines(m_library.chapterParagraphs(*book, *n))}});
    }
    return notFound("page");
}

// Source 5, book host: info, mixed catalogue, recommendations, rank index, categories.
Answer ServiceAnswers::zhuiShu(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    // Matched after percent-decoding, so an escaped spelling of a path matches too.
    std::string path = percentDecode(t.path);

    if (path == "/ranking/gender") {
        // Ids are numbered 1 to 4 in the order given. A gender whose first letter is not 'm' gives
        // female ids. shortTitle is the first six bytes, which for these titles are their first
        // two characters.
        auto ranks = [&](const char* gender, std::initializer_list<const char*> titles) {
            Json list = Json::array();
            int i = 0;
            for (const char* title : titles) {
                const std::string id = rankingId(gender[0] != 'm', ++i);
                list.push_back(Json{{"_id", id},
                                    {"title", title},
                                    {"cover", "/ranking-cover/" + id},
                                    {"collapse", false},
                                    {"shortTitle", std::string(title).substr(0, 6)}});
            }
            return list;
        };
        return jsonAnswer(
            Json{{"male", ranks("male", {"追书最热榜 Top100", "好评榜", "热搜榜", "完结榜"})},
                 {"female", ranks("female", {"追书最热榜 Top100", "好评榜", "热搜榜", "完结榜"})},
                 {"ok", true}});
    }

    if (path == "/cats/lv2/statistics") {
        Json male = Json::array();
        Json female = Json::array();
        // Counts every source-5 book of the category, whatever its own reader group. The
        // category's female flag decides which side lists it.
        for (const auto& cat : SampleLibrary::categories()) {
            int books = 0;
            for (const SampleBook* b : m_library.booksOfSource(5)) {
                books += b->category == cat.name ? 1 : 0;
            }
            (cat.female ? female : male).push_back(Json{{"name", cat.name}, {"bookCount", books}});
        }
        return jsonAnswer(Json{{"male", male}, {"female", female}, {"press", Json::array()}, {"ok", true}});
    }

    if (path == "/book/fuzzy-search") {
        std::string query = decodedText(t.valueOr("query", ""));
        int start = chapterNumber(t.valueOr("start", "0")).value_or(0);
        int limit = chapterNumber(t.valueOr("limit", "20")).value_or(20);
        std::vector<SampleBook> hits = searchHits(m_library, 5, query);
        size_t total = hits.size();
        Json books = Json::array();
        for (const SampleBook& b : searchPage(std::move(hits), start, limit)) {
            // Some covers come as the image address itself, without the "/agent/" prefix.
            bool agent = SampleLibrary::isFixed(b) || hashOf(b.id) % 3 != 0;
            books.push_back(Json{{"_id", b.id},
                                 {"title", b.title},
                                 {"author", b.author},
                                 {"shortIntro", b.intro},
                                 {"cover", (agent ? "/agent/" : "") + m_library.coverAddress(b)},
                                 {"cat", b.category},
                                 {"latelyFollower", static_cast<int>(hashOf(b.id) % 90000) + 100}});
        }
        return jsonAnswer(Json{{"books", books}, {"total", total}, {"ok", true}});
    }

    if (path == "/book/by-categories") {
        // Anything but exactly "female", absence included, means male.
        bool female = t.valueOr("gender", "male") == "female";
        std::string major = decodedText(t.valueOr("major", ""));
        int start = chapterNumber(t.valueOr("start", "0")).value_or(0);
        int limit = chapterNumber(t.valueOr("limit", "50")).value_or(50);
        std::vector<const SampleBook*> matching;
        for (const SampleBook* b : m_library.booksOfSource(5)) {
            // Both category and reader group must match. There is no filler from other categories
            // and no oddities, unlike browseBooks and browsePage.
            if (b->category == major && b->female == female) {
                matching.push_back(b);
            }
        }
        Json books = Json::array();
        for (int i = start; i < static_cast<int>(matching.size()) && i < start + limit; ++i) {
            const SampleBook& b = *matching[static_cast<size_t>(i)];
            books.push_back(Json{{"_id", b.id},
                                 {"title", b.title},
                                 {"author", b.author},
                                 {"shortIntro", b.intro},
                                 {"cover", "/agent/" + m_library.coverAddress(b)},
                                 {"majorCate", b.category},
                                 {"latelyFollower", static_cast<int>(hashOf(b.id) % 90000) + 100}});
        }
        return jsonAnswer(Json{{"total", matching.size()}, {"books", books}, {"ok", true}});
    }

    auto parts = segments(path);
    // A ranking of the index: the books of its readers' side, covers mostly behind "/agent/".
    if (parts.size() == 2 && parts[0] == "ranking") {
        std::optional<bool> female;
        // Tries rankings 1 to 4 on both sides and stops once one matches. Male and female ids
        // differ, so at most one side matches.
        for (int n = 1; n <= 4 && !female; ++n) {
            for (bool side : {false, true}) {
                if (parts[1] == rankingId(side, n)) {
                    female = side;
                }
            }
        }
        if (!female) {
            return notFound("ranking");
        }
        std::vector<const SampleBook*> side;
        for (const SampleBook* b : m_library.booksOfSource(5)) {
            if (b->female == *female) {
                side.push_back(b);
            }
        }
        // The whole side goes on one page, so the oddities fall at indexes 5, 9, 13 and so on. A
        // repeated entry is built with the previous index, so its cover follows that index's rule.
        Json books = browsePage(side, 0, side.size(), "title", [&](const SampleBook& b, size_t i) {
            Json e = zhuiShuBook(m_library, b);
            // Every fourth entry (indexes 3, 7, 11…) gets the bare cover address without
            // "/agent/".
            if (i % 4 == 3) {
                e["cover"] = m_library.coverAddress(b);
            }
            e.erase("longIntro");
            e["shortIntro"] = b.intro;
            return e;
        });
        return jsonAnswer(
            Json{{"ranking", Json{{"_id", std::string(parts[1])}, {"books", books}}}, {"ok", true}});
    }
    if (parts.size() == 2 && parts[0] == "mix-toc" && isIdText(parts[1])) {
        const SampleBook* book = m_library.find(5, parts[1]);
        if (!book) {
            return notFound("book");
        }
        int count = m_library.chapterCount(*book);
        Json chapters = Json::array();
        for (int n = 1; n <= count; ++n) {
            chapters.push_back(Json{{"title", m_library.chapterTitle(*book, n)},
                                    {"link", m_library.webChapterAddress(*book, n, "vip.zhuishu.test")},
                                    {"unreadble", false}});
        }
        // "mt" followed by the book id without its first two characters.
        Json toc{{"_id", "mt" + book->id.substr(2)},
                 {"book", book->id},
                 {"chaptersUpdated", isoTime(m_library.chapterTime(*book, count))},
                 {"chapters", chapters},
                 {"updated", isoTime(m_library.chapterTime(*book, count))}};
        Json answer{{"ok", true}};
        // The id is moved out of the toc before "mixToc" is added. The ordered object then lists
        // ok, book and mixToc in that order.
        if (bookBesideMixToc(*book)) {
            toc.erase("book");
            answer["book"] = book->id;
        }
        answer["mixToc"] = toc;
        return jsonAnswer(answer);
    }
    // Only "book/<id>/recommend" counts as a recommendation; any other third segment falls through
    // to 404.
    bool recommend = parts.size() == 3 && parts[2] == "recommend";
    if ((parts.size() == 2 || recommend) && parts[0] == "book" && isIdText(parts[1])) {
        const SampleBook* book = m_library.find(5, parts[1]);
        if (!book) {
            return notFound("book");
        }
        if (!recommend) {
            Json detail = zhuiShuBook(m_library, *book);
            // The detail swaps in detailSummary, so the Single book has an empty intro and the
            // Large book a long one.
            detail["longIntro"] = detailSummary(*book);
            if (!detailHasCover(*book)) {
                detail.erase("cover");
            }
            return jsonAnswer(detail);
        }
        Json books = Json::array();
        for (const SampleBook* other : othersOf(m_library, *book, 8)) {
            books.push_back(zhuiShuBook(m_library, *other));
        }
        return jsonAnswer(Json{{"books", books}, {"ok", true}});
    }
    return notFound("page");
}

// Source 5, chapter host: "/chapter/<the chapter's link escaped as one segment>?k=…&t=…".
Answer ServiceAnswers::zhuiShuChapter(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    constexpr std::string_view prefix = "/chapter/";
    if (!t.path.starts_with(prefix)) {
        return notFound("page");
    }
    std::string segment = t.path.substr(prefix.size());
    // A link that was not escaped whole arrives as several segments: the service does not know it.
    if (segment.find('/') != std::string::npos) {
        return notFound("chapter");
    }
    // Decoded once; the result must end with "<id>/<n>.html", as parseChapterAddress reads it.
    auto where = parseChapterAddress(percentDecode(segment));
    const SampleBook* book = where ? m_library.find(5, where->first) : nullptr;
    if (!book || where->second < 1 || where->second > m_library.chapterCount(*book)) {
        return notFound("chapter");
    }
    int n = where->second;
    return jsonAnswer(Json{
        {"ok", true},
        {"chapter", Json{{"title", m_library.chapterTitle(*book, n)},
                         {"body", chapterLines(m_library.chapterParagraphs(*book, n), true, "　　", "\n")},
                         {"isVip", false}}}});
}

// Source 6: book and catalogue from one endpoint ("l" chapters from "s", -1 for all), lists by
// category, chapter text.
Answer ServiceAnswers::leiDian(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    const SampleBook* book = m_library.find(6, t.valueOr("bid", ""));

    if (t.path == "/api/search/appNovelChapter") {
        if (!book) {
            // An unknown book gets an errno body with HTTP 404, not notFound's "ok"/"msg" shape.
            return jsonAnswer(Json{{"errno", 404}, {"msg", "book not found"}}, 404);
        }
        int count = m_library.chapterCount(*book);
        // "s" is the number of chapters to skip. s=0 with l=50 gives chapters 1 to 50; s=50 with
        // l=-1 gives 51 to the last. A non-numeric l also means all.
        int from = chapterNumber(t.valueOr("s", "0")).value_or(0);
        std::string l = t.valueOr("l", "-1");
        int limit = l == "-1" ? count : chapterNumber(l).value_or(count);
        Json chapters = Json::array();
        for (int n = from + 1; n <= count && n <= from + limit; ++n) {
            chapters.push_back(
                Json{{"cidx", n},
                     {"id", book->id + "_" + std::to_string(n)},
                     {"title", m_library.chapterTitle(*book, n)},
                     {"url", m_library.webChapterAddress(*book, n, SampleLibrary::webSites()[3])}});
        }
        Json detail{
            {"bid", std::stoll(book->id)},
            {"name", book->title},
            {"author", book->author},
            {"cover", m_library.coverAddress(*book)},
            // The one-chapter book has no category the service knows.
            {"clazz", isFixedBook(*book, FixedBook::Single) ? std::string("未知") : book->category},
            {"status", book->finished ? 1 : 0},
            {"ext",
             Json{{"latestCh", Json{{"title", count > 0 ? m_library.chapterTitle(*book, count) : ""}}}}},
            {"desc", detailSummary(*book)},
            {"timestamp", m_library.chapterTime(*book, count)},
        };
        if (!detailHasCover(*book)) {
            detail.erase("cover");
        }
        return jsonAnswer(
            Json{{"errno", 0}, {"msg", ""}, {"data", Json{{"book", detail}, {"chapters", chapters}}}});
    }

    // Only from=main is a search; any other value, or none, falls through to the category lists
    // below.
    if (t.path == "/api/search/appNovelList" && t.valueOr("from", "") == "main") {
        std::string q = decodedText(t.valueOr("q", ""));
        int from = chapterNumber(t.valueOr("s", "0")).value_or(0);
        int n = chapterNumber(t.valueOr("n", "10")).value_or(10);
        Json data = Json::array();
        // i counts positions in the whole result, starting at s. Status is a string at odd
        // positions and a number at even ones, whatever the page size.
        int i = from;
        for (const SampleBook& b : searchPage(searchHits(m_library, 6, q), from, n)) {
            Json entry = leiDianListEntry(m_library, b);
            entry["name"] = markedName(b.title, q);
            // The service sends the status as a number or as its text, by entry.
            if (i++ % 2 != 0) {
                entry["status"] = b.finished ? "1" : "0";
            }
            data.push_back(entry);
        }
        return jsonAnswer(Json{{"errno", 0}, {"msg", ""}, {"data", data}});
    }

    // The category lists: the category's books, then the others; "errno" 1 marks the last page.
    if (t.path == "/api/search/appNovelList") {
        std::string q = decodedText(t.valueOr("q", ""));
        size_t from = static_cast<size_t>(chapterNumber(t.valueOr("s", "0")).value_or(0));
        size_t n = static_cast<size_t>(chapterNumber(t.valueOr("n", "20")).value_or(20));
        std::vector<const SampleBook*> books = browseBooks(m_library, 6, q);
        Json data = browsePage(books, from, n, "name", [&](const SampleBook& b, size_t i) {
            Json e = leiDianListEntry(m_library, b);
            if (i % 2 != 0) {
                e["status"] = b.finished ? "1" : "0";
            }
            return e;
        });
        // errno becomes 1 once this page reaches the end. With 30 books, s=20 and n=20 gives 40 ≥
        // 30, so 1.
        return jsonAnswer(Json{{"errno", from + n >= books.size() ? 1 : 0}, {"msg", ""}, {"data", data}});
    }

    // The charts: "rsb" every book, "rsqb" the finished ones; past the end an empty "data".
    if (t.path == "/api/search/appNovelBangdan") {
        std::string type = t.valueOr("type", "");
        if (type != "rsb" && type != "rsqb") {
            return jsonAnswer(Json{{"errno", 1}, {"msg", "no such chart"}});
        }
        size_t from = static_cast<size_t>(chapterNumber(t.valueOr("s", "0")).value_or(0));
        size_t n = static_cast<size_t>(chapterNumber(t.valueOr("n", "20")).value_or(20));
        // With no category every book counts as first. rsqb keeps only finished books.
        std::vector<const SampleBook*> books = browseBooks(m_library, 6, "", type == "rsqb");
        Json data = browsePage(books, from, n, "name", [&](const SampleBook& b, size_t i) {
            Json e = leiDianListEntry(m_library, b);
            if (i % 2 != 0) {
                e["status"] = b.finished ? "1" : "0";
            }
            // Positions 6, 13, 20… get an empty cover string.
            if (i % 7 == 6) {
                e["cover"] = "";
            }
            return e;
        });
        return jsonAnswer(Json{{"errno", 0}, {"msg", ""}, {"data", data}});
    }

    if (t.path == "/api/search/appNovelContent") {
        auto n = chapterNumber(t.valueOr("cidx", ""));
        if (!book || !n || *n < 1 || *n > m_library.chapterCount(*book)) {
            // A bad chapter gets errno 1 with HTTP 200 and an empty chapter array.
            return jsonAnswer(
                Json{{"errno", 1}, {"msg", "chapter not found"}, {"data", Json{{"chapter", Json::array()}}}});
        }
        Json chapter{{"cidx", *n},
                     {"title", m_library.chapterTitle(*book, *n)},
                     {"content", chapterLines(m_library.chapterParagraphs(*book, *n), false, "　　", "\n")}};
        return jsonAnswer(
            Json{{"errno", 0}, {"msg", ""}, {"data", Json{{"chapter", Json::array({chapter})}}}});
    }
    return notFound("page");
}

Answer ServiceAnswers::cover(const RecordedRequest& request) const {
    std::string path = splitTarget(request.target).path;
    auto parts = segments(path);
    // Expects "/<source digit>/<id>.png". For example, "/5/abc.png" asks for source 5, id "abc".
    if (parts.size() != 2 || parts[0].size() != 1 || !parts[1].ends_with(".png")) {
        return notFound("cover");
    }
    std::string_view id = parts[1].substr(0, parts[1].size() - 4);
    const SampleBook* book = isIdText(id) ? m_library.find(parts[0][0] - '0', id) : nullptr;
    if (!book) {
        return notFound("cover");
    }
    Answer a;
    a.contentType = "image/png";
    // Drawn from the book's seed, so a book keeps its cover across runs. Marked not compressible.
    a.body = coverPng(book->seed);
    a.compressible = false;
    return a;
}

// "/lookup?id=…", optionally under a country folder ("/cn/lookup").
Answer ServiceAnswers::storeLookup(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    // Any folder before "/lookup" is accepted, such as "/cn/lookup".
    if (!t.path.ends_with("/lookup")) {
        return notFound("page");
    }
    auto id = t.valueOr("id", "");
    if (id.empty()) {
        // A missing or empty id gives zero results, not 404.
        return jsonAnswer(Json{{"resultCount", 0}, {"results", Json::array()}});
    }
    // Echoes the requested id as trackId, together with the store version set at that moment.
    return jsonAnswer(Json{{"resultCount", 1},
                           {"results", Json::array({Json{{"trackId", id},
                                                         {"version", storeVersion()},
                                                         {"trackName", "墨页"},
                                                         {"bundleId", "org.moye.reader"}}})}});
}

Answer ServiceAnswers::forum(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    if (t.path != "/f") {
        return notFound("page");
    }
    // The board name is decoded, then escaped, so markup in kw shows as text in both title and
    // heading.
    std::string board = htmlEscape(decodedText(t.valueOr("kw", "")));
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + board +
             "吧</title></head><body><h1>" + board +
             "吧</h1><ul><li>欢迎来到本吧</li><li>新人报到帖</li></ul></body></html>";
    return a;
}

Answer ServiceAnswers::keywords(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    // Adding a keyword always succeeds and stores nothing; getkeyword always returns the same
    // three words.
    if (t.path == "/bookinfo/addkeyword.asp") {
        return jsonAnswer(Json{{"ok", true}});
    }
    if (t.path == "/bookinfo/getkeyword.asp") {
        return jsonAnswer(Json::array({"玄幻", "都市", "仙侠"}));
    }
    return notFound("page");
}

// "/online_config?appkey=…": the parameters, one JSON object, for any application key.
Answer ServiceAnswers::analytics(const RecordedRequest& request) const {
    Target t = splitTarget(request.target);
    if (t.path != "/online_config") {
        return notFound("page");
    }
    // The key's value is never checked, but an absent or empty key gives 404.
    if (t.valueOr("appkey", "").empty()) {
        return notFound("application");
    }
    Answer a;
    // The body is the last stored parameters. Status and content type keep the Answer defaults.
    a.body = onlineParameters();
    return a;
}

}  // namespace services
