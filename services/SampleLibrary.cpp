/*
 * Builds a reproducible library of sample books from one seed. For each source it adds the fixed
 * books with known ids, then generated books whose ids come from a Prng seeded per source; each
 * book's fields come from a Prng seeded by hashOf of its id. Chapter titles and text are derived
 * on demand from the book's seed and the chapter number, with watermark lines planted among the
 * paragraphs. Chapter growth and minimum chapter sizes are the only mutable state: maps keyed by
 * changeKey and guarded by m_growthLock. Addresses are assembled per source from hostName.
 */
#include "SampleLibrary.h"

#include "ServiceRole.h"
#include "sources/text/AdvertisingLines.h"

#include <algorithm>
#include <cstdio>

namespace services {

namespace {

// 2016-05-01 12:00:00 UTC: every generated time lies before it.
constexpr std::int64_t kLibraryEpoch = 1462104000;

// Word tables drawn by index. makeBook picks a head and then a tail, so reordering or resizing a
// table changes every generated title for a given seed.
const std::vector<std::string> kTitleHeads = {
    "斗破", "武动", "星辰", "万古", "仙逆", "凡人", "修罗", "龙血", "九天", "剑来", "雪中", "大道",
    "逆天", "神墓", "苍穹", "乾坤", "寒门", "青云", "长生", "太古", "都市", "重生", "山河", "风起",
};
const std::vector<std::string> kTitleTails = {
    "苍穹", "乾坤", "神帝", "至尊", "修仙传", "剑仙",   "武神", "战记", "传说", "纪元",
    "之王", "天下", "风云", "行",   "录",     "悍刀行", "狂医", "仙途", "问道", "长歌",
};
const std::vector<std::string> kAuthorHeads = {
    "天蚕", "土豆", "辰东", "忘语", "耳根", "猫腻", "唐家", "烽火", "我吃",
    "梦入", "月关", "骁骑", "风凌", "净无", "血红", "跳舞", "柳下", "蝴蝶",
};
const std::vector<std::string> kAuthorTails = {
    "三少", "戏子", "西红柿", "神机", "天下", "痕", "居士", "散人", "书生", "老猫", "小七", "蓝",
};
// chapterParagraphs builds most sentences as subject, adverb, verb and tail, and about one in five
// as a saying.
const std::vector<std::string> kSubjects = {
    "少年", "老者", "林动", "萧炎", "那名女子", "众人", "黑衣人", "掌柜", "师父", "他", "她", "少女",
};
const std::vector<std::string> kAdverbs = {
    "缓缓", "忽然", "默默", "轻轻", "猛地", "不由得", "仿佛", "早已", "终于", "再次",
};
const std::vector<std::string> kVerbs = {
    "抬起头来",         "望向远处的山峰", "握紧了手中的长剑", "叹了一口气",       "点了点头",
    "推开了那扇木门",   "露出一丝笑意",   "看着天边的晚霞",   "想起了当年的誓言", "踏上了归途",
    "收起了桌上的书信", "走进了漫天风雪", "听见了远处的钟声", "拂去了肩头的落叶",
};
const std::vector<std::string> kTails = {
    "。", "，心中一片平静。", "，久久没有说话。", "，眼中闪过一道精光。", "。", "，仿佛什么都没有发生。",
};
const std::vector<std::string> kSayings = {
    "“你来了。”", "“此事不可再提。”", "“明日一早，便启程吧。”", "“多谢前辈指点。”", "“走吧。”",
};
// chapterTitle combines two different entries from this table.
const std::vector<std::string> kChapterWords = {
    "初入", "风雨", "夜归", "试剑", "相逢", "离别", "惊变", "山门", "归来", "破局",
    "暗流", "雪夜", "故人", "长街", "旧梦", "出关", "血战", "落幕", "新生", "远行",
};
const std::vector<std::string> kIntroLines = {
    "少年自小城而起，一路走向天下之巅。",
    "这是一个关于坚持与成长的故事。",
    "江湖路远，知己难寻。",
    "天地不仁，以万物为刍狗。",
    "一念成仙，一念成魔。",
    "繁华都市之中，隐藏着不为人知的秘密。",
};

// The watermark lines worth planting: whole lines (not the short fragments the list also removes)
// that no earlier row of the list cuts into, so the cleaner removes each one whole.
const std::vector<std::string_view>& plantableAdvertising() {
    // Built once, on first use, as a function-local static. Rows under 18 bytes are skipped, and
    // row j is also skipped when any earlier row i occurs inside it. The check is quadratic, but
    // it runs only once.
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> out;
        auto rows = AdvertisingLines::rows();
        for (size_t j = 0; j < rows.size(); ++j) {
            if (rows[j].size() < 18) {
                continue;
            }
            bool cut = false;
            for (size_t i = 0; i < j && !cut; ++i) {
                cut = rows[j].find(rows[i]) != std::string_view::npos;
            }
            if (!cut) {
                out.push_back(rows[j]);
            }
        }
        return out;
    }();
    return lines;
}

// Draws a uniform index below v.size(), so v must not be empty.
template <typename T>
const T& pick(Prng& r, const std::vector<T>& v) {
    return v[static_cast<size_t>(r.below(v.size()))];
}

// Zero-pads to at least `width` digits, so padded(20, 9) gives "000000020"; a wider value is
// printed whole.
std::string padded(long long value, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// Each fixed book has its own suffix, so fixedId never gives two of them the same id. The final
// return 0 is reached only for a value outside the enum.
int fixedSuffix(FixedBook which) {
    switch (which) {
        case FixedBook::Standard:
            return 20;
        case FixedBook::Small:
            return 3;
        case FixedBook::Single:
            return 1;
        case FixedBook::Large:
            return 3000;
        case FixedBook::Special:
            return 7;
        case FixedBook::Growing:
            return 10;
    }
    return 0;
}

}  // namespace

// Advances the state by a fixed odd increment, then scrambles it with xor-shifts and multiplies.
// The state is a plain counter, yet successive outputs look unrelated, and equal seeds always
// produce the same sequence.
std::uint64_t Prng::next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Hashes the text bytes with the seed xored into the starting value, then applies one Prng step to
// spread the bits. Different seeds give unrelated hashes of the same id, for example hashOf(id, 3)
// for second ids and hashOf(id, 7) for fixed books.
std::uint64_t hashOf(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = 1469598103934665603ull ^ seed;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return Prng(h).next();
}

const std::vector<SampleLibrary::Category>& SampleLibrary::categories() {
    static const std::vector<Category> list = {
        {"玄幻", false}, {"仙侠", false}, {"都市", false}, {"武侠", false}, {"历史", false}, {"网游", false},
        {"科幻", false}, {"悬疑", false}, {"言情", true},  {"穿越", true},  {"宫斗", true},  {"青春", true},
    };
    return list;
}

const std::vector<std::string>& SampleLibrary::webSites() {
    static const std::vector<std::string> sites = {"www.shuwu.test", "www.kanshuge.test",
                                                   "m.xiaoshuozhan.test", "www.yuedu8.test"};
    return sites;
}

// Source 5 uses "5f" plus 22 digits; every other source uses its number plus 9 digits. For source
// 1 Standard, that is "1" + padded(20, 9) = "1000000020". Generated ids can never match: non-5
// sources draw a 9-digit number of at least 100000000, and source 5 redraws any id that starts
// with "5f".
std::string SampleLibrary::fixedId(int source, FixedBook which) {
    int suffix = fixedSuffix(which);
    if (source == 5) {
        return "5f" + padded(suffix, 22);
    }
    return std::to_string(source) + padded(suffix, 9);
}

bool SampleLibrary::isFixed(const SampleBook& book) {
    for (FixedBook which : kFixedBooks) {
        if (book.id == fixedId(book.source, which)) {
            return true;
        }
    }
    return false;
}

// Source 3 gets 16 hex digits of hashOf(id, 3), and source 4 gets "9" in front of the id. Other
// sources get an empty string; catalogueAddress uses this value only for sources 3 and 4.
std::string SampleLibrary::secondIdFor(int source, std::string_view id) {
    if (source == 3) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hashOf(id, 3)));
        return buf;
    }
    if (source == 4) {
        return "9" + std::string(id);
    }
    return {};
}

