#pragma once

#include <cstdint>
#include <string>

#include "platform/net/HttpRequest.h"

// The keyword searches of the search results, one per service. Each fills the keyword and a counter
// into its service's template and escapes the whole address in UTF-8; the keyword is escaped as a
// query value first, so a "&", "#", "+" or "=" typed into it stays part of the keyword while an
// ordinary keyword gives the same bytes as the template alone.
namespace search_requests {

// Source 5, 20 a page: `pagesReceived` pages were answered, the next starts at 20 × that.
net::HttpRequest zhuiShu(const std::string& keyword, std::int64_t pagesReceived);
// Source 4, 20 a page: the page number, from 1.
net::HttpRequest yiSou(const std::string& keyword, std::int64_t page);
// Source 6, 10 a page: the number of results received so far, with the service's five header fields.
net::HttpRequest leiDian(const std::string& keyword, std::int64_t resultsReceived);
// Source 3: the page number, from 1.
net::HttpRequest souGou(const std::string& keyword, std::int64_t page);

}  // namespace search_requests
