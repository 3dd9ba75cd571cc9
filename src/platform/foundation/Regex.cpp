/*
 * Wraps an ICU RegexPattern behind the Regex interface, converting UTF-8 text to ICU's UTF-16
 * strings and back. make() compiles the pattern once into a Compiled holder that copies of the
 * Regex share. Each matching call builds its own RegexMatcher over the converted input, so calls
 * never share matcher state. currentMatch() turns the matcher's current match into UTF-16 ranges
 * and UTF-8 group texts. An ICU failure becomes no match, an empty list or the unchanged text.
 */
#include "platform/foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace ns {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Each option bit maps to one ICU flag; a bit without a case here is ignored.
uint32_t icuFlags(unsigned options) {
    uint32_t flags = 0;
    if (options & Regex::CaseInsensitive) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if (options & Regex::AllowCommentsAndWhitespace) {
        flags |= UREGEX_COMMENTS;
    }
    if (options & Regex::IgnoreMetacharacters) {
        flags |= UREGEX_LITERAL;
    }
    if (options & Regex::DotMatchesLineSeparators) {
        flags |= UREGEX_DOTALL;
    }
    if (options & Regex::AnchorsMatchLines) {
        flags |= UREGEX_MULTILINE;
    }
    if (options & Regex::UseUnixLineSeparators) {
        flags |= UREGEX_UNIX_LINES;
    }
    if (options & Regex::UseUnicodeWordBoundaries) {
        flags |= UREGEX_UWORD;
    }
    return flags;
}

RegexMatch currentMatch(icu::RegexMatcher& matcher, const icu::UnicodeString& input) {
    RegexMatch match;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = matcher.groupCount();
    // Group 0 is the whole match, so both vectors get groupCount()+1 entries, indexed like the
    // groups.
    for (int32_t i = 0; i <= groups; ++i) {
        const int32_t start = matcher.start(i, status);
        const int32_t end = matcher.end(i, status);
        // A group that took no part reports start -1. It gets a NotFound range and "", and status
        // is reset so the next group is still read.
        if (U_FAILURE(status) || start < 0) {
            match.ranges.push_back(Range{});
            match.groups.emplace_back();
            status = U_ZERO_ERROR;
            continue;
        }
        // start and end are UTF-16 offsets into input. So \d in "é1" gives {1, 1}, even though the
        // digit is at UTF-8 byte 2.
        match.ranges.push_back(Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
        match.groups.push_back(toUtf8(input.tempSubStringBetween(start, end)));
    }
    return match;
}

}  // namespace

const std::string& RegexMatch::group(std::size_t index) const {
    // group() returns a reference, so an index past the end gets this static empty string.
    static const std::string empty;
    return index < groups.size() ? groups[index] : empty;
}

std::optional<Regex> Regex::make(std::string_view pattern, unsigned options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicode(pattern), icuFlags(options), parseError, status));
    // A syntax error in the pattern sets status; the details in parseError are dropped.
    if (U_FAILURE(status) || !compiled) {
        return std::nullopt;
    }
    Regex regex;
    regex.m_pattern = std::string(pattern);
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    // The holder is shared as const, so copies reuse one compiled pattern without recompiling.
    regex.m_compiled = std::move(holder);
    return regex;
}

bool Regex::matches(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        return false;
    }
    // matches() needs the whole input to match, unlike find(), which looks for the pattern
    // anywhere.
    const bool result = matcher->matches(status);
    return U_SUCCESS(status) && result;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    // find() can return false or set status. status is checked again after it, so a failure counts
    // as no match.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return currentMatch(*matcher, input);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> found;
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        return found;
    }
    // Each find() continues from where the previous match ended. A failure ends the loop and keeps
    // the matches found so far.
    while (matcher->find(status) && U_SUCCESS(status)) {
        found.push_back(currentMatch(*matcher, input));
    }
    return found;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // The template is converted like the text; ICU expands group references in it, and a bad
    // template sets status.
    const icu::UnicodeString result = matcher->replaceAll(toUnicode(replacementTemplate), status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return toUtf8(result);
}

std::size_t Regex::captureGroupCount() const {
    UErrorCode status = U_ZERO_ERROR;
    // A matcher without input is made only to ask for the group count; if it cannot be made, the
    // count is 0.
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(status));
    return U_SUCCESS(status) ? static_cast<std::size_t>(matcher->groupCount()) : 0;
}

}  // namespace ns
