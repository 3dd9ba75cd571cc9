/*
 * Checks the Common helpers against tables of inputs and expected outputs: break marking in HTML,
 * relative-time text, percent escaping, hex colours, the font list, orientation, paths, cover
 * saving and network checks. Tests that read the clock, device profile, app delegate or host table
 * first install a virtual clock, a profile, a delegate or routes. They undo these at the end,
 * since these are process-wide and later tests would see them. The user-agent test posts
 * online-config notifications on the test thread while a second thread keeps reading both agents.
 * A loopback Listener gives the network check a host that answers, and a closed port gives one
 * that does not.
 */
#include "core/Common.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostTable.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <set>
#include <string>
#include <thread>

namespace {

TEST(CommonTest, ReplaceContentStrMarksBreaksInOrder) {
    struct Case {
        const char* html;
        const char* marked;
    };
    // Each case pairs HTML with the text expected once break tags become "@@@". "<br>", "<BR/>",
    // "<Br />", "<p>", "<p " and "<P />" are marked, "</p>" and "<bR>" are not, and a marker goes
    // in before "</h3>".
    const Case cases[] = {
        {"a<br>b", "a@@@b"},
        // "<p " is marked before "<p />" is replaced, so the lower-case form is marked twice.
        {"<p />", "@@@@@@"},
        {"<P />", "@@@"},
        {"x<p class=\"c\">y</p>", "x@@@<p class=\"c\">y</p>"},
        {"<h3>t</h3>", "<h3>t@@@</h3>"},
        {"a</p>b", "a</p>b"},
        {"<bR>", "<bR>"},
        {"<BR/><Br /><p>", "@@@@@@@@@"},
    };
    for (const Case& c : cases) {
        // The input is streamed into the failure message so a failing row names itself.
        EXPECT_EQ(Common::replaceContentStr(c.html), c.marked) << c.html;
    }
}

TEST(CommonTest, TimeConversionTable) {
    // Small times are exact in a 32-bit float, so each boundary can be reached.
    ns::VirtualClock& clock = ns::VirtualClock::install(100000.0);
    struct Case {
        float agoSeconds;
        const char* text;
    };
    // Negative ago values are times in the future, and like NaN they give the text "123".
    const Case cases[] = {
        {0, "0分钟前"},      {59, "0分钟前"},  {60, "1分钟前"},  {3599, "59分钟前"}, {3600, "1小时前"},
        {86399, "23小时前"}, {86400, "1天前"}, {99999, "1天前"}, {-1, "123"},        {-100000, "123"},
    };
    for (const Case& c : cases) {
        // The time is passed as a float, so the subtraction is done in float.
        EXPECT_EQ(Common::timeConversion(100000.0f - c.agoSeconds), c.text) << c.agoSeconds;
    }
    EXPECT_EQ(Common::timeConversion(std::numeric_limits<float>::quiet_NaN()), "123");
    // Today's times lose precision as floats: 30 s ago and now are the same moment.
    clock.setWallTime(1500000000.0);
    EXPECT_EQ(Common::timeConversion(1500000000.0f + 30.0f), "0分钟前");
    EXPECT_EQ(Common::timeConversion(1500000000.0f + 200.0f), "123");
    ns::VirtualClock::uninstall();
}

TEST(CommonTest, UserAgentsStayWholeWhileTheOnlineParametersReplaceThem) {
    // The engines read the agents from their queue while the online parameters replace them on the
    // thread that posts them.
    auto delegate = std::make_shared<AppDelegate>();
    // Set as the application's delegate for this test only; it is cleared again at the end.
    ui::Application::shared().setDelegate(delegate);
    const std::string shortAgent(40, 'a');
    const std::string longAgent(400, 'b');
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // The reader counts any agent that is neither whole string. An empty agent is not counted, so
    // reads before the first callback do not fail the test.
    std::thread reader([&] {
        while (!stop.load()) {
            for (const std::string& agent : {Common::getZhuiShuUserAgemt(), Common::getSougouUserAgemt()}) {
                if (!agent.empty() && agent != shortAgent && agent != longAgent) {
                    ++torn;
                }
            }
        }
    });
    // Agents alternate long and short. The last pass, i = 199, is odd and sets the short one,
    // which is why the short agent is expected afterwards.
    for (int i = 0; i < 200; ++i) {
        const std::string& agent = i % 2 == 0 ? longAgent : shortAgent;
        ns::Notification online;
        online.userInfo = ns::Value::dictionary({{"ZhuiShuUserAgent", agent}, {"SouGouUserAgent", agent}});
        delegate->onlineConfigCallBack(online);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Common::getZhuiShuUserAgemt(), shortAgent);
    ui::Application::shared().setDelegate(nullptr);
}

TEST(CommonTest, CurrentTimeDateSecondsDropsTheFraction) {
    // 1458547200.9 s must give "1458547200": the fraction is dropped, not rounded.
    ns::VirtualClock::install(1458547200.9);
    EXPECT_EQ(Common::currentTimeDateSeconds(), "1458547200");
    ns::VirtualClock::uninstall();
}

TEST(CommonTest, CurrentTimeUsesTheTwelveHourClock) {
    // 2016-03-21 20:05:00 UTC: an afternoon hour in most zones, so "HH" and "hh" differ.
    const double when = 1458590700.0;
    ns::VirtualClock::install(when);
    const std::time_t t = static_cast<std::time_t>(when);
    // The expected text is built with strftime's %I (12-hour) from the same local time, so the
    // test holds in any time zone.
    std::tm local{};
    localtime_r(&t, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%m-%d %I:%M", &local);
    EXPECT_EQ(Common::getTheCurrentTime(), expected);
    ns::VirtualClock::uninstall();
}

TEST(CommonTest, ChapterContentKeyNeverTheLast) {
    std::set<std::string> seen;
    for (int i = 0; i < 5000; ++i) {
        seen.insert(Common::getChapterContentKey());
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.count("o3i4u5y6t7r8e9w0"), 0u);
    EXPECT_EQ(seen.count("q0w9e8r7t6y5u4i3"), 1u);
    EXPECT_EQ(seen.count("e4d5c6r7f8v9t0g1"), 1u);
}

TEST(CommonTest, PercentEscapingTable) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Only letters, digits and "~-_." stay. Each UTF-8 byte is escaped, so 中 becomes %E4%B8%AD.
    // "%" itself is escaped, so "%20" becomes "%2520".
    const Case cases[] = {
        {"a b/中", "a%20b%2F%E4%B8%AD"},
        {"~-_.", "~-_."},
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"%20", "%2520"},
        {"http://x.test/a?b=1", "http%3A%2F%2Fx.test%2Fa%3Fb%3D1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Common::encodeToPercentEscapeString(c.text), c.escaped) << c.text;
    }
}

TEST(CommonTest, ColoursFromHexText) {
    // Each pair of hex digits is divided by 255, for example 0x2b / 255 for red, and alpha is 1.
    // Upper-case digits give the same colour.
    const gfx::Color teal = Common::getColor("2baa97");
    EXPECT_DOUBLE_EQ(teal.red, 0x2b / 255.0);
    EXPECT_DOUBLE_EQ(teal.green, 0xaa / 255.0);
    EXPECT_DOUBLE_EQ(teal.blue, 0x97 / 255.0);
    EXPECT_DOUBLE_EQ(teal.alpha, 1.0);
    EXPECT_EQ(Common::getColor("2BAA97"), teal);

    struct Case {
        const char* text;
        gfx::Color colour;
    };
    // Surrounding white space, "#", "0x" and "0X" (even "0X#") are stripped. Any count of digits
    // other than six (5, 8 or 4 here) gives black.
    const Case cases[] = {
        {" #2baa97\n", teal},
        {"0x2BAA97", teal},
        {"0X#2baa97", teal},
        {"2baa9", gfx::Color::black()},
        {"2baa9701", gfx::Color::black()},
        {"#2baa", gfx::Color::black()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Common::hexStringToColor(c.text), c.colour) << c.text;
    }
}

TEST(CommonTest, FontListAndOrientation) {
    const std::vector<std::string> fonts = Common::getFontStyleArry();
    ASSERT_EQ(fonts.size(), 5u);
    EXPECT_EQ(fonts[0], "WenQuanYiMicroHei");
    EXPECT_EQ(fonts[4], "FZLanTingKanHei-R-GBK");

    struct Case {
        ns::Orientation orientation;
        bool landscape;
    };
    const Case cases[] = {
        {ns::Orientation::Portrait, false},      {ns::Orientation::PortraitUpsideDown, false},
        {ns::Orientation::Unknown, false},       {ns::Orientation::LandscapeLeft, true},
        {ns::Orientation::LandscapeRight, true},
    };
    // Each orientation is set through the current device profile. Only the two landscape
    // orientations count as landscape; Unknown counts as not landscape.
    for (const Case& c : cases) {
        ns::DeviceProfile profile;
        profile.statusBarOrientation = c.orientation;
        ns::DeviceProfile::setCurrent(profile);
        EXPECT_EQ(Common::getDeviceDirection(), c.landscape) << static_cast<int>(c.orientation);
    }
    ns::DeviceProfile::reset();
}

TEST(CommonTest, PathsAndBackupMark) {
    EXPECT_EQ(Common::saveBookPath("BooksDownloads/书20160321080000"),
              ns::libraryDirectory() + "/BooksDownloads/书20160321080000");
    // Reading the cover folder's path is expected to also leave the folder existing on disk.
    const std::string pics = Common::BookLocalPicDir();
    EXPECT_EQ(pics, ns::libraryDirectory() + "/BooksPics");
    EXPECT_TRUE(ns::FileManager::defaultManager().isDirectory(pics));

    const std::string file = ns::libraryDirectory() + "/marked.txt";
    // Marking a file that does not exist fails; the same call succeeds once the file is written.
    EXPECT_FALSE(Common::addSkipBackupAttributeToItemAtURL(file));
    ASSERT_TRUE(ns::writeFileAtomically(file, "x"));
    EXPECT_TRUE(Common::addSkipBackupAttributeToItemAtURL(file));
}

TEST(CommonTest, SaveBookCover) {
    // The colour image is expected to be one pixel wide at scale 1.
    const gfx::ImagePtr red = Common::createImageWithColor(gfx::Color(1, 0, 0));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->pixelWidth(), 1);
    EXPECT_EQ(red->scale(), 1);

