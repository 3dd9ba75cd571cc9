#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/foundation/Value.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/DetailRecord.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

// One recommended book: a record of the source's kind, or (LeiDian) the list entry as it came.
using Recommendation = std::variant<std::shared_ptr<BookDetailModel>,
                                    std::shared_ptr<YiSouBookDetailModel>,
                                    std::shared_ptr<ZhuiShuDetailModel>,
                                    ns::Value>;

// What the head and summary cells show of a detail record, whatever its kind (a YiSou field the
// answer lacked reads as the empty text).
struct DetailRecordText {
    std::string name;
    std::string author;
    std::string status;
    std::string category;
    std::string desc;
    std::string coverUrl;
    std::string latestChapterName;
    std::string latestChapterTime;
};

DetailRecordText detailRecordText(const BookDetailModel& record);
DetailRecordText detailRecordText(const YiSouBookDetailModel& record);
DetailRecordText detailRecordText(const ZhuiShuDetailModel& record);
DetailRecordText detailRecordText(const LeiDianDetailModel& record);
// Nothing for a screen without a record.
std::optional<DetailRecordText> detailRecordText(const DetailRecord& record);

// A recommendation's name as the grid shows it and its cover address ("" for none).
struct RecommendationText {
    std::string name;
    std::string coverUrl;
    // Whether a cover is loaded at all (a LeiDian entry without "cover" shows the placeholder only).
    bool loadsCover = true;
};
RecommendationText recommendationText(const Recommendation& entry);
