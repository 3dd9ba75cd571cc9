#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Converts Chinese text between traditional and simplified characters, one UTF-16 unit at a time,
// through the bundle's character table "ts.tab": UTF-8 text whose UTF-16 units, taken two at a
// time, are (traditional, simplified) pairs. When a character appears in several pairs the last one
// decides. Units without an entry — Latin letters, digits, white space, both halves of a surrogate
// pair — pass unchanged, so the output has as many units as the input.
class OBCConvertor {
public:
    // The shared converter, made (and the table read) on the first call; safe from any thread.
    static OBCConvertor& getInstance();

    // Reads the bundle's table; a missing or unreadable table leaves both directions empty.
    OBCConvertor();
    // A converter over the given table contents (nothing: no table).
    explicit OBCConvertor(const std::optional<std::string>& table);

    // Traditional to simplified.
    std::string t2s(std::string_view text) const;
    // Simplified to traditional.
    std::string s2t(std::string_view text) const;

    // Number of pairs read from the table.
    size_t pairCount() const { return m_pairs; }

private:
    void load(std::string_view table);
    static std::string convert(std::string_view text, const std::vector<char16_t>& map);

    // Indexed by unit; identity where there is no entry.
    std::vector<char16_t> m_ts;
    std::vector<char16_t> m_st;
    size_t m_pairs = 0;
};