// Each source gets its own id stream, seeded from "ids" and seed + source. The do-while redraws an
// id already taken within that source, using find's linear scan, which makes construction
// quadratic in the number of books per source.
SampleLibrary::SampleLibrary(std::uint64_t seed) : m_seed(seed) {
    for (int source : kSources) {
        for (FixedBook which : kFixedBooks) {
            m_books.push_back(makeFixed(source, which));
        }
        Prng ids(hashOf("ids", seed + static_cast<std::uint64_t>(source)));
        for (int i = 0; i < kGeneratedPerSource; ++i) {
            std::string id;
            do {
                if (source == 5) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%016llx%08llx",
                                  static_cast<unsigned long long>(ids.next()),
                                  static_cast<unsigned long long>(ids.next() & 0xffffffffull));
                    id = buf;
                } else {
                    // below(800000000) + 100000000 gives 100000000 to 899999999, always nine
                    // digits with a nonzero first digit.
                    id = std::to_string(source) + std::to_string(100000000 + ids.below(800000000));
                }
            } while (find(source, id) != nullptr || id.starts_with("5f"));
            m_books.push_back(makeBook(source, id, hashOf(id, seed)));
        }
    }
}

// All fields come from one Prng in a fixed order, so inserting or reordering draws changes every
// generated book for the same seed. The chapter-count draw below(20) sends 1 in 20 books to
// between(1, 3000), 4 to between(1, 40), 5 to between(300, 1800) and the other 10 to between(20,
// 420).
SampleBook SampleLibrary::makeBook(int source, std::string id, std::uint64_t seed) const {
    Prng r(seed);
    SampleBook b;
    b.source = source;
    b.secondId = secondIdFor(source, id);
    b.id = std::move(id);
    b.seed = seed;
    b.title = pick(r, kTitleHeads) + pick(r, kTitleTails);
    b.author = pick(r, kAuthorHeads) + pick(r, kAuthorTails);
    const auto& cat = pick(r, categories());
    b.category = cat.name;
    b.female = cat.female;
    // below(3) == 0 marks about one book in three as finished.
    b.finished = r.below(3) == 0;
    switch (r.below(20)) {
        case 0:
            b.baseChapters = r.between(1, 3000);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            b.baseChapters = r.between(1, 40);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            b.baseChapters = r.between(300, 1800);
            break;
        default:
            b.baseChapters = r.between(20, 420);
            break;
    }
    b.intro = pick(r, kIntroLines) + pick(r, kIntroLines);
    // Subtracts up to 399 whole days plus up to 86399 seconds from kLibraryEpoch.
    b.updated = kLibraryEpoch - static_cast<std::int64_t>(r.below(400)) * 86400 -
                static_cast<std::int64_t>(r.below(86400));
    return b;
}

