/*
 * Keeps the fields in a vector of name/value pairs and searches it front to back on every call,
 * comparing names with ASCII-only case folding.
 */
#include "platform/net/HeaderFields.h"

#include <algorithm>

namespace net {

bool HeaderFields::sameName(std::string_view a, std::string_view b) {
    // Names of different lengths can never match, so the loop is skipped.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only A–Z are folded; other bytes, including non-ASCII ones, must match exactly.
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

void HeaderFields::set(std::string_view name, std::string_view value) {
    for (auto& field : m_fields) {
        // Only the first matching field is replaced; repeats made by add() keep their values.
        if (sameName(field.first, name)) {
            field.second = std::string(value);
            return;
        }
    }
    m_fields.emplace_back(std::string(name), std::string(value));
}

void HeaderFields::add(std::string_view name, std::string_view value) {
    m_fields.emplace_back(std::string(name), std::string(value));
}

bool HeaderFields::remove(std::string_view name) {
    const auto before = m_fields.size();
    // Erases every field of that name, including repeats, and reports whether any was there.
    std::erase_if(m_fields, [&](const Field& field) { return sameName(field.first, name); });
    return m_fields.size() != before;
}

std::optional<std::string> HeaderFields::get(std::string_view name) const {
    for (const auto& field : m_fields) {
        if (sameName(field.first, name)) {
            // With repeated fields, the first one set wins.
            return field.second;
        }
    }
    return std::nullopt;
}

}  // namespace net
