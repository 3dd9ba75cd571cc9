#pragma once

#include <string>

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"

// A YiSou (source 4) catalogue entry: one object of the catalogue answer's "items". The
// chapter-text request sends `chapterSort` as both its sort and its gsort.
class YiSouChapterModel : public ChapterEntry {
public:
    YiSouChapterModel() = default;
    // "chapter_name" (missing: "暂无"), "nid", "curl", "site", "sort" (missing: empty).
    explicit YiSouChapterModel(const ns::Value& dictionary);

    std::string chapterNid;
    std::string chapterUrl;
    std::string chapterSite;
    std::string chapterSort;
};
