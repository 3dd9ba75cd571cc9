/*
 * Maps each service host to its name and puts a service's fixed header fields on requests.
 * applyHeaderSet writes one set's fields onto a request serializer in a fixed order, and reads the
 * stored SouGou and ZhuiShu agents from Common at the moment it runs. requestWithHeaderSet makes a
 * fresh serializer, applies one set and builds a GET from it. The browser XHR set and the SouGou
 * XHR set share their fields through applyBrowserXhr and differ only in the agent passed in.
 */
#include "sources/requests/ServiceHosts.h"

#include "core/Common.h"
#include "platform/net/RequestSerializer.h"

namespace {

// Fixed agent texts. They are never empty, so the sets that use them always replace the client's
// default User-Agent; the stored agents may not.
constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) Version/8.0.2 "
    "Safari/600.2.5";
constexpr const char* kZhuiShuCategoryUserAgent = "YouShaQi/2.25.2 (iPhone; iOS 9.3.1; Scale/2.00)";
constexpr const char* kLeiDianUserAgent = "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)";

// A stored user agent; before the application has loaded one the client's default stays.
void setStoredUserAgent(net::RequestSerializer& serializer, const std::string& agent, const char* field) {
    // An empty stored agent is skipped rather than written, so no empty agent field is sent from
    // here and the client's default stays in place.
    if (!agent.empty()) {
        serializer.setValue(agent, field);
    }
}

// Seven fields in this order. Only the agent depends on the caller, and that field is left out
// when the agent given is empty.
void applyBrowserXhr(net::RequestSerializer& serializer, const std::string& userAgent) {
    serializer.setValue("gzip, deflate", "Accept-Encoding");
    serializer.setValue("1", "DNT");
    setStoredUserAgent(serializer, userAgent, "User-Agent");
    serializer.setValue("Keep-Alive", "Connection");
    serializer.setValue("application/json", "Accept");
    serializer.setValue("zh-CN", "Accept-Language");
    serializer.setValue("XMLHttpRequest", "X-Requested-With");
}

}  // namespace

// One fixed name per enumerator; baseAddress and the callers build their addresses on these names.
std::string ServiceHosts::hostName(Host host) {
    switch (host) {
        case Host::WebSearch:
            return "m.wisenovel.test";
        case Host::SouGou:
            return "api.sougou.test";
        case Host::YiSou:
            return "api.yisou.test";
        case Host::ZhuiShu:
            return "api.zhuishu.test";
        case Host::ZhuiShuChapter:
            return "chapter.zhuishu.test";
        case Host::LeiDian:
            return "api.leidian.test";
        case Host::Covers:
            return "img.novelcovers.test";
        case Host::StoreLookup:
            return "lookup.appstore.test";
        case Host::Forum:
            return "tieba.novelforum.test";
        case Host::Keywords:
            return "keyword.novelcloud.test";
    }
    return {};
}

// No trailing slash, so callers append paths that begin with "/".
std::string ServiceHosts::baseAddress(Host host) {
    return "http://" + hostName(host);
}

// Each case returns on its own, so the sets never mix. Fields are written in the order shown,
// which is the order the header comment promises.
void ServiceHosts::applyHeaderSet(net::RequestSerializer& serializer, HeaderSet set) {
    switch (set) {
        case HeaderSet::BrowserXHR:
            applyBrowserXhr(serializer, kBrowserUserAgent);
            return;
        case HeaderSet::SouGouDetail:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            setStoredUserAgent(serializer, Common::getSougouUserAgemt(), "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("application/json", "Accept");
            serializer.setValue("text/plain; charset=GBK", "content-Type");
            serializer.setValue("en-US;q=1, zh-Hans-US;q=0.9", "Accept-Language");
            serializer.setValue("*/*", "Accept");
            return;
        case HeaderSet::SouGouXHR:
            // Same fields as BrowserXHR. When no SouGou agent has been stored, this set falls back
            // to the client's default agent rather than to the fixed browser one.
            applyBrowserXhr(serializer, Common::getSougouUserAgemt());
            return;
        case HeaderSet::ZhuiShuApp: {
            // Read once, so both agent fields carry the same value, and both are skipped together
            // when it is empty.
            const std::string agent = Common::getZhuiShuUserAgemt();
            serializer.setValue("gzip", "Accept-Encoding");
            setStoredUserAgent(serializer, agent, "X-User-Agent");
            setStoredUserAgent(serializer, agent, "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        }
        // No agent field of any kind, so the client's default User-Agent goes out with these four.
        case HeaderSet::ZhuiShuPlain:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        case HeaderSet::ZhuiShuCategory:
            // The fixed category agent goes into both agent fields ahead of the rest, with a
            // lower-case language tag.
            serializer.setValue(kZhuiShuCategoryUserAgent, "X-User-Agent");
            serializer.setValue(kZhuiShuCategoryUserAgent, "User-Agent");
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-cn", "Accept-Language");
            return;
        // Uses the fixed LeiDian agent. No stored agent is read for source 6.
        case HeaderSet::LeiDianApp:
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            serializer.setValue(kLeiDianUserAgent, "User-Agent");
            serializer.setValue("Keep-Alive", "Connection");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            return;
        case HeaderSet::LeiDianLowerCase:
            // Same values as LeiDianApp but in another order, and with Connection written as
            // "keep-alive".
            serializer.setValue(kLeiDianUserAgent, "User-Agent");
            serializer.setValue("*/*", "Accept");
            serializer.setValue("zh-Hans-CN;q=1", "Accept-Language");
            serializer.setValue("keep-alive", "Connection");
            serializer.setValue("gzip, deflate", "Accept-Encoding");
            return;
        // Leaves the serializer as it was, so only the client's defaults apply.
        case HeaderSet::None:
            return;
    }
}

// A new serializer on each call, so fields set for one request never carry over to the next; the
// address is passed on without escaping.
net::HttpRequest ServiceHosts::requestWithHeaderSet(const std::string& address, HeaderSet set) {
    net::RequestSerializer serializer;
    applyHeaderSet(serializer, set);
    return serializer.requestWithMethod("GET", address);
}
