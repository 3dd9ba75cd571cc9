#pragma once

#include <string>
#include <string_view>

#include "platform/net/HeaderFields.h"
#include "platform/net/HttpRequest.h"

namespace net {

// Builds requests with a set of header fields, as the platform's request serializer: fields are set
// in order and a second set of a field replaces its value; every request it builds carries those
// fields in that order, followed by the client's default Accept-Language and User-Agent where the
// set left them unset.
class RequestSerializer {
public:
    void setValue(std::string_view value, std::string_view field) { m_fields.set(field, value); }
    const HeaderFields& fields() const { return m_fields; }

    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // A request of `method` for `address`. An address that cannot be formed gives a request without
    // one, which fails when it is sent.
    HttpRequest requestWithMethod(std::string method, std::string_view address) const;

    // "<executable>/<version> (<model>; iOS <system version>; Scale/<scale>)", from the bundle's
    // information and the device profile of the moment.
    static std::string defaultUserAgent();
    // The user's preferred languages with falling weights: "zh-Hans-CN;q=1, en-US;q=0.9".
    static std::string defaultAcceptLanguage();

private:
    HeaderFields m_fields;
    double m_timeoutInterval = HttpRequest::kDefaultTimeoutInterval;
};

}  // namespace net
