/*
 * Blocks the caller on a condition variable until the shared transport's completion handler hands
 * over the result, then returns it without judging the status.
 */
#include "platform/net/SynchronousRequest.h"

#include <condition_variable>
#include <memory>

#include "platform/foundation/MutexLock.h"
#include "platform/net/Transport.h"

namespace net {

SynchronousResult sendSynchronousRequest(const HttpRequest& request) {
    struct Shared {
        ns::Mutex mutex;
        // condition_variable_any waits on the annotated lock itself.
        std::condition_variable_any done;
        std::optional<TransferResult> result GUARDED_BY(mutex);
    };
    // Heap-shared so the handler can still notify after this function has taken the result and
    // returned.
    auto shared = std::make_shared<Shared>();
    Transport::Handlers handlers;
    handlers.onComplete = [shared](TransferResult result) {
        {
            ns::MutexLock lock(shared->mutex);
            shared->result = std::move(result);
        }
        shared->done.notify_all();
    };
    Transport::shared().start(request, std::move(handlers));
    ns::MutexLock lock(shared->mutex);
    // The loop covers spurious wake-ups; only a stored result ends the wait.
    while (!shared->result) {
        shared->done.wait(lock);
    }
    SynchronousResult out;
    out.response = std::move(shared->result->response);
    out.data = std::move(shared->result->body);
    out.error = std::move(shared->result->error);
    return out;
}

}  // namespace net
