#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/foundation/TextSearch.h"

// One chapter's text as the chapter source hands it out; the text is missing when the chapter is.
struct E_EveryChapter {
    std::optional<std::string> chapterContent;
    std::string chapterTitle;
};

// The chapter source of the earlier reader views: chapter n is the bundle resource "Chapter<n>.txt"
// (counted from 1; the first missing one ends the book), with stepping between chapters, the joined
// text of all chapters and a keyword search over it. One shared instance, main thread only.
class E_ReaderDataSource {
public:
    static E_ReaderDataSource& shareInstance();

    E_ReaderDataSource();

    // Makes chapter n the current one and answers its text.
    std::shared_ptr<E_EveryChapter> openChapter(std::int64_t n);
    // Opens the saved chapter (1 when none is saved).
    std::shared_ptr<E_EveryChapter> openChapter();
    // The saved page (0 when none is saved).
    std::uint64_t openPage() const;
    // The neighbouring chapter, or nothing with a toast at either end of the book.
    std::shared_ptr<E_EveryChapter> nextChapter();
    std::shared_ptr<E_EveryChapter> preChapter();

    // Joins the chapters' texts into totalString and records each chapter's range in it.
    void resetTotalString();
    // Where chapter n starts in the joined text: the lengths of the chapters before it.
    std::int64_t getChapterBeginIndex(std::int64_t n) const;

    // Up to kMaxHits hits of the keyword (ignoring case) in the joined text, in order of position;
    // each search goes on from the end of the previous hit, so a later search finds the same hits.
    struct SearchResult {
        std::vector<std::string> snippets;  // the text from the hit on, trimmed and on one line
        std::vector<std::string> chapters;  // the number of the chapter that holds the hit ("%d")
        std::vector<std::string> ranges;    // the hit as a range string
    };
    std::optional<SearchResult> searchWithKeyWords(const std::string& keyword) const;
    // The length of a snippet from `n` on: 20 to 39 units when that stays inside the joined text,
    // else 0. With `preOrNext` the length reaching back before `n`.
    std::int64_t doRandomLength(std::int64_t n, bool preOrNext) const;

    static constexpr std::size_t kMaxHits = 20;

    std::uint64_t currentChapterIndex = 0;
    std::uint64_t totalChapter = 0;
    std::u16string totalString;
    std::vector<std::string> everyChapterRange;

    // Reads chapter n, nothing when it is missing: the bundle's resource unless a test puts in its own.
    std::function<std::optional<std::string>(std::int64_t)> chapterText;
    // The 32-bit random numbers of the snippet lengths (a test may seed its own).
    std::function<std::uint32_t()> randomSource;

private:
    std::shared_ptr<E_EveryChapter> chapter(std::int64_t n) const;

    // totalString folded for case-insensitive search, renewed with it.
    std::unique_ptr<ns::CaseFoldedText> m_folded;
    std::vector<std::size_t> m_chapterStarts;
};