// The seed is hashOf(id, 7) and ignores the library seed, so a fixed book's chapter titles and
// text are the same in every library. Fields not set here keep SampleBook's defaults.
SampleBook SampleLibrary::makeFixed(int source, FixedBook which) const {
    SampleBook b;
    b.source = source;
    b.id = fixedId(source, which);
    b.secondId = secondIdFor(source, b.id);
    b.seed = hashOf(b.id, 7);
    b.updated = kLibraryEpoch - 86400;
    b.category = "玄幻";
    switch (which) {
        case FixedBook::Standard:
            b.title = "墨页试读";
            b.author = "试读者";
            b.baseChapters = 20;
            b.intro = "一本用来试读的书，每一章都有几段正文。";
            break;
        case FixedBook::Small:
            b.title = "三章小书";
            b.author = "小墨";
            b.baseChapters = 3;
            b.finished = true;
            b.intro = "只有三章的短篇。";
            b.category = "都市";
            break;
        case FixedBook::Single:
            b.title = "一章完";
            b.author = "独章";
            b.baseChapters = 1;
            b.finished = true;
            b.intro = "一章写完的故事。";
            b.category = "言情";
            b.female = true;
            break;
        case FixedBook::Large:
            b.title = "三千章长篇";
            b.author = "长河";
            b.baseChapters = 3000;
            b.finished = true;
            b.intro = "三千章的长篇巨著。";
            b.category = "仙侠";
            break;
        case FixedBook::Special:
            b.title = "刀&剑#\"双'绝'\"";
            b.author = "符号君";
            b.baseChapters = 5;
            b.intro = "书名里有&、#和引号的书。";
            b.category = "武侠";
            break;
        case FixedBook::Growing:
            b.title = "连载不停";
            b.author = "更新君";
            b.baseChapters = 10;
            b.intro = "每次更新都会多出新的章节。";
            break;
    }
    return b;
}