    // The cover is saved as the name plus ".jpg", and the file starts with the JPEG start-of-image
    // bytes FF D8.
    EXPECT_EQ(Common::saveBookCover(red, "书名20160321080000"), "书名20160321080000.jpg");
    const std::string path = Common::BookLocalPicDir() + "/书名20160321080000.jpg";
    const std::optional<std::string> first = ns::readFile(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->substr(0, 2), "\xFF\xD8");

    // The same name again replaces the file.
    const gfx::ImagePtr blue = Common::createImageWithColor(gfx::Color(0, 0, 1));
    EXPECT_EQ(Common::saveBookCover(blue, "书名20160321080000"), "书名20160321080000.jpg");
    // A different colour under the same name must change the bytes, which shows the file was
    // replaced.
    EXPECT_NE(ns::readFile(path), first);

    // No image, or a name that would leave the cover folder: nothing written.
    const auto before = ns::FileManager::defaultManager().contentsOfDirectory(Common::BookLocalPicDir());
    EXPECT_EQ(Common::saveBookCover(nullptr, "none"), "");
    EXPECT_EQ(Common::saveBookCover(red, "../escape"), "");
    EXPECT_EQ(ns::FileManager::defaultManager().contentsOfDirectory(Common::BookLocalPicDir()), before);
    EXPECT_FALSE(ns::FileManager::defaultManager().exists(ns::libraryDirectory() + "/escape.jpg"));
}

