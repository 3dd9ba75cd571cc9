/*
 * Holds the table of the four members the detail screen is built from, plus helpers that read
 * answers and hand typed records to the cells. Each entry gives its source's requests and how the
 * detail answer becomes a DetailRecord. It also says where recommendations come from: their own
 * request, or lists inside the YiSou detail answer. Each entry also says how a catalogue answer
 * adds to the record and which cell setter takes which alternative of the record variants.
 * detailMember finds an entry by source, and leiDianRecommendationCategory derives the category
 * for the LeiDian recommendation request.
 */
#include "detail/DetailMember.h"

#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/DetailRecordSlots.h"
#include "detail/DetailSecondCollectionViewCell.h"
#include "detail/RecommendBookCollectionViewCell.h"
#include "sources/NetWork.h"

namespace {

using enum BookSource;

// Answers are read by the rule that a key whose value has another type than the one expected
// counts as missing: a list that is not a list has no entries, an entry that is not a dictionary
// is skipped.
const ns::Value* dictionaryAt(const ns::Value& answer, std::string_view key) {
    // The answer and the value under the key must both be dictionaries. For example, {"book": [
    // ... ]} gives null, so SouGou's readDetail returns false.
    const ns::Value* value = answer.isDictionary() ? answer.find(key) : nullptr;
    return value && value->isDictionary() ? value : nullptr;
}

template <class Each>
void eachDictionary(const ns::Value* list, Each each) {
    // A null list or one that is not an array gives no calls. Elements that are not dictionaries
    // are skipped, so [{...}, 3, {...}] calls `each` twice.
    if (!list || !list->isArray()) {
        return;
    }
    for (const ns::Value& element : list->elements()) {
        if (element.isDictionary()) {
            each(element);
        }
    }
}

// Unlike dictionaryAt, this does not check the value's type; eachDictionary rejects anything that
// is not an array.
const ns::Value* listAt(const ns::Value& answer, std::string_view key) {
    return answer.isDictionary() ? answer.find(key) : nullptr;
}

// get_if yields null when the variant holds another alternative.
template <class Record>
const std::shared_ptr<Record>* recordOf(const DetailRecord& record) {
    return std::get_if<std::shared_ptr<Record>>(&record);
}

template <class Record>
const std::shared_ptr<Record>* entryOf(const Recommendation& entry) {
    return std::get_if<std::shared_ptr<Record>>(&entry);
}

// The cell setters of one record kind; a screen without a record gives the cells nothing.
template <class Record>
std::shared_ptr<Record> typedRecord(const DetailRecord& record) {
    // The result is null when the variant holds another kind, and also when the held pointer is
    // itself null.
    const auto* typed = recordOf<Record>(record);
    return typed ? *typed : nullptr;
}

// The head and summary setters of one record kind, for the table's entries: a screen without a
// record gives the cells nothing.
template <class Cell, class Record, void (DetailRecordSlots::*Set)(std::shared_ptr<Record>)>
void setRecordOf(Cell& cell, const DetailRecord& record) {
    (cell.*Set)(typedRecord<Record>(record));
}

// The recommendation setter of one record kind.
template <class Record, void (RecommendBookCollectionViewCell::*Set)(std::shared_ptr<Record>)>
void setRecommendationOf(RecommendBookCollectionViewCell& cell, const Recommendation& entry) {
    // An entry of another kind hands the setter a null pointer, which clears the cell rather than
    // leaving the previous entry shown.
    const auto* record = entryOf<Record>(entry);
    (cell.*Set)(record ? *record : nullptr);
}

// ----- SouGou -----

DetailOpening souGouOpening(const Recommendation& entry) {
    const auto* record = entryOf<BookDetailModel>(entry);
    // Both a different alternative and a null pointer give an empty opening.
    if (!record || !*record) {
        return {};
    }
    return {{(*record)->bookID, (*record)->bookMD}, (*record)->bookName};
}

// ----- YiSou -----

void yiSouRecommendationsInDetail(const ns::Value& answer, std::vector<Recommendation>& into) {
    // Entries from "cate_book_items" come first, then those from "rec_items". Both are appended
    // after whatever `into` already holds.
    for (const char* key : {"cate_book_items", "rec_items"}) {
        eachDictionary(listAt(answer, key), [&](const ns::Value& element) {
            into.emplace_back(std::make_shared<YiSouBookDetailModel>(element, 2));
        });
    }
}

DetailOpening yiSouOpening(const Recommendation& entry) {
    const auto* record = entryOf<YiSouBookDetailModel>(entry);
    if (!record || !*record) {
        return {};
    }
    // Missing optional fields become empty strings rather than preventing the opening.
    return {{(*record)->tuiJianBookGID.value_or(""), ""}, (*record)->tuiJianBookName.value_or("")};
}

// ----- ZhuiShu -----

DetailOpening zhuiShuOpening(const Recommendation& entry) {
    const auto* record = entryOf<ZhuiShuDetailModel>(entry);
    if (!record || !*record) {
        return {};
    }
    return {{(*record)->bookTocID, ""}, (*record)->bookName};
}

// ----- LeiDian -----

DetailOpening leiDianOpening(const Recommendation& entry) {
    const auto* dictionary = std::get_if<ns::Value>(&entry);
    // An entry that is not a dictionary still gives an opening: an empty id and the placeholder
    // name.
    if (!dictionary || !dictionary->isDictionary()) {
        return {{"", ""}, "暂无"};
    }
    const ns::Value* id = dictionary->find("id");
    const ns::Value* name = dictionary->find("name");
    // The name goes on as the service wrote it, markup and all: the screen it opens keys the book
    // by it.
    return {{id && (id->isString() || id->isNumber()) ? id->stringValue() : "", ""},
            name && name->isString() ? *name->asString() : "暂无"};
}

// The entries' order matches their detailType values 0 to 3, which is also the index order the
// head cell's sendAction checks records by. Only ZhuiShu and LeiDian cap their recommendations at
// 12.
const std::array<DetailMember, 4> kMembers = {{
    {
        .source = SouGou,
        .detailType = 0,
        .recommendationSize = {55, 95},
        .recommendationLimit = std::nullopt,
        .detailRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                // ids[0] and ids[1] are the SouGou screen's opening ids, its bookId and bookMd.
                return NetWork::getSouGouBookDetail(std::move(done), in.ids[0], in.ids[1]);
            },
        .readDetail =
            [](const ns::Value& answer, DetailRecord& record) {
                // Without a dictionary under "book", the record is left untouched and the detail
                // is reported as not read.
                const ns::Value* book = dictionaryAt(answer, "book");
                if (!book) {
                    return false;
                }
                record = std::make_shared<BookDetailModel>(*book, 1);
                return true;
            },
        .shelfCheckWithoutRecord = false,
        .recommendationsInDetail = nullptr,
        .catalogueRequest = nullptr,
        .readCatalogueExtras = nullptr,
        .recommendationRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getSouGouBookTuiJianList(std::move(done), in.ids[0], in.bookName);
            },
        .recommendationsAtLoad = true,
        .reportsFailedRecommendations = false,
        .readRecommendations =
            [](const ns::Value& answer, std::vector<Recommendation>& into) {
                eachDictionary(&answer, [&](const ns::Value& element) {
                    into.emplace_back(std::make_shared<BookDetailModel>(element, 0));
                });
            },
        .setHead =
            &setRecordOf<DetailFirstCollectionViewCell, BookDetailModel, &DetailRecordSlots::setBookInfo>,
        .setSummary =
            &setRecordOf<DetailSecondCollectionViewCell, BookDetailModel, &DetailRecordSlots::setBookInfo>,
        .setRecommendation =
            &setRecommendationOf<BookDetailModel, &RecommendBookCollectionViewCell::setBookModel>,
        .openingOf = &souGouOpening,
    },
    {
        .source = YiSou,
        .detailType = 1,
        .recommendationSize = {55, 90},
        .recommendationLimit = std::nullopt,
        .detailRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getYiSouBookDetail(std::move(done), in.ids[0]);
            },
        .readDetail =
            [](const ns::Value& answer, DetailRecord& record) {
                // YiSou's detail reading always succeeds: an answer that is not a dictionary is
                // replaced by an empty dictionary.
                record = std::make_shared<YiSouBookDetailModel>(
                    answer.isDictionary() ? answer : ns::Value::dictionary(), 1);
                return true;
            },
        .shelfCheckWithoutRecord = true,
        .recommendationsInDetail = &yiSouRecommendationsInDetail,
        .catalogueRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                // The YiSou catalogue takes its ids from the detail record, not from the opening
                // ids. Before a YiSou record exists, both ids are sent as empty strings, so this
                // request depends on the detail answer having been read first.
                auto record = in.record ? typedRecord<YiSouBookDetailModel>(*in.record) : nullptr;
                return NetWork::getYiSouBookMuLuList(std::move(done),
                                                     record ? record->bookGID.value_or("") : "",
                                                     record ? record->bookNID.value_or("") : "");
            },
        .readCatalogueExtras = nullptr,
        .recommendationRequest = nullptr,
        .recommendationsAtLoad = false,
        .reportsFailedRecommendations = false,
        .readRecommendations = nullptr,
        .setHead = &setRecordOf<DetailFirstCollectionViewCell,
                                YiSouBookDetailModel,
                                &DetailRecordSlots::setYiSouBookInfo>,
        .setSummary = &setRecordOf<DetailSecondCollectionViewCell,
                                   YiSouBookDetailModel,
                                   &DetailRecordSlots::setYiSouBookInfo>,
        .setRecommendation =
            &setRecommendationOf<YiSouBookDetailModel, &RecommendBookCollectionViewCell::setYiSouBookModel>,
        .openingOf = &yiSouOpening,
    },
    {
        .source = ZhuiShu,
        .detailType = 2,
        .recommendationSize = {55, 90},
        .recommendationLimit = 12,
        .detailRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getZhuiShuBookInFo(std::move(done), in.ids[0]);
            },
        .readDetail =
            [](const ns::Value& answer, DetailRecord& record) {
                // As with YiSou, reading always succeeds and builds a record even from an empty
                // dictionary.
                record = std::make_shared<ZhuiShuDetailModel>(
                    answer.isDictionary() ? answer : ns::Value::dictionary());
                return true;
            },
        .shelfCheckWithoutRecord = true,
        .recommendationsInDetail = nullptr,
        .catalogueRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getZhuiShuBookMuLu(std::move(done), in.ids[0]);
            },
        .readCatalogueExtras =
            [](const ns::Value& answer, DetailRecord& record) {
                // The book id stands in "mixToc" in some answers and beside it in others.
                auto typed = typedRecord<ZhuiShuDetailModel>(record);
                // Nothing changes unless the record is a ZhuiShu one and the answer holds a
                // "mixToc" dictionary. When mixTocBookID finds no id, the record keeps its earlier
                // bookID.
                if (!typed || !dictionaryAt(answer, "mixToc")) {
                    return;
                }
                if (auto id = NetWork::mixTocBookID(answer)) {
                    typed->bookID = *id;
                }
            },
        .recommendationRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getZhuiShuBookRecommend(std::move(done), in.ids[0]);
            },
        .recommendationsAtLoad = false,
        .reportsFailedRecommendations = true,
        .readRecommendations =
            [](const ns::Value& answer, std::vector<Recommendation>& into) {
                // Only dictionary entries of the "books" list become ZhuiShu records.
                eachDictionary(listAt(answer, "books"), [&](const ns::Value& element) {
                    into.emplace_back(std::make_shared<ZhuiShuDetailModel>(element));
                });
            },
        .setHead = &setRecordOf<DetailFirstCollectionViewCell,
                                ZhuiShuDetailModel,
                                &DetailRecordSlots::setZhuiShuBookInfo>,
        .setSummary = &setRecordOf<DetailSecondCollectionViewCell,
                                   ZhuiShuDetailModel,
                                   &DetailRecordSlots::setZhuiShuBookInfo>,
        .setRecommendation =
            &setRecommendationOf<ZhuiShuDetailModel, &RecommendBookCollectionViewCell::setZhuiShuBookInfo>,
        .openingOf = &zhuiShuOpening,
    },
    {
        .source = LeiDian,
        .detailType = 3,
        .recommendationSize = {55, 90},
        .recommendationLimit = 12,
        .detailRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getLeiDianBookInFo(std::move(done), in.ids[0]);
            },
        .readDetail =
            [](const ns::Value& answer, DetailRecord& record) {
                // The book must sit at data.book; if either level is missing or is not a
                // dictionary, the detail is not read.
                const ns::Value* data = dictionaryAt(answer, "data");
                const ns::Value* book = data ? dictionaryAt(*data, "book") : nullptr;
                if (!book) {
                    return false;
                }
                record = std::make_shared<LeiDianDetailModel>(*book);
                return true;
            },
        .shelfCheckWithoutRecord = true,
        .recommendationsInDetail = nullptr,
        .catalogueRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                return NetWork::getLeiDianBookMuLu(std::move(done), in.ids[0]);
            },
        .readCatalogueExtras = nullptr,
        .recommendationRequest =
            [](NetWorkCompletion done, const DetailRequestInput& in) {
                // Without a record, a default DetailRecord is passed;
                // leiDianRecommendationCategory then falls back to its fixed category unless that
                // default holds a LeiDian record.
                return NetWork::getLeiDianBookRecommend(
                    std::move(done), leiDianRecommendationCategory(in.record ? *in.record : DetailRecord{}));
            },
        .recommendationsAtLoad = false,
        .reportsFailedRecommendations = true,
        .readRecommendations =
            [](const ns::Value& answer, std::vector<Recommendation>& into) {
                // LeiDian recommendations are stored as the raw dictionaries, not as model
                // records; leiDianOpening and the setter below read them as such.
                eachDictionary(listAt(answer, "data"),
                               [&](const ns::Value& element) { into.emplace_back(element); });
            },
        .setHead = &setRecordOf<DetailFirstCollectionViewCell,
                                LeiDianDetailModel,
                                &DetailRecordSlots::setLeiDianBookInfo>,
        .setSummary = &setRecordOf<DetailSecondCollectionViewCell,
                                   LeiDianDetailModel,
                                   &DetailRecordSlots::setLeiDianBookInfo>,
        .setRecommendation =
            [](RecommendBookCollectionViewCell& cell, const Recommendation& entry) {
                const auto* dictionary = std::get_if<ns::Value>(&entry);
                // An entry that is not an ns::Value hands the cell an empty dictionary.
                cell.setLeiDianBookDic(dictionary ? *dictionary : ns::Value::dictionary());
            },
        .openingOf = &leiDianOpening,
    },
}};

}  // namespace

const DetailMember& detailMember(BookSource source) {
    for (const DetailMember& member : kMembers) {
        if (member.source == source) {
            return member;
        }
    }
    // A source with no entry falls back to the first entry, SouGou's.
    return kMembers[0];
}

std::string leiDianRecommendationCategory(const DetailRecord& record) {
    auto typed = typedRecord<LeiDianDetailModel>(record);
    // A missing LeiDian record, a null pointer or the category "未知" all give "玄幻". Any other
    // category, the empty string included, is passed through as stored.
    if (!typed || typed->bookCatory == "未知") {
        return "玄幻";
    }
    return typed->bookCatory;
}
