#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The books that every library holds whatever its seed, so tests can name them. Their ids follow
// one pattern per source (see SampleLibrary::fixedId); their titles are the same on every source,
// as one novel is carried by several services.
enum class FixedBook {
    Standard,  // "墨页试读" by "试读者", 20 chapters
    Small,     // "三章小书" by "小墨", 3 chapters
    Single,    // "一章完" by "独章", 1 chapter
    Large,     // "三千章长篇" by "长河", 3,000 chapters
    Special,   // `刀&剑#"双'绝'"` by "符号君", 5 chapters: "&", "#" and both quotes in the title
    Growing,   // "连载不停" by "更新君", 10 chapters that grow when asked (SampleLibrary::grow)
};
inline constexpr FixedBook kFixedBooks[] = {FixedBook::Standard, FixedBook::Small,   FixedBook::Single,
                                            FixedBook::Large,    FixedBook::Special, FixedBook::Growing};
inline constexpr int kSources[] = {1, 3, 4, 5, 6};

struct SampleBook {
    int source = 0;
    // Source 1: gid; 3: id; 4: gid; 5: _id; 6: bid.
    std::string id;
    // Source 3: md; 4: nid; empty for the others.
    std::string secondId;
    std::string title;
    std::string author;
    std::string category;
    std::string intro;
    bool finished = false;
    // The reader group of the category (the source-5 category lists are split by it).
    bool female = false;
    int baseChapters = 0;
    // Seconds since 1970 of the latest chapter.
    std::int64_t updated = 0;
    std::uint64_t seed = 0;
};

// One paragraph of chapter text; advertising paragraphs are the sites' watermark lines that the
// reader's cleaner removes.
struct Paragraph {
    std::string text;
    bool advertising = false;
};

// The stand-in's books, generated from a seed: the same seed gives the same books, titles,
// catalogues and chapter text on every run and every machine.
class SampleLibrary {
public:
    explicit SampleLibrary(std::uint64_t seed = kDefaultSeed);

    static constexpr std::uint64_t kDefaultSeed = 20160501;
    static constexpr int kGeneratedPerSource = 30;

    const std::vector<SampleBook>& books() const { return m_books; }
    std::vector<const SampleBook*> booksOfSource(int source) const;
    const SampleBook* find(int source, std::string_view id) const;
    const SampleBook& fixed(int source, FixedBook which) const;
    static std::string fixedId(int source, FixedBook which);
    static bool isFixed(const SampleBook& book);
    // The second id (source 3 md, source 4 nid) belonging to an id.
    static std::string secondIdFor(int source, std::string_view id);

    // Chapters now in the catalogue: the generated count plus what grow() added.
    int chapterCount(const SampleBook& book) const;
    void grow(const SampleBook& book, int chapters);
    // Every chapter of the book carries at least `bytes` of text (more paragraphs of the same kind),
    // as sites with long chapters do; 0 goes back to the generated length.
    void setChapterBytes(const SampleBook& book, int bytes);
    // Undoes grow() and setChapterBytes().
    void resetGrowth();

    // Chapters count from 1.
    std::string chapterTitle(const SampleBook& book, int chapter) const;
    std::vector<Paragraph> chapterParagraphs(const SampleBook& book, int chapter) const;
    // Seconds since 1970 at which a chapter appeared (the latest one at book.updated).
    std::int64_t chapterTime(const SampleBook& book, int chapter) const;

    // The address a shelf row keeps for the book (`bookDownloadWebPath`): for source 1 the detail
    // and catalogue address carrying "&gid=…&dir", for the others their catalogue request.
    std::string catalogueAddress(const SampleBook& book) const;
    std::string coverAddress(const SampleBook& book) const;
    // Source-1 chapter address at its site, and the site's domain, for chapter `chapter`.
    std::string webChapterAddress(const SampleBook& book, int chapter, std::string_view site) const;
    static const std::vector<std::string>& webSites();

    struct Category {
        std::string name;
        bool female;
    };
    static const std::vector<Category>& categories();

private:
    SampleBook makeBook(int source, std::string id, std::uint64_t seed) const;
    SampleBook makeFixed(int source, FixedBook which) const;
    // The key of a book's entries in the maps of what tests changed.
    static std::string changeKey(const SampleBook& book);

    std::uint64_t m_seed;
    std::vector<SampleBook> m_books;
    // Guards both maps of what tests changed: chapters added and chapter lengths.
    mutable std::mutex m_growthLock;
    std::map<std::string, int> m_growth;
    std::map<std::string, int> m_chapterBytes;
};

// Deterministic 64-bit generator (SplitMix64).
class Prng {
public:
    explicit Prng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    // Uniform in [0, n).
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    int between(int lo, int hi) {
        return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1)));
    }

private:
    std::uint64_t m_state;
};

std::uint64_t hashOf(std::string_view text, std::uint64_t seed = 0);

}  // namespace services
