#pragma once

#include <string>

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"

// A ZhuiShu (source 5) catalogue entry: one object of the mixed catalogue's "mixToc"."chapters".
// `chapterUrl` is the chapter's link, which the chapter-text request escapes into one path segment.
class ZhuiShuChapterModel : public ChapterEntry {
public:
    ZhuiShuChapterModel() = default;
    // "title" (missing: "暂无") and "link" (missing: empty).
    explicit ZhuiShuChapterModel(const ns::Value& dictionary);

    std::string chapterUrl;
};
