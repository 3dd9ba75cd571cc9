// Addresses from the services' answers, and the escaping of names and keywords put into them.
#include "platform/net/Url.h"
#include "FuzzTarget.h"

MOYE_FUZZ_TARGET(url) {
    const std::string_view input = fuzz::bytes(data, size);
    net::Url::parse(input);
    for (const net::TextEncoding encoding : {net::TextEncoding::UTF8, net::TextEncoding::GB18030}) {
        const auto escaped = net::escapeAddress(input, encoding);
        if (!escaped) {
            continue;
        }
        // Escaped once, nothing is left to escape.
        FUZZ_CHECK(net::escapeAddress(*escaped, encoding) == escaped);
        net::Url::parse(*escaped);
    }
    FUZZ_CHECK(net::unescape(net::escapeComponent(input)) == input);
    FUZZ_CHECK(net::unescape(net::escapeQueryValue(input)) == input);
    net::unescape(input);
    return 0;
}
