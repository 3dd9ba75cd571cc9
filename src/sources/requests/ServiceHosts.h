#pragma once

#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/net/RequestSerializer.h"

// The outside services: their hosts and the header sets they are sent. Every request to a service,
// book-level or chapter, builds its address and its fields from here.
class ServiceHosts {
public:
    // The hosts the program talks to. Where each really is comes from the hosts table
    // (net::HostTable), which points them all at the stand-in services on loopback.
    enum class Host {
        WebSearch,       // source 1, the first (web-search) service's pages for phones
        SouGou,          // source 3
        YiSou,           // source 4
        ZhuiShu,         // source 5, book information, catalogues, ranks and categories
        ZhuiShuChapter,  // source 5, chapter text
        LeiDian,         // source 6
        Covers,
        StoreLookup,
        Forum,
        Keywords,
    };
    static std::string hostName(Host host);
    // "http://" and the host name.
    static std::string baseAddress(Host host);

    // The header sets the services are sent. Fields go out in the order of each set; fields a set
    // leaves out keep the client's defaults (User-Agent, Accept-Language).
    enum class HeaderSet {
        BrowserXHR,        // a desktop browser's XHR: source-1 other sites and chapter
        SouGouDetail,      // source-3 detail (stored SouGou agent, "content-Type", Accept "*/*")
        SouGouXHR,         // the browser XHR set with the stored SouGou agent: source-3 recommendations
        ZhuiShuApp,        // the stored ZhuiShu agent in X-User-Agent and User-Agent
        ZhuiShuPlain,      // no User-Agent of its own: source-5 ranking index
        ZhuiShuCategory,   // source-5 category statistics and lists
        LeiDianApp,        // source-6 book-level requests and the reading screen's first load
        LeiDianLowerCase,  // source-6 chapter requests ("keep-alive" in lower case)
        None,              // the client's defaults only
    };
    // Sets the fields of `set` on the serializer, in order. The stored user agents are read now, so
    // a request always carries the values of the moment it is built.
    static void applyHeaderSet(net::RequestSerializer& serializer, HeaderSet set);
    // A GET request for `address` (used as it is) carrying `set` and then the client's defaults.
    static net::HttpRequest requestWithHeaderSet(const std::string& address, HeaderSet set);
};
