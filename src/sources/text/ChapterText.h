#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sources/requests/SourceTable.h"

// From a chapter's answer (or the chapter file that keeps it) to the text the reader paginates.
//
// Two steps, each driven by the source's row of the table of sources:
// - locate: the body decoded in the source's encoding and the chapter's text taken from where the
//   source puts it (a JSON member, the piece between SouGou's "}]}" marks, the whole body);
// - clean: that text through the source's cleaning chain (break marks, the advertising cleaner,
//   HTML to plain text, paragraphs), ending in UTF-16, the units the pages are counted in.
//
// The engines keep an answer only when locate() finds the text; the reading screen reads a chapter
// with forPage(), which is stricter about empty text and cleans what it finds.
class ChapterText {
public:
    // Why an answer holds no chapter text.
    enum class Failure {
        Unreadable,   // the bytes are not valid in the source's encoding
        NotParsable,  // not an answer of the source's kind: no JSON object, or no "}]}" in it
        Missing,      // the answer reads, but the text is not where the source puts it
    };

    // A chapter's text, or why there is none.
    template <class Text>
    struct Result {
        std::optional<Text> text;
        Failure failure = Failure::Missing;  // read only when there is no text

        explicit operator bool() const { return text.has_value(); }
        bool operator==(const Result&) const = default;
    };

    // The text as the answer holds it (UTF-8, not yet cleaned). An empty text counts as text here,
    // except SouGou's empty piece: that is what the engines accept as a chapter.
    static Result<std::string> locate(std::string_view body, const SourceInfo& source);
    // The same for a stored source code; a code no source has finds nothing (Missing).
    static Result<std::string> locate(std::string_view body, std::int64_t sourceCode);

    // Whether an answer received for a chapter is whole: locate() finds the text, and nothing in the
    // body lies outside the source's answer shape, so that the front of an answer with something
    // else after it is no chapter. A JSON answer is one JSON value to its last byte (locate's reading
    // already holds it to that). SouGou's answer is a JSON object ending in "}]}" and the plain text
    // after it, which may end in a closing "}]}" followed by anything (an answer in three pieces, whose
    // middle piece is the chapter), but not in the head of another answer; the text holds no NUL and
    // no HTML document. The engines store only whole answers; a stored chapter file is read with
    // locate(), as it always was.
    static bool isWholeAnswer(std::string_view body, const SourceInfo& source);
    // The same for a stored source code; a code no source has has no whole answer.
    static bool isWholeAnswer(std::string_view body, std::int64_t sourceCode);

    // The located text made ready for the page by `chain`.
    static std::u16string clean(std::string_view text, CleaningChain chain);

    // Both steps as the reading screen reads a chapter: an empty text where the first service or
    // YiSou put it is a missing chapter too.
    static Result<std::u16string> forPage(std::string_view body, const SourceInfo& source);
};
