/*
 * Supplies compressed bodies for decoding tests and a fixture that starts a LoopbackServer and
 * routes kHost to it through the shared host table. SetUp and TearDown reset the device profile so
 * each test starts from the default. TearDown stops the server before reloading the host table.
 */
#pragma once

#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "LoopbackServer.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostTable.h"
#include "support/RunLoopWait.h"

namespace test {

// gzip (windowBits 31) or zlib-wrapped deflate (15) of `text`.
inline std::string compress(const std::string& text, int windowBits) {
    // Value-initialising leaves zalloc, zfree and opaque null, which makes zlib use its default
    // allocator.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper bound for the output, so the single Z_FINISH call completes and
    // the string is then cut to total_out.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

using testsupport::runUntil;

// A loopback server reachable as the outside host "api.example.test", on a device that has Wi-Fi.
class ServerTest : public ::testing::Test {
protected:
    static constexpr const char* kHost = "api.example.test";

    void startServer(LoopbackServer::Handler handler) {
        server = std::make_unique<LoopbackServer>(std::move(handler));
        net::HostTable::shared().setRoutes({{kHost, server->target()}});
    }
    std::string address(const std::string& path) const { return std::string("http://") + kHost + path; }

    void SetUp() override { ns::DeviceProfile::reset(); }
    void TearDown() override {
        ns::DeviceProfile::reset();
        server.reset();
        net::HostTable::shared().reload();
    }

    std::unique_ptr<LoopbackServer> server;
};

}  // namespace test
