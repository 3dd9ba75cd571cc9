#pragma once

#include <string>

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"

// A LeiDian (source 6) catalogue entry: one object of the catalogue answer's "data"."chapters". The
// chapter-text request asks for chapter index `chapterCidx`.
class LeiDianChapterModel : public ChapterEntry {
public:
    LeiDianChapterModel() = default;
    // "cidx" (missing: "0"), "id" (missing: empty), "title" (missing: "暂无"), "url" (missing: empty).
    explicit LeiDianChapterModel(const ns::Value& dictionary);

    std::string chapterUrl;
    std::string chapterCidx;
    std::string chapterID;
};
