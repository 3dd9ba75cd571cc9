// A catalogue answer as the shelf's checks for new chapters read it, for every source a shelf book
// can have.
#include "FuzzTarget.h"
#include "platform/foundation/Strings.h"
#include "shelf/ShelfCheck.h"

MOYE_FUZZ_TARGET(shelf_catalogue) {
    const std::string input(fuzz::bytes(data, size));
    for (std::int64_t source = 0; source <= 7; ++source) {
        if (const auto chapters = ShelfCheck::chaptersFromAnswer(source, input)) {
            for (const auto& chapter : *chapters) {
                FUZZ_CHECK(chapter != nullptr);
                // The name goes into the book's index and onto the screen.
                FUZZ_CHECK(ns::isValidUtf8(chapter->chapterName));
            }
        }
    }
    return 0;
}
