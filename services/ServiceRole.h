#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// One listening socket per outside host the application talks to. The application builds its
// addresses with these host names; resources/Hosts.plist (or $MOYE_HOSTS) maps each name to the
// loopback address of the stand-in that plays it.
enum class ServiceRole {
    Control,         // the stand-in's own control endpoint (scripts, the running app's tests)
    WebSearch,       // source 1: the first (web-search) novel service, pages for phones
    SouGou,          // source 3
    YiSou,           // source 4
    ZhuiShu,         // source 5: book information, catalogues, ranks, categories
    ZhuiShuChapter,  // source 5: the second host, chapter text only
    LeiDian,         // source 6
    Covers,          // cover images of every source
    StoreLookup,     // the application store's version lookup
    Forum,           // the book forum pages
    Keywords,        // the search keyword server
    Analytics,       // the analytics service's online parameters
};

inline constexpr std::array<ServiceRole, 12> kAllRoles = {
    ServiceRole::Control,     ServiceRole::WebSearch,      ServiceRole::SouGou,   ServiceRole::YiSou,
    ServiceRole::ZhuiShu,     ServiceRole::ZhuiShuChapter, ServiceRole::LeiDian,  ServiceRole::Covers,
    ServiceRole::StoreLookup, ServiceRole::Forum,          ServiceRole::Keywords, ServiceRole::Analytics,
};

// The default first port; role N listens on base + portOffset(role).
inline constexpr int kDefaultPortBase = 18300;

// The outside host name of a role, e.g. "api.zhuishu.test".
std::string_view hostName(ServiceRole role);
// A short name for logs and the control endpoint ("zhuishu", "zhuishu-chapter", ...).
std::string_view roleName(ServiceRole role);
std::optional<ServiceRole> roleNamed(std::string_view name);
std::optional<ServiceRole> roleForHost(std::string_view host);
int portOffset(ServiceRole role);

}  // namespace services
