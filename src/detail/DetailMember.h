#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/BookSource.h"
#include "detail/DetailRecords.h"
#include "platform/gfx/Geometry.h"
#include "platform/net/RequestOperation.h"
#include "sources/requests/BookRequests.h"

class DetailFirstCollectionViewCell;
class DetailSecondCollectionViewCell;
class RecommendBookCollectionViewCell;

// What a member's requests are made from: the screen's opening ids and name, and the record the
// detail answer brought (if any).
struct DetailRequestInput {
    std::array<std::string, 2> ids;
    std::string bookName;
    const DetailRecord* record = nullptr;
};

using DetailRequest = net::RequestOperation::Ptr (*)(NetWorkCompletion completion,
                                                     const DetailRequestInput& input);

// What a recommendation's tap sets on the new screen of the same member.
struct DetailOpening {
    std::array<std::string, 2> ids;
    std::string bookName;
};

// Everything in which the four detail screens differ. Functions a member has no use for are null.
struct DetailMember {
    BookSource source;
    // The head cell's index of the record kind.
    std::int32_t detailType;
    gfx::Size recommendationSize;
    // The grid shows at most this many recommendations.
    std::optional<std::size_t> recommendationLimit;

    DetailRequest detailRequest;
    // Makes the record of a detail answer; false (the record untouched) when the answer lacks it.
    bool (*readDetail)(const ns::Value& answer, DetailRecord& record);
    // Whether the shelf check follows a detail answer that held no record.
    bool shelfCheckWithoutRecord;
    // Recommendations the detail answer itself carries.
    void (*recommendationsInDetail)(const ns::Value& answer, std::vector<Recommendation>& into);
    // The catalogue's own request; null where the detail answer holds the catalogue.
    DetailRequest catalogueRequest;
    // Reads what a catalogue answer adds to the record.
    void (*readCatalogueExtras)(const ns::Value& answer, DetailRecord& record);

    DetailRequest recommendationRequest;
    // Whether the recommendation request is sent beside the detail request when the view loads
    // (else after the catalogue request).
    bool recommendationsAtLoad;
    // Whether a failed recommendation request shows the failure report.
    bool reportsFailedRecommendations;
    void (*readRecommendations)(const ns::Value& answer, std::vector<Recommendation>& into);

    void (*setHead)(DetailFirstCollectionViewCell& cell, const DetailRecord& record);
    void (*setSummary)(DetailSecondCollectionViewCell& cell, const DetailRecord& record);
    void (*setRecommendation)(RecommendBookCollectionViewCell& cell, const Recommendation& entry);
    DetailOpening (*openingOf)(const Recommendation& entry);
};

const DetailMember& detailMember(BookSource source);

// The LeiDian recommendations' category: "玄幻" without a record or for a book of category "未知".
std::string leiDianRecommendationCategory(const DetailRecord& record);
