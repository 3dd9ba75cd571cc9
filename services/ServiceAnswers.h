#pragma once

#include "RequestLog.h"
#include "SampleLibrary.h"
#include "ServiceRole.h"

#include <mutex>
#include <string>

namespace services {

struct Answer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    // Images are sent as they are; text answers are compressed when the request accepts it.
    bool compressible = true;
};

// The answers of the outside services, from the sample library, in the formats the application
// reads: JSON in UTF-8, the source-3 detail and chapter text in GB18030, PNG covers.
class ServiceAnswers {
public:
    explicit ServiceAnswers(SampleLibrary& library) : m_library(library) {}

    Answer answer(ServiceRole role, const RecordedRequest& request) const;

    // The version the store lookup reports for every application id.
    void setStoreVersion(std::string version);
    std::string storeVersion() const;

    static constexpr const char* kDefaultStoreVersion = "1.0.0";

    // The online parameters the analytics service hands out, as the text of a JSON object. False
    // (nothing changed) when the text is not a JSON object.
    bool setOnlineParameters(const std::string& jsonObject);
    std::string onlineParameters() const;

    static constexpr const char* kDefaultOnlineParameters = "{}";

    // Source-3 chapters whose number is a multiple of this come in three pieces: the head, the text
    // closed by "}]}", and a tail the reader does not show.
    static constexpr int kThreePieceEvery = 5;

private:
    Answer webSearch(const RecordedRequest& request) const;
    Answer souGou(const RecordedRequest& request) const;
    Answer yiSou(const RecordedRequest& request) const;
    Answer zhuiShu(const RecordedRequest& request) const;
    Answer zhuiShuChapter(const RecordedRequest& request) const;
    Answer leiDian(const RecordedRequest& request) const;
    Answer cover(const RecordedRequest& request) const;
    Answer storeLookup(const RecordedRequest& request) const;
    Answer forum(const RecordedRequest& request) const;
    Answer keywords(const RecordedRequest& request) const;
    Answer analytics(const RecordedRequest& request) const;

    SampleLibrary& m_library;
    mutable std::mutex m_lock;
    std::string m_storeVersion = kDefaultStoreVersion;
    std::string m_onlineParameters = kDefaultOnlineParameters;
};

// A 404 answer with a short JSON body.
Answer notFound(std::string_view what);

}  // namespace services
