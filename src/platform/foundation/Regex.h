#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"

namespace ns {

// One match: the whole match and its capture groups. Ranges count UTF-16 units of the searched
// text, as NSTextCheckingResult's do; a group that took no part has a NotFound range and "".
struct RegexMatch {
    std::vector<Range> ranges;
    std::vector<std::string> groups;

    Range range() const { return ranges.empty() ? Range{} : ranges[0]; }
    // Group text ("" for a group that took no part or does not exist).
    const std::string& group(std::size_t index) const;
    Range rangeAt(std::size_t index) const { return index < ranges.size() ? ranges[index] : Range{}; }
};

// A compiled regular expression with NSRegularExpression's syntax and semantics (ICU's). Invalid
// patterns give nullopt from make(); matching never throws (an ICU run-time failure counts as no
// match). Copies share the compiled pattern; a Regex may be used from several threads at once.
class Regex {
public:
    // NSRegularExpressionOptions.
    enum Option : unsigned {
        CaseInsensitive = 1 << 0,
        AllowCommentsAndWhitespace = 1 << 1,
        IgnoreMetacharacters = 1 << 2,
        DotMatchesLineSeparators = 1 << 3,
        AnchorsMatchLines = 1 << 4,
        UseUnixLineSeparators = 1 << 5,
        UseUnicodeWordBoundaries = 1 << 6,
    };

    static std::optional<Regex> make(std::string_view pattern, unsigned options = 0);

    // Whether the whole text matches (NSPredicate's MATCHES).
    bool matches(std::string_view text) const;
    // Whether the pattern occurs anywhere in the text.
    bool contains(std::string_view text) const { return firstMatch(text).has_value(); }
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    std::size_t numberOfMatches(std::string_view text) const { return allMatches(text).size(); }
    // Replaces every match with `replacementTemplate` ("$1" for a group, "\\$" for a dollar), as
    // stringByReplacingMatchesInString:withTemplate:. A bad template leaves the text unchanged.
    std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;

    std::size_t captureGroupCount() const;
    const std::string& pattern() const { return m_pattern; }

    struct Compiled;

private:
    Regex() = default;
    std::string m_pattern;
    std::shared_ptr<const Compiled> m_compiled;
};

}  // namespace ns
