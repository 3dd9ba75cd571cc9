#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Mutex.h"
#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Transport.h"

namespace net {

// A data task of a URL session with the default configuration: made suspended, started by
// resume(), its completion called once on the main queue with the body, the answer and an error.
// Unlike a request operation, a task does not judge the status: a 404 answer completes without an
// error (the caller looks at the status).
class DataTask : public std::enable_shared_from_this<DataTask> {
public:
    using Ptr = std::shared_ptr<DataTask>;
    using Completion = std::function<void(const std::string& data,
                                          const std::optional<HttpResponse>& response,
                                          const std::optional<Error>& error)>;
    enum class State { Suspended, Running, Canceling, Completed };

    static Ptr make(HttpRequest request, Completion completion);
    // A GET of `address` with the client's default header fields.
    static Ptr make(std::string_view address, Completion completion);

    const HttpRequest& request() const { return m_request; }
    // Starts a suspended task; does nothing afterwards.
    void resume();
    // Stops the task; its completion then reports Cancelled (also when it never started).
    void cancel();
    State state() const;

private:
    DataTask(HttpRequest request, Completion completion);
    void completed(TransferResult result);

    HttpRequest m_request;
    Completion m_completion;
    mutable ns::Mutex m_mutex;
    State m_state GUARDED_BY(m_mutex) = State::Suspended;
    Transport::Id m_transferId GUARDED_BY(m_mutex) = 0;
};

}  // namespace net
