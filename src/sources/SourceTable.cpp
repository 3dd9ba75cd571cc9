/*
 * Holds one SourceInfo row per book source in a constant table ordered by source code, and looks
 * rows up either by source or by stored code. The compile-time check below keeps row i at code i +
 * 1, so a lookup is a plain index with no search.
 */
#include "sources/SourceTable.h"

#include <array>

namespace {

using enum BookSource;
using net::TextEncoding;

constexpr std::array<SourceInfo, 6> kSources = {{
    {WebSearch, TextEncoding::UTF8, ChapterTextAt::DataContent, CleaningChain::WebSearch},
    {BuiltIn, TextEncoding::UTF8, ChapterTextAt::WholeBody, CleaningChain::None},
    {SouGou, TextEncoding::GB18030, ChapterTextAt::BetweenMarks, CleaningChain::None},
    {YiSou, TextEncoding::UTF8, ChapterTextAt::Content, CleaningChain::YiSou},
    {ZhuiShu, TextEncoding::UTF8, ChapterTextAt::ChapterBody, CleaningChain::ZhuiShu},
    {LeiDian, TextEncoding::UTF8, ChapterTextAt::DataChapterContent, CleaningChain::None},
}};

static_assert([] {
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        if (sourceCode(kSources[i].source) != static_cast<std::int64_t>(i) + 1) {
            return false;
        }
    }
    return true;
}());

}  // namespace

const SourceInfo& sourceInfo(BookSource source) {
    // Code 3 (SouGou) reads kSources[2]; a reordered or missing row fails the build at the
    // static_assert above.
    return kSources[static_cast<std::size_t>(sourceCode(source) - 1)];
}

const SourceInfo* sourceInfo(std::int64_t code) {
    const std::optional<BookSource> source = bookSourceFromCode(code);
    // A code no source has yields nullptr, never an out-of-range index.
    return source ? &sourceInfo(*source) : nullptr;
}
