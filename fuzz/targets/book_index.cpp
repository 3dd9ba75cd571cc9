// A book folder's index.txt, and the records written into it.
#include "FuzzTarget.h"
#include "platform/foundation/Strings.h"
#include "sources/download/BookFolder.h"

MOYE_FUZZ_TARGET(book_index) {
    const std::string_view input = fuzz::bytes(data, size);
    BookFolder::recordsOf(input);
    // Any title makes one record that names its own chapter file.
    const auto n = static_cast<std::int64_t>(size);
    const auto records = BookFolder::recordsOf(BookFolder::indexRecord(input, n));
    FUZZ_CHECK(records.size() == 1);
    FUZZ_CHECK(records.front().fileName == BookFolder::chapterFileName(n));
    return 0;
}
