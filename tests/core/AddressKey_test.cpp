#include "core/AddressKey.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressKeyTest, SevenCharactersGoWhenTheAddressHoldsTheScheme) {
    struct Case {
        const char* address;
        const char* key;
        // The key earlier versions filed rows under (seven bytes dropped); "" where it is the same.
        const char* earlier;
    };
    const Case cases[] = {
        {"http://www.example.test/book/1", "www.example.test", ""},
        {"http://host.test:8080", "host.test:8080", ""},
        {"example.test/x", "example.test", ""},
        {"SouGou", "SouGou", ""},
        {"", "", ""},
        {"a/b?u=http://x.test/", "ttp:", ""},
        // Characters are UTF-16 units, not UTF-8 bytes.
        {"字http://a", "", ":"},
        {"目录 http://www.example.test/book/1", ":", "http:"},
        {"😀http://x.test/y", "", "p:"},
        // A cut through a surrogate pair leaves the replacement character for its broken half; a
        // cut through the bytes of a character left the rest of them.
        {"abcdef😀http://x", "\xEF\xBF\xBDhttp:", "\x9F\x98\x80http:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const AddressKey key = AddressKey::ofAddress(c.address);
        EXPECT_EQ(key.text(), c.key);
        std::vector<std::string> forms{c.key};
        if (*c.earlier != '\0') {
            forms.emplace_back(c.earlier);
        }
        EXPECT_EQ(key.forms(), forms);
    }
    // A source's word is its own key.
    EXPECT_EQ(AddressKey("字http://a").forms(), std::vector<std::string>{"字http://a"});
}

}  // namespace
