#include <gtest/gtest.h>

#include "platform/foundation/Strings.h"
#include "platform/text/Utf16Conversion.h"

TEST(Utf16Conversion, SameUnitsAsTheFoundationForValidAndBrokenInput) {
    const std::string cases[] = {
        "",
        "plain ASCII",
        "第一章　他说：“你好。”𠮷ä€",
        "\xE4\xB8",                    // cut inside a character
        "a\xED\xA0\x80z",              // an encoded surrogate
        "\xE0\x80\x80",                // overlong
        "x\xC0\xAFy\xF5\x80\x80\x80",  // invalid lead bytes
        "中\xF0\x9F\x98",              // cut four-byte sequence
        "\x80\x80中",                  // stray continuation bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::utf8ToUtf16(c), ns::toUtf16(c)) << c;
}
