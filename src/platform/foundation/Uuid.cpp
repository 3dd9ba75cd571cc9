/*
 * Fills 16 bytes from arc4random_buf, forces the version 4 and variant bits, then writes each byte
 * as two upper-case hex digits.
 */
#include "platform/foundation/Uuid.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace ns {

std::string uuidString() {
    std::array<std::uint8_t, 16> bytes{};
    ::arc4random_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 4, 2, 2, 2 and 6 bytes, which is
        // 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace ns
