/*
 * Checks the host table that maps service host names to network targets. Only loopback targets are
 * accepted, and host names match without regard to case. The table follows the hosts file named by
 * MOYE_HOSTS, reading it on the next lookup after the variable changes, and falls back to the
 * bundled table when the variable is unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/net/HostTable.h"

namespace {

TEST(HostTableTest, OnlyLoopbackTargetsAreKept) {
    EXPECT_TRUE(net::HostTable::isLoopbackTarget("127.0.0.1:18303"));
    EXPECT_TRUE(net::HostTable::isLoopbackTarget("localhost:80"));
    EXPECT_TRUE(net::HostTable::isLoopbackTarget("[::1]:8080"));
    EXPECT_FALSE(net::HostTable::isLoopbackTarget("10.0.0.1:80"));
    EXPECT_FALSE(net::HostTable::isLoopbackTarget("api.sougou.test:80"));

    auto& table = net::HostTable::shared();
    // The route to a non-loopback address is dropped, and the mixed-case name is still found by a
    // differently cased lookup.
    table.setRoutes({{"API.Example.test", "127.0.0.1:9"}, {"leak.example.test", "93.184.216.34:80"}});
    EXPECT_EQ(table.routeFor("api.example.TEST"), "127.0.0.1:9");
    EXPECT_FALSE(table.routeFor("leak.example.test"));
    // reload restores the table from its file, so later tests do not see these routes.
    table.reload();
}

TEST(HostTableTest, FollowsTheHostsFileNamedByTheEnvironment) {
    const auto path = std::filesystem::path(std::getenv("MOYE_HOME")) / "Hosts-test.plist";
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>api.zhuishu.test</key><string>127.0.0.1:4242</string>
<key>outside.test</key><string>192.168.1.1:80</string>
</dict></plist>)";
    auto& table = net::HostTable::shared();
    // The bundle's table routes every service.
    unsetenv("MOYE_HOSTS");
    table.reload();
    EXPECT_TRUE(table.routeFor("api.leidian.test"));
    // Naming another file is enough: the next lookup reads it.
    setenv("MOYE_HOSTS", path.c_str(), 1);
    EXPECT_EQ(table.routeFor("api.zhuishu.test"), "127.0.0.1:4242");
    EXPECT_FALSE(table.routeFor("api.leidian.test"));
    // outside.test is named in the file but points off the loopback, so it is dropped like the
    // route above.
    EXPECT_FALSE(table.routeFor("outside.test"));
    unsetenv("MOYE_HOSTS");
    EXPECT_TRUE(table.routeFor("api.leidian.test"));
}

}  // namespace
