/*
 * Gives each error code its fixed wording and builds the Error values the client reports.
 * makeError falls back to that wording when no text is given, and statusError turns an HTTP status
 * into a BadServerResponse that also carries the status.
 */
#include "platform/net/Error.h"

#include <utility>

namespace net {

std::string defaultDescription(ErrorCode code) {
    switch (code) {
        case ErrorCode::Cancelled:
            return "cancelled";
        case ErrorCode::BadURL:
            return "bad URL";
        case ErrorCode::TimedOut:
            return "The request timed out.";
        case ErrorCode::UnsupportedURL:
            return "unsupported URL";
        case ErrorCode::CannotFindHost:
            return "A server with the specified hostname could not be found.";
        case ErrorCode::CannotConnectToHost:
            return "Could not connect to the server.";
        case ErrorCode::NetworkConnectionLost:
            return "The network connection was lost.";
        case ErrorCode::BadServerResponse:
            return "Request failed: bad server response";
        case ErrorCode::ZeroByteResource:
            return "zero byte resource";
        case ErrorCode::CannotDecodeRawData:
            return "cannot decode raw data";
        case ErrorCode::CannotDecodeContentData:
            return "cannot decode content data";
        case ErrorCode::NotConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case ErrorCode::SecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case ErrorCode::ServerCertificateUntrusted:
            return "The certificate for this server is invalid.";
        case ErrorCode::CannotCreateFile:
            return "cannot create file";
        case ErrorCode::CannotWriteToFile:
            return "cannot write to file";
        case ErrorCode::Unknown:
            // Unknown falls through to the shared text after the switch, as does any value outside
            // the listed enumerators.
            break;
    }
    return "unknown error";
}

Error makeError(ErrorCode code, std::string description) {
    Error error;
    error.code = code;
    // An empty description is taken to mean "use the default", so an Error made here never has an
    // empty description.
    error.description = description.empty() ? defaultDescription(code) : std::move(description);
    return error;
}

Error statusError(int statusCode) {
    // statusError(503) gives code -1011, description "Request failed: (503)" and statusCode 503.
    // The default "Request failed: bad server response" is used only when makeError gets no text.
    Error error =
        makeError(ErrorCode::BadServerResponse, "Request failed: (" + std::to_string(statusCode) + ")");
    error.statusCode = statusCode;
    return error;
}

}  // namespace net
