#pragma once

#include <cstdint>

#include "core/BookSource.h"
#include "platform/net/TextEncoding.h"

// Where a chapter's text lies in the body of its answer (which is also what a chapter file holds).
enum class ChapterTextAt {
    DataContent,         // JSON "data"."content"
    WholeBody,           // the body is the text itself
    BetweenMarks,        // after the first "}]}", up to the next one or the end
    Content,             // JSON "content"
    ChapterBody,         // JSON "chapter"."body"
    DataChapterContent,  // JSON "data"."chapter"[0]."content"
};

// How a chapter's text is made ready for the page: which breaks become paragraphs, whether the
// advertising cleaner and the HTML rules run, and how paragraphs are indented.
enum class CleaningChain {
    None,       // used as received
    WebSearch,  // break list, cleaner, HTML, "\n\r    " paragraphs
    YiSou,      // break list and line feeds, cleaner, HTML, "\n  " paragraphs after "\n    "
    ZhuiShu,    // line feeds, cleaner, HTML, "\n  " paragraphs after "\n    "
};

// One outside source as data: everything the requests, the engines and the screens need to know
// about a source that is not a whole function of its own. Look one up with sourceInfo(); code that
// treats sources differently reads this table instead of switching on the source code.
struct SourceInfo {
    BookSource source;
    // The encoding of its chapter answers and catalogue answers.
    net::TextEncoding textEncoding;
    ChapterTextAt chapterTextAt;
    CleaningChain cleaning;
};

const SourceInfo& sourceInfo(BookSource source);
// The source of a stored code; nullptr for a code no source has.
const SourceInfo* sourceInfo(std::int64_t code);
