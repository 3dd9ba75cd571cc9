#pragma once

#include <string>

// One chapter of a book's catalogue as an outside service lists it. Each service has an entry class
// of its own deriving from this one, carrying the values its chapter-text request needs; the title is
// common to all of them, so code that only shows or files titles (catalogue screens, the book
// folder's index) can walk any catalogue without knowing its source.
class ChapterEntry {
public:
    virtual ~ChapterEntry() = default;

    std::string chapterName;
};
