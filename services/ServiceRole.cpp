/*
 * Maps each service role to its outside host name, short name and port offset through one constant
 * table, and finds a role by short name or by a Host header value. Every lookup is a linear scan
 * of that table, and asking for a role missing from the table yields the Control entry.
 */
#include "ServiceRole.h"

namespace services {

namespace {

struct RoleInfo {
    ServiceRole role;
    std::string_view host;
    std::string_view name;
    // Added to the port base to give the role's port; the offsets skip 2, so ports follow this
    // column and not the position of the role in the enum.
    int offset;
};

// Host names live under .test, a name space that never resolves outside this machine, so an
// address that escapes the hosts mapping cannot reach anyone.
constexpr RoleInfo kRoles[] = {
    {ServiceRole::Control, "control.moye-services.test", "control", 0},
    {ServiceRole::WebSearch, "m.wisenovel.test", "websearch", 1},
    {ServiceRole::SouGou, "api.sougou.test", "sougou", 3},
    {ServiceRole::YiSou, "api.yisou.test", "yisou", 4},
    {ServiceRole::ZhuiShu, "api.zhuishu.test", "zhuishu", 5},
    {ServiceRole::ZhuiShuChapter, "chapter.zhuishu.test", "zhuishu-chapter", 6},
    {ServiceRole::LeiDian, "api.leidian.test", "leidian", 7},
    {ServiceRole::Covers, "img.novelcovers.test", "covers", 8},
    {ServiceRole::StoreLookup, "lookup.appstore.test", "store", 9},
    {ServiceRole::Forum, "tieba.novelforum.test", "forum", 10},
    {ServiceRole::Keywords, "keyword.novelcloud.test", "keywords", 11},
    {ServiceRole::Analytics, "config.analytics.test", "analytics", 12},
};

const RoleInfo& info(ServiceRole role) {
    for (const auto& r : kRoles) {
        if (r.role == role) {
            return r;
        }
    }
    // Every enumerator is listed above, so this fallback to the Control entry is reached only for
    // a value outside the enum.
    return kRoles[0];
}

}  // namespace

std::string_view hostName(ServiceRole role) {
    return info(role).host;
}
std::string_view roleName(ServiceRole role) {
    return info(role).name;
}
int portOffset(ServiceRole role) {
    return info(role).offset;
}

// Compares the whole short name exactly and case-sensitively, so "ZhuiShu" or "zhuishu " find
// nothing.
std::optional<ServiceRole> roleNamed(std::string_view name) {
    for (const auto& r : kRoles) {
        if (r.name == name) {
            return r.role;
        }
    }
    return std::nullopt;
}

std::optional<ServiceRole> roleForHost(std::string_view host) {
    // A Host value carries the port, e.g. "api.zhuishu.test:18305" becomes "api.zhuishu.test"
    // before the exact, case-sensitive comparison below.
    if (auto colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    for (const auto& r : kRoles) {
        if (r.host == host) {
            return r.role;
        }
    }
    return std::nullopt;
}

}  // namespace services
