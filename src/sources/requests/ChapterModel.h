#pragma once

#include <string>

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"

// A SouGou (source 3) catalogue entry: one object of the detail answer's "chapter" list. The
// chapter-text request takes `chapterCmd` and `chapterUrl`.
class ChapterModel : public ChapterEntry {
public:
    ChapterModel() = default;
    // "name" (missing: "暂无"), "cmd" and "url" (missing: empty).
    explicit ChapterModel(const ns::Value& dictionary);

    std::string chapterCmd;
    std::string chapterUrl;
};
