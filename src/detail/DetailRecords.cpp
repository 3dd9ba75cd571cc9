/*
 * Converts each detail record kind into the common DetailRecordText the cells show, and each
 * recommendation alternative into a name and cover for the grid. Three kinds with plain string
 * fields share one field-by-field copy. The YiSou kind has optional fields, each read as empty
 * text when absent. The variant overloads dispatch through std::visit over a lambda set built by
 * Overloaded. A null shared pointer inside either variant yields no text or empty strings instead
 * of being dereferenced.
 */
#include "detail/DetailRecords.h"

#include "sources/text/HtmlText.h"

namespace {

// Inherits the call operator of every lambda given, so std::visit picks the one whose parameter
// matches the alternative held.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelt out for clang before 17, which does not deduce an aggregate's arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <class Record>
DetailRecordText plainRecordText(const Record& r) {
    // The braces initialise DetailRecordText's members by position, so this order must match the
    // struct's member order exactly.
    return {r.bookName,
            r.bookAuthor,
            r.bookStatus,
            r.bookCatory,
            r.bookDesc,
            r.bookCoverUrl,
            r.bookLasterChapterName,
            r.bookLasterChapterTime};
}

}  // namespace

DetailRecordText detailRecordText(const BookDetailModel& record) {
    return plainRecordText(record);
}

DetailRecordText detailRecordText(const ZhuiShuDetailModel& record) {
    return plainRecordText(record);
}

DetailRecordText detailRecordText(const LeiDianDetailModel& record) {
    return plainRecordText(record);
}

DetailRecordText detailRecordText(const YiSouBookDetailModel& r) {
    auto text = [](const std::optional<std::string>& value) { return value.value_or(std::string()); };
    return {text(r.bookName),
            text(r.bookAuthor),
            text(r.bookStatus),
            text(r.bookCatory),
            text(r.bookDesc),
            text(r.bookCoverUrl),
            text(r.bookLasterChapterName),
            text(r.bookLasterChapterTime)};
}

std::optional<DetailRecordText> detailRecordText(const DetailRecord& record) {
    return std::visit(
        Overloaded{[](std::monostate) -> std::optional<DetailRecordText> { return std::nullopt; },
                   [](const auto& typed) -> std::optional<DetailRecordText> {
                       // A variant holding a record kind whose pointer is null is treated like the
                       // monostate case: no text.
                       if (!typed) {
                           return std::nullopt;
                       }
                       return detailRecordText(*typed);
                   }},
        record);
}

RecommendationText recommendationText(const Recommendation& entry) {
    return std::visit(
        Overloaded{
            [](const std::shared_ptr<BookDetailModel>& r) {
                return RecommendationText{r ? r->bookName : "", r ? r->bookCoverUrl : ""};
            },
            [](const std::shared_ptr<YiSouBookDetailModel>& r) {
                return RecommendationText{r ? r->tuiJianBookName.value_or("") : "",
                                          r ? r->tuiJianBookCover.value_or("") : ""};
            },
            [](const std::shared_ptr<ZhuiShuDetailModel>& r) {
                return RecommendationText{r ? r->bookName : "", r ? r->bookCoverUrl : ""};
            },
            [](const ns::Value& dictionary) {
                // The service marks names up; the grid shows them as plain text. A value of another
                // type than text counts as missing.
                RecommendationText text;
                const ns::Value* name = dictionary.isDictionary() ? dictionary.find("name") : nullptr;
                // A missing name, a non-dictionary entry or a name that is not text all show "暂无"
                // rather than an empty label.
                text.name = name && name->isString() ? HtmlText::plainText(*name->asString()) : "暂无";
                const ns::Value* cover = dictionary.isDictionary() ? dictionary.find("cover") : nullptr;
                // When false, the grid requests no cover and keeps only the placeholder; coverUrl
                // is then empty.
                text.loadsCover = cover && cover->isString();
                text.coverUrl = text.loadsCover ? *cover->asString() : "";
                return text;
            },
        },
        entry);
}
