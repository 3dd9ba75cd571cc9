#pragma once

#include <optional>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace net {

// The head of an answer as the transfer hands it over, one line at a time: status lines (one per
// interim 1xx answer and one for the final answer), header fields, and the blank line that ends
// each head.
enum class AnswerHeadLine {
    // A status line: the fields of an earlier (interim) answer are forgotten.
    Status,
    Field,
    // The blank line after a head.
    End,
    // Anything else (a line without a colon) is left alone.
    Other,
};

// Reads one line into `response`: a status line sets the status code and forgets the fields, a
// field line adds its field (name and value trimmed).
AnswerHeadLine readAnswerHeadLine(std::string_view line, HttpResponse& response);

// The Content-Length of an answer's fields, when it holds a number.
std::optional<long long> contentLengthOf(const HeaderFields& headers);

}  // namespace net
