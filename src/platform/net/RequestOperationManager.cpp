/*
 * Builds request operations from the manager's serializer and certificate setting; GET also starts
 * the one it builds.
 */
#include "platform/net/RequestOperationManager.h"

namespace net {

RequestOperation::Ptr RequestOperationManager::operationWithRequest(HttpRequest request,
                                                                    RequestOperation::Success success,
                                                                    RequestOperation::Failure failure) const {
    // Only turns the allowance on; a request that already allows invalid certificates keeps that
    // when the flag is false.
    if (allowInvalidCertificates) {
        request.setAllowsInvalidCertificates(true);
    }
    // Not started here, so the caller can still add an output file or a progress block.
    auto operation = RequestOperation::make(std::move(request));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

RequestOperation::Ptr RequestOperationManager::GET(std::string_view address,
                                                   RequestOperation::Success success,
                                                   RequestOperation::Failure failure) const {
    auto operation = operationWithRequest(requestSerializer.requestWithMethod("GET", address),
                                          std::move(success), std::move(failure));
    // Starting only hands the request to the network thread; the caller is not held up.
    operation->start();
    return operation;
}

}  // namespace net
