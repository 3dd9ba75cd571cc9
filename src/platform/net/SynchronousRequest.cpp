#include "platform/net/SynchronousRequest.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/net/Transport.h"

namespace net {

SynchronousResult sendSynchronousRequest(const HttpRequest& request) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<TransferResult> result;
    };
    auto shared = std::make_shared<Shared>();
    Transport::Handlers handlers;
    handlers.onComplete = [shared](TransferResult result) {
        {
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
        }
        shared->done.notify_all();
    };
    Transport::shared().start(request, std::move(handlers));
    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return shared->result.has_value(); });
    SynchronousResult out;
    out.response = std::move(shared->result->response);
    out.data = std::move(shared->result->body);
    out.error = std::move(shared->result->error);
    return out;
}

}  // namespace net
