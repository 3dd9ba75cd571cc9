#pragma once

#include <optional>
#include <string>

#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"

namespace net {

struct SynchronousResult {
    std::optional<HttpResponse> response;
    std::string data;
    std::optional<Error> error;
};

// Sends the request and blocks the calling thread until the answer is in or the request's time-out
// passed, as a synchronous URL connection. The status is not judged (a 404 answer has no error).
// Any thread; on the main thread it holds up the run loop for as long as it waits.
SynchronousResult sendSynchronousRequest(const HttpRequest& request);

}  // namespace net
