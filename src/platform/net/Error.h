#pragma once

#include <string>

namespace net {

// Error codes of the client, with the values NSURLErrorDomain gives them, so that code which tells
// "no connection" from "timed out" reads the same as on the platform the program comes from.
enum class ErrorCode : int {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    BadServerResponse = -1011,
    ZeroByteResource = -1014,
    CannotDecodeRawData = -1015,
    CannotDecodeContentData = -1016,
    NotConnectedToInternet = -1009,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
    CannotCreateFile = -3000,
    CannotWriteToFile = -3003,
};

// The error a failed request reports. A status outside 200–299 is BadServerResponse with the
// status in `statusCode`; transport failures leave `statusCode` 0.
struct Error {
    ErrorCode code = ErrorCode::Unknown;
    std::string description;
    int statusCode = 0;

    int codeValue() const { return static_cast<int>(code); }
    bool operator==(const Error&) const = default;
};

// NSURLErrorDomain, for messages and logs.
inline constexpr const char* kErrorDomain = "NSURLErrorDomain";

Error makeError(ErrorCode code, std::string description = {});
// The error of an answer whose status lies outside 200–299.
Error statusError(int statusCode);
// The platform's wording of each code ("The request timed out.", ...).
std::string defaultDescription(ErrorCode code);

}  // namespace net
