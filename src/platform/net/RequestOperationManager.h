#pragma once

#include <string_view>

#include "platform/net/RequestOperation.h"
#include "platform/net/RequestSerializer.h"

namespace net {

// Makes and starts request operations with one serializer's header fields, as the platform's
// request-operation manager. Cheap: make one per call when calls must not share settings.
class RequestOperationManager {
public:
    RequestSerializer requestSerializer;
    // Accept https answers whose certificate does not verify.
    bool allowInvalidCertificates = false;

    // An operation for the request, not started.
    RequestOperation::Ptr operationWithRequest(HttpRequest request,
                                               RequestOperation::Success success,
                                               RequestOperation::Failure failure) const;
    // A GET of `address` with the serializer's fields, started at once. An address that cannot be
    // formed gives an operation that fails with BadURL.
    RequestOperation::Ptr GET(std::string_view address,
                              RequestOperation::Success success,
                              RequestOperation::Failure failure) const;
};

}  // namespace net
