#include "core/AddressKey.h"

#include <utility>

#include "platform/foundation/Strings.h"

namespace {

constexpr std::string_view kScheme = "http://";

// The text up to its first "/".
std::string firstPiece(std::string_view text) {
    return std::string(text.substr(0, text.find('/')));
}

}  // namespace

AddressKey::AddressKey(std::string key) : m_key(std::move(key)), m_forms{m_key} {}

AddressKey::AddressKey(std::string key, std::string earlier) : m_key(std::move(key)), m_forms{m_key} {
    if (earlier != m_key) {
        m_forms.push_back(std::move(earlier));
    }
}

AddressKey AddressKey::ofAddress(std::string_view address) {
    if (address.find(kScheme) == std::string_view::npos) {
        return AddressKey(firstPiece(address));
    }
    // Characters are UTF-16 units, so a character outside the Basic Multilingual Plane counts two.
    const std::string rest = ns::substringFromUtf16(address, kScheme.size());
    return AddressKey(firstPiece(rest), firstPiece(address.substr(kScheme.size())));
}
