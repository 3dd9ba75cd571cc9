#pragma once

#include <string>
#include <string_view>

namespace text {

// UTF-8 to UTF-16 for long texts (chapters, books): a straight decoder for well-formed input that
// hands anything irregular to the foundation's converter, so the units — and every offset counted
// in them — are exactly those of ns::toUtf16.
std::u16string utf8ToUtf16(std::string_view utf8);

}  // namespace text
