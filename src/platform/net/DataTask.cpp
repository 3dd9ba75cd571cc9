/*
 * A task starts Suspended and owns its request and completion. resume() hands the request to the
 * shared transport, whose completion handler keeps the task alive through a strong reference;
 * cancel() either asks the transport to stop a running transfer or, for a task that never started,
 * posts a Cancelled result itself. Both routes end in completed(), which applies the status rule
 * and then, on the main queue, marks the task Completed under the mutex and calls the completion.
 */
#include "platform/net/DataTask.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/MutexLock.h"
#include "platform/net/RequestSerializer.h"

namespace net {

DataTask::DataTask(HttpRequest request, Completion completion, Failures failures)
    : m_request(std::move(request)), m_completion(std::move(completion)), m_failures(failures) {}

DataTask::Ptr DataTask::make(HttpRequest request, Completion completion, Failures failures) {
    // The constructor is private, so a task only exists inside a shared_ptr; shared_from_this() in
    // resume, cancel and completed depends on that.
    return Ptr(new DataTask(std::move(request), std::move(completion), failures));
}

DataTask::Ptr DataTask::make(std::string_view address, Completion completion, Failures failures) {
    return make(RequestSerializer().requestWithMethod("GET", address), std::move(completion), failures);
}

DataTask::State DataTask::state() const {
    ns::MutexLock lock(m_mutex);
    return m_state;
}

void DataTask::resume() {
    ns::MutexLock lock(m_mutex);
    if (m_state != State::Suspended) {
        return;
    }
    m_state = State::Running;
    Transport::Handlers handlers;
    handlers.onComplete = [task = shared_from_this()](TransferResult result) {
        task->completed(std::move(result));
    };
    m_transferId = Transport::shared().start(m_request, std::move(handlers));
}

void DataTask::cancel() {
    ns::MutexLock lock(m_mutex);
    // A running transfer reports back through the handler set in resume, so nothing is posted
    // here.
    if (m_state == State::Running) {
        m_state = State::Canceling;
        Transport::shared().cancel(m_transferId);
        return;
    }
    if (m_state != State::Suspended) {
        return;
    }
    m_state = State::Canceling;
    TransferResult result;
    result.error = makeError(ErrorCode::Cancelled);
    ns::dispatchMain([task = shared_from_this(), result = std::move(result)]() mutable {
        task->completed(std::move(result));
    });
}

void DataTask::completed(TransferResult result) {
    // m_failures is const, so it is read without the lock. A 404 with no transport error gets
    // BadServerResponse, statusCode 404 and "Request failed: (404)", and the body and answer are
    // still passed on.
    if (m_failures == Failures::TransportOrStatus && !result.error && result.response &&
        !result.response->isSuccess()) {
        result.error = statusError(result.response->statusCode);
    }
    ns::dispatchMain([task = shared_from_this(), result = std::move(result)] {
        {
            ns::MutexLock lock(task->m_mutex);
            // A second result arriving after the first one is dropped, so the completion runs at
            // most once.
            if (task->m_state == State::Completed) {
                return;
            }
            task->m_state = State::Completed;
        }
        // Moved out so the completion, and whatever it captures, is released after this call, and
        // it runs outside the lock.
        auto completion = std::move(task->m_completion);
        if (completion) {
            completion(result.body, result.response, result.error);
        }
    });
}

}  // namespace net
