// The traditional/simplified character table (ts.tab) and the conversions through it. The input is
// a table, then a 0xFF byte (never in UTF-8), then the text to convert.
#include <string>

#include "FuzzTarget.h"
#include "core/OBCConvertor.h"
#include "platform/foundation/Strings.h"

MOYE_FUZZ_TARGET(script_table) {
    const std::string_view input = fuzz::bytes(data, size);
    const std::size_t split = input.find('\xFF');
    const std::string_view table = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);
    const OBCConvertor convertor{std::optional<std::string>(std::string(table))};
    const std::size_t units = ns::toUtf16(text).size();
    // One unit out for every unit in.
    FUZZ_CHECK(ns::toUtf16(convertor.t2s(text)).size() == units);
    FUZZ_CHECK(ns::toUtf16(convertor.s2t(text)).size() == units);
    return 0;
}
