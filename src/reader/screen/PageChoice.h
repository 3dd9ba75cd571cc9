#pragma once

#include <cstdint>

// Which page of a chapter the reading screen shows when the chapter goes on the page: its last page
// (a step back), its first page (a step forward, a list jump, a change of source) or the page
// holding a stored word offset (a saved position or a bookmark).
enum class ChapterPage { Last, First, HoldingWord };

// How a chapter comes onto the page, which decides its transition: a step back, a step forward or
// a jump from the chapter list, auto-read's hand-over, or a change of source (no transition).
enum class ChapterMove { Back, Forward, AutoRead, SourceChange };

// The page a chapter opens on: the page kind and, for HoldingWord, the stored word offset (the
// count whose value minus 1 is the page holding it).
struct PageChoice {
    ChapterPage page = ChapterPage::First;
    std::int64_t markWord = 0;
};

// Where the page a chapter opens on goes: made the page view controller's only page (the first
// display), copied into the page on display (a later chapter), or left to the caller.
enum class PagePlacement { Install, CopyIntoShown, None };
