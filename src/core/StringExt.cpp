/*
 * String helpers for UTF-8 text whose positions and lengths count UTF-16 units. Each helper
 * converts its arguments with ns::toUtf16, searches with the standard string functions and
 * converts results back with ns::fromUtf16. The case-insensitive ones fold both sides with
 * foldCase, which keeps every character's unit count, so an index found in folded text is also an
 * index into the original. Searches answer -1 when nothing is found or the searched-for text is
 * empty. Nothing is kept between calls.
 */
#include "core/StringExt.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace {

// Simple case folding unit for unit, so positions in the folded text are positions in the original.
std::u16string foldCase(std::u16string_view s) {
    std::u16string out(s);
    // Steps one code point at a time; U16_NEXT advances i by one unit or two for a surrogate pair.
    for (std::size_t i = 0; i < out.size();) {
        UChar32 c;
        const std::size_t start = i;
        U16_NEXT(out.data(), i, out.size(), c);
        const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        // A fold that would need a different number of units is skipped, so that character keeps
        // its case and no later position moves; 'A' becomes 'a' in place.
        if (folded != c && U16_LENGTH(folded) == static_cast<int>(i - start)) {
            std::size_t j = start;
            U16_APPEND_UNSAFE(out.data(), j, folded);
        }
    }
    return out;
}

std::int64_t findFrom(std::u16string_view hay, std::u16string_view needle, std::size_t from) {
    // A start past the end, like an empty needle, finds nothing.
    if (needle.empty() || from > hay.size()) {
        return -1;
    }
    const std::size_t at = hay.find(needle, from);
    return at == std::u16string_view::npos ? -1 : static_cast<std::int64_t>(at);
}

std::int64_t findLast(std::u16string_view hay, std::u16string_view needle) {
    if (needle.empty()) {
        return -1;
    }
    const std::size_t at = hay.rfind(needle);
    return at == std::u16string_view::npos ? -1 : static_cast<std::int64_t>(at);
}

std::string replaceCaseInsensitive(std::string_view receiver, std::string_view text, std::string_view with) {
    const std::u16string source = ns::toUtf16(receiver);
    const std::u16string needle = ns::toUtf16(text);
    if (needle.empty()) {
        return std::string(receiver);
    }
    const std::u16string foldedSource = foldCase(source);
    const std::u16string foldedNeedle = foldCase(needle);
    const std::u16string replacement = ns::toUtf16(with);
    std::u16string out;
    std::size_t pos = 0;
    while (true) {
        // Matches are found in the folded copies but text is copied from the original, so
        // everything outside a match keeps its case.
        const std::size_t at = foldedSource.find(foldedNeedle, pos);
        if (at == std::u16string::npos) {
            break;
        }
        out.append(source, pos, at - pos);
        out.append(replacement);
        // Searching resumes after the match, so matches never overlap: "Cat cAT" with "cat"
        // replaced by "dog" gives "dog dog".
        pos = at + foldedNeedle.size();
    }
    out.append(source, pos, std::u16string::npos);
    return ns::fromUtf16(out);
}

}  // namespace

bool StringExt::isNullOrEmpty(std::optional<std::string_view> text) {
    return !text || text->empty();
}

std::int64_t StringExt::indexOf(std::string_view receiver, std::string_view text) {
    // Case-sensitive; the index counts UTF-16 units, e.g. "héllo" and "l" give 2.
    return findFrom(ns::toUtf16(receiver), ns::toUtf16(text), 0);
}

std::int64_t StringExt::indexOfI(std::string_view receiver, std::string_view text) {
    return findFrom(foldCase(ns::toUtf16(receiver)), foldCase(ns::toUtf16(text)), 0);
}

std::int64_t StringExt::indexOf(std::string_view receiver, std::string_view text, std::int32_t start) {
    // Unlike the two-argument indexOf, this one folds case; a negative start counts as 0.
    const std::u16string hay = foldCase(ns::toUtf16(receiver));
    return findFrom(hay, foldCase(ns::toUtf16(text)),
                    static_cast<std::size_t>(std::max<std::int32_t>(start, 0)));
}

std::int64_t StringExt::lastIndexOf(std::string_view receiver, std::string_view text) {
    const std::u16string hay = ns::toUtf16(receiver);
    const std::u16string needle = ns::toUtf16(text);
    const std::int64_t at = findLast(hay, needle);
    if (at < 0) {
        return -1;
    }
    // Answers the number of units after the last match, not its start: "abcabc" and "bc" give 6 -
    // 4 - 2 = 0, and "abcab" and "bc" give 5 - 1 - 2 = 2.
    return static_cast<std::int64_t>(hay.size()) - at - static_cast<std::int64_t>(needle.size());
}

