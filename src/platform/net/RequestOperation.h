#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Value.h"
#include "platform/net/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Transport.h"

namespace net {

// One HTTP request as an operation, as the platform's HTTP request operation: it runs when started
// directly or by an operation queue (keeping its queue slot until the answer is in), takes the body
// as raw bytes, counts a status outside 200–299 as a failure (BadServerResponse, with the status),
// and calls its success or failure block on the main queue once it has finished.
//
// A cancelled operation fails with Cancelled, whether it was running or still waiting in a queue.
// With an output file the body goes into a temporary file beside it, which replaces the output file
// only when a 2xx answer arrived whole; a failed request leaves whatever was there. The file is
// written away from the network thread (which serves every transfer of the process): a body is held
// in memory until it is whole, unless it grows past a limit, and then streamed as it arrives.
//
// Configure an operation (blocks, user info, output file) before it starts.
class RequestOperation : public ns::Operation {
public:
    using Ptr = std::shared_ptr<RequestOperation>;
    using Success = std::function<void(RequestOperation& operation, const std::string& responseData)>;
    using Failure = std::function<void(RequestOperation& operation, const Error& error)>;
    // Bytes of this piece, bytes so far, bytes expected (-1 when unknown).
    using Progress = std::function<void(long long bytesRead, long long totalBytesRead, long long expected)>;

    static Ptr make(HttpRequest request);

    const HttpRequest& request() const { return m_request; }

    void setCompletionBlockWithSuccess(Success success, Failure failure);
    void setDownloadProgressBlock(Progress progress);
    // Puts the body into `path` instead of handing it to the success block.
    void setOutputFile(std::string path);
    const std::optional<std::string>& outputFile() const { return m_outputFile; }

    // The answer; meaningful once the operation has finished.
    std::optional<HttpResponse> response() const;
    // The decoded body (empty when it went into the output file).
    std::string responseData() const;
    std::optional<Error> error() const;

    // Free to use by the code that made the operation (read and written on the main thread).
    ns::Value userInfo;

    bool isAsynchronous() const override { return true; }
    void cancel() override;
    // Resumes a paused operation. Nothing pauses operations, so on a running or finished one it
    // does nothing, as several callers rely on.
    void resume() {}

    // Runs on the main queue after the success or failure block (batches count finished
    // operations with it).
    void addFinishObserver(std::function<void(RequestOperation&)> observer);

    // The completion of an operation is internal to it; use setCompletionBlockWithSuccess.
    void setCompletionBlock(std::function<void()>) = delete;

protected:
    explicit RequestOperation(HttpRequest request);
    void main() override;

private:
    std::shared_ptr<RequestOperation> self();
    void transferCompleted(TransferResult result);
    void storeResult(TransferResult result, std::optional<Error> error);
    bool takeOutput(std::string_view bytes);
    bool writeToOutput(std::string_view bytes);
    void closeOutput(bool keep, std::optional<Error>& error);
    void deliverOnMain();

    HttpRequest m_request;
    std::optional<std::string> m_outputFile;
    Success m_success;
    Failure m_failure;
    Progress m_progress;
    std::vector<std::function<void(RequestOperation&)>> m_finishObservers;

    mutable ns::Mutex m_resultMutex;
    std::optional<HttpResponse> m_response GUARDED_BY(m_resultMutex);
    std::string m_responseData GUARDED_BY(m_resultMutex);
    std::optional<Error> m_error GUARDED_BY(m_resultMutex);
    bool m_transferStarted GUARDED_BY(m_resultMutex) = false;
    Transport::Id m_transferId GUARDED_BY(m_resultMutex) = 0;

    // The network thread while the answer arrives, then the thread that writes the output file.
    std::string m_pendingOutput;
    std::string m_temporaryPath;
    std::FILE* m_temporaryFile = nullptr;
    bool m_outputFailed = false;
    long long m_totalRead = 0;
};

}  // namespace net
