// HTML fragments of chapter text, summaries and search results turned into plain text.
#include "FuzzTarget.h"
#include "platform/foundation/Strings.h"
#include "sources/text/HtmlText.h"

MOYE_FUZZ_TARGET(html) {
    const std::string_view input = fuzz::bytes(data, size);
    FUZZ_CHECK(ns::isValidUtf8(HtmlText::plainText(input)));
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    HtmlText::plainText(units);
    return 0;
}
