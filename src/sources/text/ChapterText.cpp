#include "sources/text/ChapterText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "core/Common.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Strings.h"
#include "platform/net/TextEncoding.h"
#include "sources/text/HtmlText.h"
#include "sources/text/bookContentReplaceUrlOrSomeOthersStr.h"

namespace {

using Failure = ChapterText::Failure;

// ---- Where the text lies ----

enum class Form {
    Whole,   // the body is the text
    Marked,  // the piece after the first "}]}", up to the next one or the end
    Json,    // a string member of a JSON object, reached by `path`
};

// One step into a JSON value: a member by name, or (with no name) an array element.
struct PathStep {
    std::string_view key;
    std::size_t index = 0;
};

// What an empty text counts as.
enum class EmptyText {
    Text,           // a chapter without words
    MissingOnPage,  // a chapter for the engines, a missing one for the reading screen
    Missing,        // a missing chapter everywhere
};

struct Place {
    ChapterTextAt at;
    Form form;
    std::array<PathStep, 4> path;
    std::size_t depth;
    EmptyText empty;
};

constexpr std::array<Place, 6> kPlaces = [] {
    using enum ChapterTextAt;
    using enum Form;
    using enum EmptyText;
    // clang-format off
    return std::array<Place, 6>{{
        {DataContent,        Json,   {{{"data"}, {"content"}}},                       2, MissingOnPage},
        {WholeBody,          Whole,  {},                                              0, Text},
        {BetweenMarks,       Marked, {},                                              0, Missing},
        {Content,            Json,   {{{"content"}}},                                 1, MissingOnPage},
        {ChapterBody,        Json,   {{{"chapter"}, {"body"}}},                       2, Text},
        {DataChapterContent, Json,   {{{"data"}, {"chapter"}, {{}, 0}, {"content"}}}, 4, Text},
    }};
    // clang-format on
}();

static_assert([] {
    for (std::size_t i = 0; i < kPlaces.size(); ++i) {
        if (static_cast<std::size_t>(kPlaces[i].at) != i) {
            return false;
        }
    }
    return true;
}());

const Place& placeOf(ChapterTextAt at) {
    return kPlaces[static_cast<std::size_t>(at)];
}

ChapterText::Result<std::string> noText(Failure failure) {
    return {std::nullopt, failure};
}

// The text and what it counts as when it is empty.
struct Located {
    ChapterText::Result<std::string> result;
    EmptyText empty = EmptyText::Text;
};

constexpr std::string_view kMark = "}]}";

Located locateIn(std::string_view body, const SourceInfo& source, std::string* decoded = nullptr) {
    const Place& place = placeOf(source.chapterTextAt);
    std::optional<std::string> text = net::decodeText(body, source.textEncoding);
    if (text && decoded != nullptr) {
        *decoded = *text;
    }
    if (!text) {
        return {noText(Failure::Unreadable), place.empty};
    }
    switch (place.form) {
        case Form::Whole:
            break;
        case Form::Marked: {
            const std::size_t head = text->find(kMark);
            if (head == std::string::npos) {
                return {noText(Failure::NotParsable), place.empty};
            }
            const std::size_t from = head + kMark.size();
            const std::size_t to = text->find(kMark, from);
            text = text->substr(from, to == std::string::npos ? std::string::npos : to - from);
            break;
        }
        case Form::Json: {
            const std::optional<ns::Value> answer = ns::parseJson(*text);
            if (!answer || !answer->isDictionary() || answer->empty()) {
                return {noText(Failure::NotParsable), place.empty};
            }
            const ns::Value* value = &*answer;
            for (std::size_t i = 0; i < place.depth; ++i) {
                const PathStep& step = place.path[i];
                value = step.key.empty() ? &(*value)[step.index] : &(*value)[step.key];
            }
            if (!value->isString()) {
                return {noText(Failure::Missing), place.empty};
            }
            text = *value->asString();
            break;
        }
    }
    if (text->empty() && place.empty == EmptyText::Missing) {
        return {noText(Failure::Missing), place.empty};
    }
    return {{std::move(text), Failure::Missing}, place.empty};
}

bool holdsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
    const auto at =
        std::search(text.begin(), text.end(), lowerCaseWord.begin(), lowerCaseWord.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return at != text.end();
}

// Whether `text`, which ends in a mark, ends in a JSON object: that mark then closes a head, not a
// chapter's text. Read from the end, matching brackets outside strings, so that a long text costs one
// pass and at most one parse.
bool endsInJsonObject(std::string_view text) {
    std::string closers;
    bool inString = false;
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '"') {
            std::size_t slashes = 0;
            while (slashes < i && text[i - 1 - slashes] == '\\') {
                ++slashes;
            }
            inString = slashes % 2 == 0 ? !inString : inString;
        } else if (inString) {
            continue;
        } else if (c == '}' || c == ']') {
            closers.push_back(c);
        } else if (c == '{' || c == '[') {
            if (closers.empty() || closers.back() != (c == '{' ? '}' : ']')) {
                return false;
            }
            closers.pop_back();
            if (closers.empty()) {
                const std::optional<ns::Value> object = ns::parseJson(text.substr(i));
                return object && object->isDictionary();
            }
        }
    }
    return false;
}

