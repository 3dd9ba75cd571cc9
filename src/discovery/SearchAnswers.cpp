#include "discovery/SearchAnswers.h"

#include "core/Common.h"
#include "discovery/RowText.h"
#include "sources/text/HtmlText.h"

namespace search_answers {

namespace {

// The entries of a list answer: the list under `key` of a non-empty dictionary; nothing for an
// answer that is not such a dictionary, and no entries when the list is not an array.
std::optional<ns::Value::Array> listOf(const std::optional<ns::Value>& answer, const char* key) {
    if (!answer || !answer->isDictionary() || answer->empty() || !answer->has(key)) {
        return std::nullopt;
    }
    return (*answer)[key].elements();
}

// The title of an entry under `key` when it has one and holds no filter word.
bool acceptable(const ns::Value& entry, const char* key, bool fromHtml = false) {
    if (!entry.isDictionary()) {
        return false;
    }
    std::optional<std::string> title = row_text::textOf(entry[key]);
    if (!title) {
        return false;
    }
    // Marked-up names are judged by the text the row shows, so markup cannot split a filter word.
    return !Common::isFilterWord(fromHtml ? HtmlText::plainText(*title) : *title);
}

Page accepted(const ns::Value::Array& books, const char* titleKey) {
    Page page;
    page.entries = books.size();
    for (const ns::Value& book : books) {
        if (acceptable(book, titleKey)) {
            page.books.push_back(book);
        }
    }
    return page;
}

}  // namespace

std::optional<Page> read(int source, const std::optional<ns::Value>& answer) {
    switch (source) {
        case 5:
            if (auto books = listOf(answer, "books")) {
                return accepted(*books, "title");
            }
            return std::nullopt;
        case 4:
            if (auto books = listOf(answer, "all_book_items")) {
                return accepted(*books, "name");
            }
            return std::nullopt;
        case 6: {
            std::optional<ns::Value::Array> books = listOf(answer, "data");
            if (!books) {
                return std::nullopt;
            }
            Page page;
            page.entries = books->size();
            for (const ns::Value& book : *books) {
                if (!book.isDictionary() || !book.has("name")) {
                    continue;
                }
                ++page.named;
                if (acceptable(book, "name", true)) {
                    page.books.push_back(book);
                }
            }
            return page;
        }
        case 3:
            if (!answer || !answer->isArray()) {
                return std::nullopt;
            }
            return accepted(answer->elements(), "book");
        default:
            return std::nullopt;
    }
}

}  // namespace search_answers
