#pragma once

#include <optional>
#include <string>

#include "platform/net/HeaderFields.h"
#include "platform/net/Url.h"

namespace net {

// One HTTP request as NSMutableURLRequest holds it. A request whose address could not be formed
// has no url(); sending it fails at once with BadURL and nothing goes on the wire.
class HttpRequest {
public:
    // The platform's default: a request that has not finished after 60 seconds times out.
    static constexpr double kDefaultTimeoutInterval = 60.0;

    HttpRequest() = default;
    explicit HttpRequest(std::optional<Url> url) : m_url(std::move(url)) {}
    // Parses `address`; an address that cannot be formed leaves the request without one.
    explicit HttpRequest(std::string_view address) : m_url(Url::parse(address)) {}

    const std::optional<Url>& url() const { return m_url; }
    void setUrl(std::optional<Url> url) { m_url = std::move(url); }

    const std::string& method() const { return m_method; }
    void setMethod(std::string method) { m_method = std::move(method); }

    // Header fields in the order they were set; setting one again replaces its value.
    HeaderFields& headers() { return m_headers; }
    const HeaderFields& headers() const { return m_headers; }
    void setValue(std::string_view value, std::string_view field) { m_headers.set(field, value); }

    // Seconds the whole exchange may take before it fails with TimedOut.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // Whether an https answer with a certificate that does not verify is accepted.
    bool allowsInvalidCertificates() const { return m_allowInvalidCertificates; }
    void setAllowsInvalidCertificates(bool allow) { m_allowInvalidCertificates = allow; }

private:
    std::optional<Url> m_url;
    std::string m_method = "GET";
    HeaderFields m_headers;
    double m_timeoutInterval = kDefaultTimeoutInterval;
    bool m_allowInvalidCertificates = false;
};

// What an answer said before its body: the status and the header fields as received.
struct HttpResponse {
    int statusCode = 0;
    HeaderFields headers;
    // The address that was asked for.
    std::string url;
    // Content-Length when the answer gave one, else -1 (NSURLResponseUnknownLength).
    long long expectedContentLength = -1;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

}  // namespace net