// A SouGou answer (decoded) of the whole shape: its head up to the first mark a JSON object, then
// the text, up to a closing mark or the end. After a closing mark anything may follow: the reader
// shows the piece between the first two marks, so an answer in three pieces is whole. But a mark
// that closes a JSON object begun in the text ends a second answer's head: the front of this answer
// with another after it. A NUL or an HTML page in the text is no chapter text.
bool wholeMarkedAnswer(std::string_view text) {
    const std::size_t headEnd = text.find(kMark) + kMark.size();
    const std::optional<ns::Value> head = ns::parseJson(text.substr(0, headEnd));
    if (!head || !head->isDictionary()) {
        return false;
    }
    std::string_view chapter = text.substr(headEnd);
    if (const std::size_t close = chapter.find(kMark); close != std::string_view::npos) {
        if (endsInJsonObject(chapter.substr(0, close + kMark.size()))) {
            return false;
        }
        chapter = chapter.substr(0, close);
    }
    return chapter.find('\0') == std::string_view::npos && !holdsIgnoringCase(chapter, "<html") &&
           !holdsIgnoringCase(chapter, "<!doctype");
}

// ---- Cleaning chains ----

enum class Step {
    BreakMarks,  // the break list of Common::replaceContentStr: line and paragraph tags become "@@@"
    Replace,     // every `from` becomes `to`
    Cleaner,     // the advertising and watermark lines go
    Html,        // tags dropped, white space collapsed, character references decoded
    Prefix,      // `to` put before the text
};

struct CleaningStep {
    Step step;
    std::string_view from = {};
    std::string_view to = {};
};

// "@@@" carries the paragraph breaks through the HTML step, which collapses every line break.
// clang-format off
constexpr CleaningStep kWebSearchChain[] = {
    {Step::BreakMarks},
    {Step::Cleaner},
    {Step::Html},
    {Step::Replace, "@@@", "\n\r    "},
};
constexpr CleaningStep kYiSouChain[] = {
    {Step::BreakMarks},
    {Step::Replace, "\n", "@@@"},
    {Step::Cleaner},
    {Step::Html},
    {Step::Replace, "@@@", "\n  "},
    {Step::Prefix, {}, "\n    "},
};
constexpr CleaningStep kZhuiShuChain[] = {
    {Step::Replace, "\n", "@@@"},
    {Step::Cleaner},
    {Step::Html},
    {Step::Replace, "@@@", "\n  "},
    {Step::Prefix, {}, "\n    "},
};
// A stored chapter file: the reading screen's own chains, which leave out the cleaner (and, for
// ZhuiShu, the HTML step).
constexpr CleaningStep kFolderYiSouChain[] = {
    {Step::BreakMarks},
    {Step::Replace, "\n", "@@@"},
    {Step::Html},
    {Step::Replace, "@@@", "\n  "},
    {Step::Prefix, {}, "\n    "},
};
constexpr CleaningStep kFolderOpenYiSouChain[] = {
    {Step::BreakMarks},
    {Step::Html},
    {Step::Replace, "@@@", "\n\r    "},
};
constexpr CleaningStep kFolderZhuiShuChain[] = {
    {Step::Replace, "\n", "@@@"},
    {Step::Replace, "@@@", "\n  "},
    {Step::Prefix, {}, "\n    "},
};
// clang-format on

