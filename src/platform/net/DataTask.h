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
// A task of the HTTP client judges the answer as a request operation does: a transport error, or a
// status outside 200–299, is a failure (the error then comes with the body and the answer). Every
// data task the application makes is one, so no caller can read an error page as an answer.
class DataTask : public std::enable_shared_from_this<DataTask> {
public:
    using Ptr = std::shared_ptr<DataTask>;
    using Completion = std::function<void(const std::string& data,
                                          const std::optional<HttpResponse>& response,
                                          const std::optional<Error>& error)>;
    enum class State { Suspended, Running, Canceling, Completed };
    // What completes with an error.
    enum class Failures {
        TransportOrStatus,  // the HTTP client's rule
        TransportOnly,      // a bare URL session's task: the caller looks at the status (a web view)
    };

    static Ptr make(HttpRequest request,
                    Completion completion,
                    Failures failures = Failures::TransportOrStatus);
    // A GET of `address` with the client's default header fields.
    static Ptr make(std::string_view address,
                    Completion completion,
                    Failures failures = Failures::TransportOrStatus);

    const HttpRequest& request() const { return m_request; }
    // Starts a suspended task; does nothing afterwards.
    void resume();
    // Stops the task; its completion then reports Cancelled (also when it never started).
    void cancel();
    State state() const;

private:
    DataTask(HttpRequest request, Completion completion, Failures failures);
    void completed(TransferResult result);

    HttpRequest m_request;
    Completion m_completion;
    const Failures m_failures;
    mutable ns::Mutex m_mutex;
    State m_state GUARDED_BY(m_mutex) = State::Suspended;
    Transport::Id m_transferId GUARDED_BY(m_mutex) = 0;
};

}  // namespace net
