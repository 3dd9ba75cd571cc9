// A chapter answer, or a stored chapter file, read for its text by each source's rule.
#include "FuzzTarget.h"
#include "sources/ChapterRequests.h"

MOYE_FUZZ_TARGET(chapter_text) {
    const std::string_view input = fuzz::bytes(data, size);
    for (std::int64_t source = 0; source <= 7; ++source) {
        ChapterRequests::chapterText(input, source);
    }
    return 0;
}