std::span<const CleaningStep> stepsOf(CleaningChain chain) {
    switch (chain) {
        case CleaningChain::None:
            return {};
        case CleaningChain::WebSearch:
            return kWebSearchChain;
        case CleaningChain::YiSou:
            return kYiSouChain;
        case CleaningChain::ZhuiShu:
            return kZhuiShuChain;
        case CleaningChain::FolderYiSou:
            return kFolderYiSouChain;
        case CleaningChain::FolderOpenYiSou:
            return kFolderOpenYiSouChain;
        case CleaningChain::FolderZhuiShu:
            return kFolderZhuiShuChain;
    }
    return {};
}

// The chapter between steps: UTF-8 until the first step that works on units, UTF-16 from then on,
// so that a chapter is converted once.
class WorkingText {
public:
    explicit WorkingText(std::string_view text) : m_utf8(text) {}

    std::u16string& units() {
        if (!m_wide) {
            m_units = ns::toUtf16(m_utf8);
            m_utf8.clear();
            m_wide = true;
        }
        return m_units;
    }
    void replace(std::string_view from, std::string_view to) {
        if (!m_wide) {
            m_utf8 = ns::replaceAll(m_utf8, from, to);
            return;
        }
        m_units = ns::replaceAll(m_units, ns::toUtf16(from), ns::toUtf16(to));
    }
    void markBreaks() {
        if (!m_wide) {
            m_utf8 = Common::replaceContentStr(m_utf8);
            return;
        }
        m_units = ns::toUtf16(Common::replaceContentStr(ns::fromUtf16(m_units)));
    }
    std::u16string finish() && { return std::move(units()); }

private:
    std::string m_utf8;
    std::u16string m_units;
    bool m_wide = false;
};

}  // namespace

ChapterText::Result<std::string> ChapterText::locate(std::string_view body, const SourceInfo& source) {
    return locateIn(body, source).result;
}

ChapterText::Result<std::string> ChapterText::locate(std::string_view body, std::int64_t sourceCode) {
    const SourceInfo* source = sourceInfo(sourceCode);
    if (source == nullptr) {
        return noText(Failure::Missing);
    }
    return locate(body, *source);
}

bool ChapterText::isWholeAnswer(std::string_view body, const SourceInfo& source) {
    std::string decoded;
    if (!locateIn(body, source, &decoded).result) {
        return false;
    }
    return placeOf(source.chapterTextAt).form != Form::Marked || wholeMarkedAnswer(decoded);
}

bool ChapterText::isWholeAnswer(std::string_view body, std::int64_t sourceCode) {
    const SourceInfo* source = sourceInfo(sourceCode);
    return source != nullptr && isWholeAnswer(body, *source);
}

std::u16string ChapterText::clean(std::string_view text, CleaningChain chain) {
    WorkingText working(text);
    for (const CleaningStep& step : stepsOf(chain)) {
        switch (step.step) {
            case Step::BreakMarks:
                working.markBreaks();
                break;
            case Step::Replace:
                working.replace(step.from, step.to);
                break;
            case Step::Cleaner: {
                std::u16string& units = working.units();
                units = bookContentReplaceUrlOrSomeOthersStr::bookContentReplaceUrlOrSomeOthersStr(
                    std::u16string_view(units));
                break;
            }
            case Step::Html: {
                std::u16string& units = working.units();
                units = HtmlText::plainText(std::u16string_view(units));
                break;
            }
            case Step::Prefix:
                working.units().insert(0, ns::toUtf16(step.to));
                break;
        }
    }
    return std::move(working).finish();
}

ChapterText::Result<std::u16string> ChapterText::forPage(std::string_view body, const SourceInfo& source) {
    Located located = locateIn(body, source);
    if (!located.result) {
        return {std::nullopt, located.result.failure};
    }
    if (located.result.text->empty() && located.empty == EmptyText::MissingOnPage) {
        return {std::nullopt, Failure::Missing};
    }
    return {clean(*located.result.text, source.cleaning), Failure::Missing};
}
