// The chapter-text cleaner that deletes advertising and watermark lines.
#include "FuzzTarget.h"
#include "platform/foundation/Strings.h"
#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

MOYE_FUZZ_TARGET(cleaner) {
    const std::string_view input = fuzz::bytes(data, size);
    const std::string cleaned =
        bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(input);
    // Arbitrary input bytes, valid UTF-8 or not, must clean to valid UTF-8; otherwise the run
    // aborts and the fuzzer keeps the input.
    FUZZ_CHECK(ns::isValidUtf8(cleaned));
    // The UTF-16 form of the same input is cleaned too, with its result unchecked, so only a crash
    // or sanitizer report counts there.
    bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(ns::toUtf16(input));
    return 0;
}
