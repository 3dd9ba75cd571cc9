// A chapter answer, or a stored chapter file, read for its text by each source's rule and cleaned by
// each chain as the reading screen would.
#include "FuzzTarget.h"
#include "sources/text/ChapterText.h"

MOYE_FUZZ_TARGET(chapter_text) {
    const std::string_view input = fuzz::bytes(data, size);
    for (std::int64_t source = 0; source <= 7; ++source) {
        ChapterText::locate(input, source);
        if (const SourceInfo* info = sourceInfo(source)) {
            ChapterText::forPage(input, *info);
        }
    }
    for (CleaningChain chain :
         {CleaningChain::None, CleaningChain::WebSearch, CleaningChain::YiSou, CleaningChain::ZhuiShu}) {
        ChapterText::clean(input, chain);
    }
    return 0;
}