std::int64_t StringExt::lastIndexOfI(std::string_view receiver, std::string_view text) {
    // This one answers the last match's start index, e.g. "abcABC" and "bc" give 4.
    return findLast(foldCase(ns::toUtf16(receiver)), foldCase(ns::toUtf16(text)));
}

std::string StringExt::subString(std::string_view receiver, std::int64_t start) {
    if (start < 0) {
        start = 0;
    }
    return ns::substringFromUtf16(receiver, static_cast<std::size_t>(start));
}

std::string StringExt::subString(std::string_view receiver, std::int64_t start, std::int64_t length) {
    if (start < 0) {
        start = 0;
    }
    // A zero or negative length gives empty text whatever the start.
    if (length <= 0) {
        return "";
    }
    return ns::substringUtf16(receiver, static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

std::string StringExt::replace(std::string_view receiver, std::string_view text, std::string_view with) {
    return ns::replaceAll(receiver, text, with);
}

std::string StringExt::replaceI(std::string_view receiver, std::string_view text, std::string_view with) {
    return replaceCaseInsensitive(receiver, text, with);
}

std::string StringExt::remove(std::string_view receiver, std::string_view text) {
    return ns::replaceAll(receiver, text, "");
}

std::string StringExt::removeI(std::string_view receiver, std::string_view text) {
    return replaceCaseInsensitive(receiver, text, "");
}

std::string StringExt::trim(std::string_view receiver) {
    return ns::trim(receiver);
}

std::string StringExt::lTrim(std::string_view receiver) {
    // Only spaces and line feeds count; text made only of them becomes empty.
    const std::size_t first = receiver.find_first_not_of(" \n");
    return first == std::string_view::npos ? std::string() : std::string(receiver.substr(first));
}

std::string StringExt::rTrim(std::string_view receiver) {
    std::size_t end = receiver.size();
    // Stops at end = 1, so the first character always stays: "  " gives " ".
    while (end > 1 && (receiver[end - 1] == ' ' || receiver[end - 1] == '\n')) {
        --end;
    }
    return std::string(receiver.substr(0, end));
}

std::vector<std::string> StringExt::split(std::string_view receiver, std::string_view separator) {
    return ns::split(receiver, separator);
}

std::string StringExt::padRight(std::string_view receiver, std::int64_t length) {
    // Length counts UTF-16 units and the padding is spaces, e.g. "ab" padded to 5 gives "ab   "; a
    // shorter target leaves the text as it is.
    const auto current = static_cast<std::int64_t>(ns::utf16Length(receiver));
    if (current >= length) {
        return std::string(receiver);
    }
    return std::string(receiver) + std::string(static_cast<std::size_t>(length - current), ' ');
}

std::string StringExt::padLeft(std::string_view receiver, std::int64_t length) {
    const auto current = static_cast<std::int64_t>(ns::utf16Length(receiver));
    if (current >= length) {
        return std::string(receiver);
    }
    return std::string(static_cast<std::size_t>(length - current), ' ') + std::string(receiver);
}

bool StringExt::startsWith(std::string_view receiver, std::string_view text) {
    // An empty text gives -1 from indexOf, so nothing starts or ends with empty text.
    return indexOf(receiver, text) == 0;
}

bool StringExt::endsWith(std::string_view receiver, std::string_view text) {
    // lastIndexOf answers the units after the last match, so 0 means the match ends the text.
    return lastIndexOf(receiver, text) == 0;
}

bool StringExt::isArchivePath(std::string_view receiver) {
    // Matched case-sensitively: ".ZIP" does not count.
    for (const char* extension : {".zip", ".rar", ".7z", ".cbz", ".cbr", ".cb7"}) {
        if (receiver.ends_with(extension)) {
            return true;
        }
    }
    return false;
}

bool StringExt::isImagePath(std::string_view receiver) {
    return receiver.ends_with(".jpg") || receiver.ends_with(".png") || receiver.ends_with(".gif");
}

std::optional<ns::Value> StringExt::jsonValue(std::string_view receiver) {
    // Read without options: only an array or an object at the top is JSON here.
    std::optional<ns::Value> value = ns::parseJson(receiver);
    if (!value || !(value->isArray() || value->isDictionary())) {
        return std::nullopt;
    }
    return value;
}
