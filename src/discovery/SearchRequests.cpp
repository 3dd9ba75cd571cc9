/*
 * Builds one search request per service from a keyword and that service's paging value. ZhuiShu
 * takes an offset of 20 per page received, LeiDian the count of results received, and YiSou and
 * SouGou a page number. The keyword is escaped as a query value before formatting, then the whole
 * address is escaped by request(). Only LeiDian sends a header set.
 */
#include "discovery/SearchRequests.h"

#include "platform/foundation/Format.h"
#include "platform/net/Url.h"
#include "sources/requests/ServiceHosts.h"

namespace search_requests {

namespace {

using Host = ServiceHosts::Host;
using HeaderSet = ServiceHosts::HeaderSet;

// The template filled in, escaped whole; a keyword that is not UTF-8 leaves the address unformed
// and the request fails without going out.
net::HttpRequest request(const std::string& filled, HeaderSet headers) {
    // An unformed address is passed on as an empty string, so each builder still returns a request
    // object.
    std::optional<std::string> escaped = net::escapeAddress(filled);
    return ServiceHosts::requestWithHeaderSet(escaped ? *escaped : std::string(), headers);
}

}  // namespace

// Example: pagesReceived 2 gives start=40, which asks for the third block of 20.
net::HttpRequest zhuiShu(const std::string& keyword, std::int64_t pagesReceived) {
    return request(ServiceHosts::baseAddress(Host::ZhuiShu) +
                       ns::format("/book/fuzzy-search?query=%@&limit=20&start=%zd",
                                  net::escapeQueryValue(keyword), 20 * pagesReceived),
                   HeaderSet::None);
}

net::HttpRequest yiSou(const std::string& keyword, std::int64_t page) {
    return request(
        ServiceHosts::baseAddress(Host::YiSou) +
            ns::format("/api/bookapp/search.m?word=%@&type=0&sort_type=0&page_id=%zd&count=20&cid=eef_"
                       "&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001",
                       net::escapeQueryValue(keyword), page),
        HeaderSet::None);
}

// s is the number of results already received, and n asks for 10 at a time.
net::HttpRequest leiDian(const std::string& keyword, std::int64_t resultsReceived) {
    return request(ServiceHosts::baseAddress(Host::LeiDian) +
                       ns::format("/api/search/appNovelList?from=main&n=10&q=%@&s=%zd&src=leidain",
                                  net::escapeQueryValue(keyword), resultsReceived),
                   HeaderSet::LeiDianLowerCase);
}

net::HttpRequest souGou(const std::string& keyword, std::int64_t page) {
    return request(
        ServiceHosts::baseAddress(Host::SouGou) +
            ns::format("/ajax/search?keyword=%@&json=1&p=%zd", net::escapeQueryValue(keyword), page),
        HeaderSet::None);
}

}  // namespace search_requests
