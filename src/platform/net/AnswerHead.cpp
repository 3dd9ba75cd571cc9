/*
 * Reads one line of an HTTP response head into an HttpResponse and says what kind of line it was,
 * for a caller that feeds the lines in order. A status line clears the fields collected so far, so
 * a second status line starts a fresh head. contentLengthOf reads the Content-Length field those
 * lines produce.
 */
#include "platform/net/AnswerHead.h"

#include <charconv>

namespace net {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // Case-insensitive through HeaderFields::sameName.
    return text.size() >= prefix.size() && HeaderFields::sameName(text.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view text) {
    // Trims only spaces and tabs at the front, but also CR and LF at the back.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

AnswerHeadLine readAnswerHeadLine(std::string_view line, HttpResponse& response) {
    if (startsWithNoCase(line, "HTTP/")) {
        response.headers.clear();
        const auto space = line.find(' ');
        if (space != std::string_view::npos) {
            int status = 0;
            const auto digits = line.substr(space + 1);
            // Reads the leading digits after the first space: "200 OK" gives 200. If no digits
            // follow, from_chars leaves status unchanged, so the code is 0.
            std::from_chars(digits.data(), digits.data() + digits.size(), status);
            response.statusCode = status;
        }
        return AnswerHeadLine::Status;
    }
    const auto content = trimmed(line);
    // A line that is empty after trimming ends the head.
    if (content.empty()) {
        return AnswerHeadLine::End;
    }
    const auto colon = content.find(':');
    if (colon == std::string_view::npos) {
        return AnswerHeadLine::Other;
    }
    response.headers.add(trimmed(content.substr(0, colon)), trimmed(content.substr(colon + 1)));
    return AnswerHeadLine::Field;
}

std::optional<long long> contentLengthOf(const HeaderFields& headers) {
    const auto length = headers.get("Content-Length");
    if (!length) {
        return std::nullopt;
    }
    long long value = -1;
    const auto text = trimmed(*length);
    // Only a parse failure gives nullopt: "12abc" gives 12 and "-5" gives -5.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace net
