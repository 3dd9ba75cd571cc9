/*
 * Runs one HTTP request on the shared Transport and turns its outcome into one main-queue
 * callback. main() sets up the transport handlers and starts the transfer under m_resultMutex, so
 * that cancel() either stops the start or cancels the started transfer. transferCompleted(), on
 * the network thread, judges the answer and, with an output file and a good answer, passes the
 * file work to a global worker; storeResult() records the outcome before finish(). Finishing fires
 * the completion block set in the constructor, which posts deliverOnMain() to call the success or
 * failure block and then the finish observers. The output-file members are used first by the
 * network thread and, after completion, by that worker.
 */
#include "platform/net/RequestOperation.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/MutexLock.h"

namespace net {

namespace {

// Bodies up to this size bound for an output file wait in memory and are written whole by a worker;
// a longer one is streamed into its temporary file as it arrives, so memory stays bounded.
constexpr std::size_t kOutputMemoryLimit = std::size_t{1} << 20;

// Names a sibling of the output path that differs per process and per call, e.g. "a.bin" in
// process 1234 gives "a.bin.part-1234-0", then "a.bin.part-1234-1"; the atomic counter keeps
// concurrent callers from getting the same name.
std::string temporaryPathFor(const std::string& path) {
    static std::atomic<unsigned long long> counter = 0;
    return path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

// Built with new because the constructor is protected; the shared_ptr owner made here is what
// self() depends on.
RequestOperation::Ptr RequestOperation::make(HttpRequest request) {
    return Ptr(new RequestOperation(std::move(request)));
}

RequestOperation::RequestOperation(HttpRequest request) : m_request(std::move(request)) {
    // Whatever way the operation finishes (answer, cancel before it ran, its queue going away), the
    // blocks run once, on the main queue.
    ns::Operation::setCompletionBlock([this] {
        // Resolved when the block runs, so the operation must still be owned by a shared_ptr then;
        // the captured copy keeps it alive until deliverOnMain has run.
        auto operation = self();
        ns::dispatchMain([operation] { operation->deliverOnMain(); });
    });
}

// Works only on an object owned by a shared_ptr, as make() ensures, and so not during
// construction.
std::shared_ptr<RequestOperation> RequestOperation::self() {
    return std::static_pointer_cast<RequestOperation>(shared_from_this());
}

// Either block may be empty; deliverOnMain then calls nothing for that outcome.
void RequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void RequestOperation::setDownloadProgressBlock(Progress progress) {
    m_progress = std::move(progress);
}

void RequestOperation::setOutputFile(std::string path) {
    m_outputFile = std::move(path);
}

void RequestOperation::addFinishObserver(std::function<void(RequestOperation&)> observer) {
    m_finishObservers.push_back(std::move(observer));
}

std::optional<HttpResponse> RequestOperation::response() const {
    ns::MutexLock lock(m_resultMutex);
    return m_response;
}

std::string RequestOperation::responseData() const {
    ns::MutexLock lock(m_resultMutex);
    return m_responseData;
}

std::optional<Error> RequestOperation::error() const {
    ns::MutexLock lock(m_resultMutex);
    return m_error;
}

void RequestOperation::main() {
    auto operation = self();
    Transport::Handlers handlers;
    // Without an output file no onData handler is set, and the body reaches the success block from
    // the transfer result.
    if (m_outputFile) {
        handlers.onData = [operation](std::string_view bytes) { return operation->takeOutput(bytes); };
    }
    if (m_progress) {
        handlers.onProgress = [operation](long long received, long long expected) {
            // The transport reports running totals; this hop to the main queue turns them into
            // pieces, e.g. totals 4096 then 10000 give pieces of 4096 and 5904, and a repeated or
            // smaller total calls nothing. m_totalRead is touched only here, on the main thread.
            ns::dispatchMain([operation, received, expected] {
                const long long piece = received - operation->m_totalRead;
                operation->m_totalRead = received;
                if (operation->m_progress && piece > 0) {
                    operation->m_progress(piece, received, expected);
                }
            });
        };
    }
    handlers.onComplete = [operation](TransferResult result) {
        operation->transferCompleted(std::move(result));
    };
    // Held across the check and the start, while cancel() marks the base state cancelled before
    // taking it, so either this sees the cancel or cancel() sees m_transferStarted and stops the
    // transfer.
    ns::MutexLock lock(m_resultMutex);
    // A cancel that came first wins: the transfer is not started and start() finishes us.
    if (isCancelled()) {
        return;
    }
    m_transferStarted = true;
    m_transferId = Transport::shared().start(m_request, std::move(handlers));
}

void RequestOperation::cancel() {
    ns::Operation::cancel();
    ns::MutexLock lock(m_resultMutex);
    // Before a start there is no transfer id to cancel, and after finishing there is nothing left
    // to stop.
    if (m_transferStarted && !isFinished()) {
        Transport::shared().cancel(m_transferId);
    }
}

// Holds chunks in memory while their sum stays within kOutputMemoryLimit; the first chunk that
// would go past it writes what was held and then itself to the temporary file, and from then on
// every chunk goes straight to the file. E.g. 600 KiB then 500 KiB: the first is held, the second
// writes both. Returns false once writing has failed.
bool RequestOperation::takeOutput(std::string_view bytes) {
    if (m_outputFailed) {
        return false;
    }
    if (m_temporaryFile == nullptr && m_pendingOutput.size() + bytes.size() <= kOutputMemoryLimit) {
        m_pendingOutput.append(bytes);
        return true;
    }
    if (!m_pendingOutput.empty()) {
        if (!writeToOutput(m_pendingOutput)) {
            return false;
        }
        // Swapping with an empty string frees the buffer, which clear() would keep.
        std::string().swap(m_pendingOutput);
    }
    return writeToOutput(bytes);
}

bool RequestOperation::writeToOutput(std::string_view bytes) {
    if (m_outputFailed) {
        return false;
    }
    // The temporary file is created on the first write; a failed open marks the output failed for
    // good.
    if (m_temporaryFile == nullptr) {
        m_temporaryPath = temporaryPathFor(*m_outputFile);
        m_temporaryFile = std::fopen(m_temporaryPath.c_str(), "wb");
        if (m_temporaryFile == nullptr) {
            m_outputFailed = true;
            return false;
        }
    }
    // An empty write still leaves the file created, which is how an empty 2xx body gives an empty
    // file.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_temporaryFile) != bytes.size()) {
        m_outputFailed = true;
        return false;
    }
    return true;
}

// Leaves the reason in `error` when keeping was asked for but failed. A failed fclose means
// buffered bytes may be lost, so the file is not kept, and no file at all with keep asked counts
// as a create failure. A kept file is renamed over the output path; one not kept is removed, and
// the path is cleared so a later call does nothing on disk.
void RequestOperation::closeOutput(bool keep, std::optional<Error>& error) {
    if (m_temporaryFile != nullptr) {
        const bool flushed = std::fclose(m_temporaryFile) == 0;
        m_temporaryFile = nullptr;
        if (keep && !flushed) {
            keep = false;
            error = makeError(ErrorCode::CannotWriteToFile);
        }
    } else if (keep) {
        keep = false;
        error = makeError(ErrorCode::CannotCreateFile);
    }
    // An empty path means no file was ever attempted, so there is nothing to rename or remove.
    if (m_temporaryPath.empty()) {
        return;
    }
    if (keep && std::rename(m_temporaryPath.c_str(), m_outputFile->c_str()) != 0) {
        error = makeError(ErrorCode::CannotCreateFile);
        keep = false;
    }
    if (!keep) {
        std::remove(m_temporaryPath.c_str());
    }
    m_temporaryPath.clear();
}

// Runs on the network thread. Takes the first reason that applies, in order: the transport's
// error, a cancel, no response, then a status outside 2xx.
void RequestOperation::transferCompleted(TransferResult result) {
    std::optional<Error> error = std::move(result.error);
    if (!error && isCancelled()) {
        error = makeError(ErrorCode::Cancelled);
    }
    if (!error && !result.response) {
        error = makeError(ErrorCode::BadServerResponse);
    }
    // Reached only with a response, since the check above sets an error otherwise.
    if (!error && !result.response->isSuccess()) {
        error = statusError(result.response->statusCode);
    }
    if (m_outputFile && !error) {
        // The file is written and moved into place by a worker; the operation finishes after it.
        ns::dispatchGlobal([operation = self(), result = std::move(result)]() mutable {
            std::optional<Error> outcome;
            bool written = true;
            // A 2xx answer with an empty body still makes an (empty) file.
            if (!operation->m_pendingOutput.empty() || operation->m_temporaryFile == nullptr) {
                written = operation->writeToOutput(operation->m_pendingOutput);
                std::string().swap(operation->m_pendingOutput);
            }
            if (!written) {
                // A null file after the write means the open failed; otherwise a write failed.
                outcome = makeError(operation->m_temporaryFile == nullptr ? ErrorCode::CannotCreateFile
                                                                          : ErrorCode::CannotWriteToFile);
            }
            operation->closeOutput(written, outcome);
            operation->storeResult(std::move(result), std::move(outcome));
        });
        return;
    }
    if (m_outputFile) {
        // Nothing of a failed answer is kept; a part already streamed is removed.
        std::string().swap(m_pendingOutput);
        closeOutput(false, error);
    }
    storeResult(std::move(result), std::move(error));
}

// Results are stored before finish() so that deliverOnMain, which the completion block posts,
// reads them.
void RequestOperation::storeResult(TransferResult result, std::optional<Error> error) {
    {
        ns::MutexLock lock(m_resultMutex);
        m_response = std::move(result.response);
        m_responseData = std::move(result.body);
        m_error = std::move(error);
    }
    finish();
}

// Runs on the main queue, once per operation, through the completion block.
void RequestOperation::deliverOnMain() {
    std::optional<Error> error;
    std::string data;
    {
        ns::MutexLock lock(m_resultMutex);
        // Finished without an answer: cancelled before it ran, or dropped with its queue.
        if (!m_error && !m_response) {
            m_error = makeError(ErrorCode::Cancelled);
        }
        error = m_error;
        if (!error) {
            // Only the success block gets the body; a failure gets just the error.
            data = m_responseData;
        }
    }
    // The blocks are let go once they have run, with whatever they hold.
    Success success = std::move(m_success);
    Failure failure = std::move(m_failure);
    if (error) {
        if (failure) {
            failure(*this, *error);
        }
    } else if (success) {
        success(*this, data);
    }
    // Moved out so each observer runs once and what it captures, such as a batch, is let go
    // afterwards.
    auto observers = std::move(m_finishObservers);
    for (auto& observer : observers) {
        observer(*this);
    }
}

}  // namespace net
