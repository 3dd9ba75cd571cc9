/*
 * Serves the reader's chapters from numbered bundle text files through a single shared instance.
 * It keeps a current chapter index for stepping between chapters. resetTotalString joins every
 * chapter into one UTF-16 text and records where each chapter starts, and it must run before
 * searchWithKeyWords can find anything. Each search hit gets a chapter number by binary search
 * over those starts, plus a snippet whose length comes from the injectable random source.
 */
#include "reader/E_ReaderDataSource.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RangeString.h"
#include "platform/foundation/Strings.h"
#include "reader/E_CommonManager.h"
#include "reader/E_HUDView.h"

namespace {

// No resource path means the chapter does not exist; otherwise the file's read result is passed
// on.
std::optional<std::string> bundleChapter(std::int64_t n) {
    const auto path = ns::Bundle::main().pathForResource("Chapter" + std::to_string(n), "txt");
    if (!path) {
        return std::nullopt;
    }
    return ns::readFile(*path);
}

// Keeps a snippet on one line: trimmed, without carriage returns or line feeds.
std::string oneLine(const std::u16string& text) {
    std::string line = ns::trim(ns::fromUtf16(text));
    std::erase(line, '\r');
    std::erase(line, '\n');
    return line;
}

}  // namespace

// A function-local static, made on the first call.
E_ReaderDataSource& E_ReaderDataSource::shareInstance() {
    static E_ReaderDataSource instance;
    return instance;
}

E_ReaderDataSource::E_ReaderDataSource() : chapterText(bundleChapter), randomSource(ns::random32) {}

// Only the content is filled in; the title stays empty, and a missing chapter gives an empty
// optional.
std::shared_ptr<E_EveryChapter> E_ReaderDataSource::chapter(std::int64_t n) const {
    auto result = std::make_shared<E_EveryChapter>();
    result->chapterContent = chapterText(n);
    return result;
}

std::shared_ptr<E_EveryChapter> E_ReaderDataSource::openChapter(std::int64_t n) {
    // The index is set even when chapter n does not exist.
    currentChapterIndex = static_cast<std::uint64_t>(n);
    return chapter(n);
}

std::shared_ptr<E_EveryChapter> E_ReaderDataSource::openChapter() {
    return openChapter(static_cast<std::int64_t>(E_CommonManager::Manager_getChapterBefore()));
}

std::uint64_t E_ReaderDataSource::openPage() const {
    return E_CommonManager::Manager_getPageBefore();
}

std::shared_ptr<E_EveryChapter> E_ReaderDataSource::nextChapter() {
    // Steps forward only while the index is below totalChapter. The toast passes no view, so it
    // goes to the front-most visible window.
    if (currentChapterIndex < totalChapter) {
        ++currentChapterIndex;
        return chapter(static_cast<std::int64_t>(currentChapterIndex));
    }
    E_HUDView::showMsg("没有更多内容了", nullptr);
    return nullptr;
}

std::shared_ptr<E_EveryChapter> E_ReaderDataSource::preChapter() {
    if (currentChapterIndex > 1) {
        --currentChapterIndex;
        return chapter(static_cast<std::int64_t>(currentChapterIndex));
    }
    E_HUDView::showMsg("已经是第一页了", nullptr);
    return nullptr;
}

void E_ReaderDataSource::resetTotalString() {
    totalString.clear();
    everyChapterRange.clear();
    m_chapterStarts.clear();
    // Reads chapters from 1 up to the first missing one. Chapters of 100 and 150 units give the
    // ranges {0, 100} and {100, 150} and the starts {0, 100}.
    for (std::int64_t n = 1;; ++n) {
        const std::optional<std::string> text = chapterText(n);
        if (!text) {
            break;
        }
        const std::size_t start = totalString.size();
        totalString += ns::toUtf16(*text);
        everyChapterRange.push_back(ns::stringFromRange({start, totalString.size() - start}));
        m_chapterStarts.push_back(start);
    }
    // The case-folded copy is rebuilt so that searches match the new joined text.
    m_folded = std::make_unique<ns::CaseFoldedText>(totalString);
}

// Rereads chapters 1 to n − 1 instead of using totalString, so it works before resetTotalString.
// It answers 0 for n ≤ 1 and stops summing at the first missing chapter.
std::int64_t E_ReaderDataSource::getChapterBeginIndex(std::int64_t n) const {
    std::int64_t start = 0;
    for (std::int64_t k = 1; k < n; ++k) {
        const std::optional<std::string> text = chapterText(k);
        if (!text) {
            break;
        }
        start += static_cast<std::int64_t>(ns::utf16Length(*text));
    }
    return start;
}

std::optional<E_ReaderDataSource::SearchResult> E_ReaderDataSource::searchWithKeyWords(
    const std::string& keyword) const {
    if (keyword.empty()) {
        return std::nullopt;
    }
    SearchResult result;
    // Before resetTotalString has run there is no folded text, and the answer is an empty result
    // rather than nothing.
    if (!m_folded) {
        return result;
    }
    for (const ns::Range hit : m_folded->findAll(ns::toUtf16(keyword), kMaxHits)) {
        // The chapter that holds the hit: the last one starting at or before it.
        const auto holding = std::upper_bound(m_chapterStarts.begin(), m_chapterStarts.end(), hit.location);
        // The iterator's index counts the starts at or before the hit, which is the 1-based
        // chapter number: with starts {0, 100, 250}, a hit at 120 gives "2".
        result.chapters.push_back(std::to_string(static_cast<int>(holding - m_chapterStarts.begin())));
        result.ranges.push_back(ns::stringFromRange(hit));
        std::int64_t length = doRandomLength(static_cast<std::int64_t>(hit.location), false);
        // A zero length means the random snippet would run past the text, so the snippet is only
        // the hit itself: for a hit at 990 in 1000 units, a length of 25 reaches 1015 and is
        // refused.
        if (length == 0) {
            length = static_cast<std::int64_t>(hit.length);
        }
        result.snippets.push_back(
            oneLine(totalString.substr(hit.location, static_cast<std::size_t>(length))));
    }
    return result;
}

// Forward, the length is r % 20 + 20, from 20 to 39, and is kept only when n plus that length is
// less than the text's length. Backward, the result is n minus 5 to 17, or n itself when that
// would be negative: n = 10 with r % 13 = 7 gives −2, so the answer is 10.
std::int64_t E_ReaderDataSource::doRandomLength(std::int64_t n, bool preOrNext) const {
    const std::uint32_t r = randomSource();
    if (!preOrNext) {
        const std::int64_t s = static_cast<std::int64_t>(r % 20 + 20);
        return n + s < static_cast<std::int64_t>(totalString.size()) ? s : 0;
    }
    const std::int64_t t = n - static_cast<std::int64_t>(r % 13 + 5);
    return t < 0 ? n : t;
}
