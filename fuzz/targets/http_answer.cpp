// An answer as the transfer reads it: the head line by line (status lines, fields, the blank line),
// then the body through the content codings its Content-Encoding names. A body decodes to the same
// text whether it arrives whole or in pieces.
#include <algorithm>
#include <string>

#include "FuzzTarget.h"
#include "platform/net/AnswerHead.h"
#include "platform/net/ContentDecoder.h"

namespace {

// More than any answer of the services; a body that decodes to more (nested codings inflate
// without bound) is not followed further.
constexpr std::size_t kDecodedLimit = 32u << 20;

struct Decoded {
    bool ok = true;
    bool complete = false;
    bool cutShort = false;
    std::string text;
};

Decoded decodeInPieces(std::string_view codings, std::string_view body, std::size_t pieceSize) {
    net::ContentDecoder decoder(codings);
    Decoded result;
    for (std::size_t at = 0; at < body.size() && result.ok; at += pieceSize) {
        result.ok = decoder.decode(body.substr(at, pieceSize), result.text);
        if (result.text.size() > kDecodedLimit) {
            result.cutShort = true;
            return result;
        }
    }
    result.complete = decoder.complete();
    return result;
}

}  // namespace

MOYE_FUZZ_TARGET(http_answer) {
    std::string_view input = fuzz::bytes(data, size);
    net::HttpResponse response;
    bool ended = false;
    while (!input.empty() && !ended) {
        const std::size_t newline = input.find('\n');
        const std::string_view line =
            input.substr(0, newline == std::string_view::npos ? input.size() : newline + 1);
        input.remove_prefix(line.size());
        const std::size_t fieldsBefore = response.headers.size();
        switch (net::readAnswerHeadLine(line, response)) {
            case net::AnswerHeadLine::Status:
                FUZZ_CHECK(response.headers.empty());
                break;
            case net::AnswerHeadLine::Field:
                FUZZ_CHECK(response.headers.size() == fieldsBefore + 1);
                break;
            case net::AnswerHeadLine::End:
                ended = response.statusCode >= 200;
                break;
            case net::AnswerHeadLine::Other:
                FUZZ_CHECK(response.headers.size() == fieldsBefore);
                break;
        }
    }
    net::contentLengthOf(response.headers);
    const std::string codings = response.headers.get("Content-Encoding").value_or("");
    const Decoded whole = decodeInPieces(codings, input, std::max<std::size_t>(input.size(), 1));
    const Decoded pieces = decodeInPieces(codings, input, 1 + size % 13);
    if (whole.ok && pieces.ok && !whole.cutShort && !pieces.cutShort) {
        FUZZ_CHECK(whole.text == pieces.text);
        FUZZ_CHECK(whole.complete == pieces.complete);
    }
    return 0;
}
