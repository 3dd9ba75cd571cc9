#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"

namespace net {

// How one exchange ended. `response` is set once the answer's status and header fields arrived
// (also when the transfer failed later); `body` holds the decoded body unless a data handler took
// it.
struct TransferResult {
    std::optional<HttpResponse> response;
    std::string body;
    std::optional<Error> error;
};

// The client's network threads: a few libcurl multi handles that run every transfer of the process.
// Transfers are routed through the HostTable (CURLOPT_CONNECT_TO keeps the outside host in the Host
// field) and may only open sockets to the loopback interface; no proxy is ever used and redirects
// are not followed. Answers are decoded from gzip or deflate. An answer that stops short fails, even
// when the connection ended cleanly: a body shorter than its Content-Length (NetworkConnectionLost)
// or a compressed body whose stream does not reach its end (CannotDecodeContentData).
//
// Handlers run on the transfer's network thread and must return quickly; the request classes above
// this one hand their results to the main queue. onComplete runs exactly once per started transfer,
// also for a transfer that is refused before it starts or is cancelled.
class Transport {
public:
    using Id = std::uint64_t;

    struct Handlers {
        // Status and header fields of the answer, before its body.
        std::function<void(const HttpResponse&)> onResponse;
        // Each decoded piece of the body; answering false fails the transfer with CannotWriteToFile.
        // Without this handler the body is collected in the result.
        std::function<bool(std::string_view)> onData;
        // Bytes received so far (before decoding) and the expected total (-1 when unknown).
        std::function<void(long long received, long long expected)> onProgress;
        std::function<void(TransferResult)> onComplete;
    };

    static Transport& shared();

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    ~Transport();

    // Starts a transfer. Any thread.
    Id start(const HttpRequest& request, Handlers handlers);
    // Stops a transfer that has not completed; it completes with Cancelled. Any thread.
    void cancel(Id id);

    // Transfers started whose completion handler has not been called yet (for tests and diagnostics).
    std::size_t activeTransferCount() const;

    struct State;

private:
    Transport();
    std::unique_ptr<State> m_state;
};

}  // namespace net