// Pointers into m_books, in construction order, so each source's fixed books come first.
std::vector<const SampleBook*> SampleLibrary::booksOfSource(int source) const {
    std::vector<const SampleBook*> out;
    for (const auto& b : m_books) {
        if (b.source == source) {
            out.push_back(&b);
        }
    }
    return out;
}

const SampleBook* SampleLibrary::find(int source, std::string_view id) const {
    for (const auto& b : m_books) {
        if (b.source == source && b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

// When the fixed id is not found, for example for a source outside kSources, the first book in the
// library is returned instead.
const SampleBook& SampleLibrary::fixed(int source, FixedBook which) const {
    const SampleBook* b = find(source, fixedId(source, which));
    return b ? *b : m_books.front();
}

// Prefixing the source keeps an equal id under two sources as two separate growth and size
// entries.
std::string SampleLibrary::changeKey(const SampleBook& book) {
    return std::to_string(book.source) + "/" + book.id;
}

int SampleLibrary::chapterCount(const SampleBook& book) const {
    std::lock_guard lock(m_growthLock);
    auto it = m_growth.find(changeKey(book));
    return book.baseChapters + (it == m_growth.end() ? 0 : it->second);
}

// Clamps the extra count at -baseChapters, so the chapter count never goes below zero. With base
// 10, grow(book, -25) stores -10, and chapterCount returns 0.
void SampleLibrary::grow(const SampleBook& book, int chapters) {
    std::lock_guard lock(m_growthLock);
    int& extra = m_growth[changeKey(book)];
    extra = std::max(extra + chapters, -book.baseChapters);
}

// A negative size is stored as 0, which chapterParagraphs treats as no minimum.
void SampleLibrary::setChapterBytes(const SampleBook& book, int bytes) {
    std::lock_guard lock(m_growthLock);
    m_chapterBytes[changeKey(book)] = std::max(bytes, 0);
}

void SampleLibrary::resetGrowth() {
    std::lock_guard lock(m_growthLock);
    m_growth.clear();
    m_chapterBytes.clear();
}

// Seeded by the chapter number and the book seed, so a title is the same on every call. The second
// index, (first + 1 + below(size - 1)) % size, always differs from the first: with size 20 and
// first 19, a draw of 0 gives (19 + 1 + 0) % 20 = 0.
std::string SampleLibrary::chapterTitle(const SampleBook& book, int chapter) const {
    std::string head = "第" + std::to_string(chapter) + "章 ";
    if (book.id == fixedId(book.source, FixedBook::Special)) {
        // Titles that a file index and an address must survive.
        static const char* special[] = {"刀&剑", "\"双'绝'\"", "甲|||乙\r丙", "上/下", "#终#"};
        if (chapter >= 1 && chapter <= 5) {
            return head + special[chapter - 1];
        }
    }
    Prng r(hashOf(std::to_string(chapter), book.seed));
    size_t first = static_cast<size_t>(r.below(kChapterWords.size()));
    size_t second =
        (first + 1 + static_cast<size_t>(r.below(kChapterWords.size() - 1))) % kChapterWords.size();
    return head + kChapterWords[first] + kChapterWords[second];
}

// The "text" prefix gives the body a Prng stream separate from the title's. The minimum is read
// under the lock, and the lock is released before generation starts.
std::vector<Paragraph> SampleLibrary::chapterParagraphs(const SampleBook& book, int chapter) const {
    Prng r(hashOf("text" + std::to_string(chapter), book.seed));
    std::size_t minimum = 0;
    {
        std::lock_guard lock(m_growthLock);
        auto it = m_chapterBytes.find(changeKey(book));
        minimum = it == m_chapterBytes.end() ? 0 : static_cast<std::size_t>(it->second);
    }
    std::vector<Paragraph> out;
    std::size_t bytes = 0;
    int count = r.between(6, 14);
    // Keeps adding paragraphs past the drawn count until the sentence bytes, which exclude
    // watermarks, reach the minimum. Earlier paragraphs keep their text, but where the watermarks
    // land can change.
    for (int p = 0; p < count || bytes < minimum; ++p) {
        std::string text;
        int sentences = r.between(2, 4);
        for (int s = 0; s < sentences; ++s) {
            if (r.below(5) == 0) {
                text += pick(r, kSayings);
            } else {
                text += pick(r, kSubjects) + pick(r, kAdverbs) + pick(r, kVerbs) + pick(r, kTails);
            }
        }
        bytes += text.size();
        out.push_back({std::move(text), false});
    }
    // One or two watermark lines, one of them often at the very end as sites put them.
    int ads = r.between(1, 2);
    for (int a = 0; a < ads; ++a) {
        const auto& lines = plantableAdvertising();
        auto line = lines[static_cast<size_t>(r.below(lines.size()))];
        // The first watermark goes after the last paragraph with probability one half; otherwise,
        // and always for the second, the position is drawn from 0 to out.size() inclusive.
        size_t at = a == 0 && r.below(2) == 0 ? out.size() : static_cast<size_t>(r.below(out.size() + 1));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), Paragraph{std::string(line), true});
    }
    return out;
}

// Chapters are spaced half a day apart, and chapter baseChapters falls exactly on `updated`. With
// base 20, chapter 22 is updated + 86400, so chapters added by grow come after it.
std::int64_t SampleLibrary::chapterTime(const SampleBook& book, int chapter) const {
    return book.updated + static_cast<std::int64_t>(chapter - book.baseChapters) * 43200;
}

// Each source has its own host and query layout; a source without a case here gets an empty
// string.
std::string SampleLibrary::catalogueAddress(const SampleBook& book) const {
    std::string http = "http://";
    switch (book.source) {
        case 1:
            return http + std::string(hostName(ServiceRole::WebSearch)) +
                   "/ssid=0/from=0/bd_page_type=1/uid=undefined/t=iphone/"
                   "tc?srd=1&appui=alaxs&ajax=1&pageType=list&gid=" +
                   book.id + "&dir=1&id=wisenovel";
        case 3:
            return http + std::string(hostName(ServiceRole::SouGou)) + "/api/app/menu?id=" + book.id +
                   "&md=" + book.secondId;
        case 4:
            return http + std::string(hostName(ServiceRole::YiSou)) +
                   "/api/bookapp/chapter_list.m?gid=" + book.id + "&nid=" + book.secondId +
                   "&page_id=1&size=20000&cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";
        case 5:
            return http + std::string(hostName(ServiceRole::ZhuiShu)) + "/mix-toc/" + book.id;
        case 6:
            return http + std::string(hostName(ServiceRole::LeiDian)) +
                   "/api/search/appNovelChapter?bid=" + book.id +
                   "&chapter_detail=1&from=leidan&l=-1&s=0&src=leidain";
    }
    return {};
}

// Covers are addressed as /source/id.png on the Covers host, for example /1/1000000020.png.
std::string SampleLibrary::coverAddress(const SampleBook& book) const {
    return "http://" + std::string(hostName(ServiceRole::Covers)) + "/" + std::to_string(book.source) + "/" +
           book.id + ".png";
}

std::string SampleLibrary::webChapterAddress(const SampleBook& book,
                                             int chapter,
                                             std::string_view site) const {
    // Two fixed books keep their chapters under a Chinese folder, so their addresses carry
    // characters that have to be escaped on the way out.
    bool chineseFolder = book.source == 1 && (book.id == fixedId(1, FixedBook::Standard) ||
                                              book.id == fixedId(1, FixedBook::Special));
    return "http://" + std::string(site) + (chineseFolder ? "/小说/" : "/") + book.id + "/" +
           std::to_string(chapter) + ".html";
}

}  // namespace services