// A listening socket on an ephemeral loopback port, standing in for a reachable host.
class Listener {
public:
    // The port is left zero so the system picks a free port, and getsockname reads back the one
    // chosen.
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 4);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, which is how the "down" host is made below.
    ~Listener() { close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(CommonTest, CheckNetworkTypeFollowsTheProfileWhenTheHostAnswers) {
    Listener listener;
    const std::string up = "127.0.0.1:" + std::to_string(listener.port());
    int closedPort = 0;
    {
        // This listener is destroyed at the end of the block, so its port no longer accepts
        // connections.
        Listener gone;
        closedPort = gone.port();
    }
    const std::string down = "127.0.0.1:" + std::to_string(closedPort);

    struct Case {
        ns::ReachabilityKind kind;
        bool hostUp;
        std::optional<std::string> answer;
    };
    // An answer is expected only when the routed host accepts a connection and the profile reports
    // WiFi or WWAN.
    const Case cases[] = {
        {ns::ReachabilityKind::WiFi, true, "WIFI"},
        {ns::ReachabilityKind::WWAN, true, "2G/3G"},
        {ns::ReachabilityKind::None, true, std::nullopt},
        {ns::ReachabilityKind::Unknown, true, std::nullopt},
        {ns::ReachabilityKind::WiFi, false, std::nullopt},
        {ns::ReachabilityKind::WWAN, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The name is routed to the open or the closed loopback port for each case.
        net::HostTable::shared().setRoutes({{"m.wisenovel.test", c.hostUp ? up : down}});
        ns::DeviceProfile profile;
        profile.reachability = c.kind;
        ns::DeviceProfile::setCurrent(profile);
        EXPECT_EQ(Common::checkNetworkType(), c.answer) << static_cast<int>(c.kind) << " " << c.hostUp;
    }
    // A host the table does not route is never reached.
    net::HostTable::shared().setRoutes({});
    ns::DeviceProfile::reset();
    EXPECT_EQ(Common::checkNetworkType(), std::nullopt);
    // Reloading restores the normal host table for later tests.
    net::HostTable::shared().reload();
}

TEST(CommonTest, NetWorkReachableWaitsForTheMonitorsFirstReport) {
    // Before the main run loop has run, the monitor has not reported yet and the answer is
    // "waiting". After running the loop, the default profile reports WiFi.
    EXPECT_EQ(Common::isNetWorkReachable(), "waiting");
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Common::isNetWorkReachable(), "WIFI");

    ns::DeviceProfile profile;
    profile.reachability = ns::ReachabilityKind::WWAN;
    ns::DeviceProfile::setCurrent(profile);
    // A profile change shows only after a refresh and another run of the loop delivers the
    // monitor's report.
    net::ReachabilityMonitor::shared().refresh();
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Common::isNetWorkReachable(), "2G/3G");

    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
    net::ReachabilityMonitor::shared().refresh();
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Common::isNetWorkReachable(), std::nullopt);

    // Monitoring is stopped and the profile reset so later tests start from the default again.
    net::ReachabilityMonitor::shared().stopMonitoring();
    ns::DeviceProfile::reset();
}

}  // namespace
