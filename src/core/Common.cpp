#include "core/Common.h"

#include "core/AppSession.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Strings.h"
#include "platform/net/HostTable.h"
#include "platform/net/Reachability.h"

#include <array>
#include <cerrno>
#include <cmath>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The keys ZhuiShu accepts on chapter-text requests.
constexpr std::array<const char*, 13> kChapterContentKeys = {
    "q0w9e8r7t6y5u4i3", "p1o2i3u4y5t6r7e8", "m3n4b5v6c7x8z9l0", "k2j3h4g5f6d7s8a9", "z8x7c6v5b4n3m2l1",
    "a9s8d7f6g5h4j3k2", "w1e2r3t4y5u6i7o8", "l9k8j7h6g5f4d3s2", "t5r4e3w2q1p0o9i8", "v7b8n9m0c1x2z3a4",
    "h6y7u8j9k0l1m2n3", "e4d5c6r7f8v9t0g1", "o3i4u5y6t7r8e9w0",
};

// The break tags of chapter HTML and the text each becomes. The order matters: "<p " is marked
// before "<p />" is replaced, so a lower-case self-closing paragraph ends up marked twice.
constexpr std::array<std::pair<const char*, const char*>, 17> kBreakMarks = {{
    {"<br>", "@@@"},
    {"<BR>", "@@@"},
    {"<Br>", "@@@"},
    {"<br/>", "@@@"},
    {"<BR/>", "@@@"},
    {"<Br/>", "@@@"},
    {"<br />", "@@@"},
    {"<BR />", "@@@"},
    {"<Br />", "@@@"},
    {"<p>", "@@@"},
    {"<P>", "@@@"},
    {"<p ", "@@@<p "},
    {"<p/>", "@@@"},
    {"<P/>", "@@@"},
    {"<p />", "@@@"},
    {"<P />", "@@@"},
    {"</h", "@@@</h"},
}};

// The host whose reachability stands for "the network": the first novel service's web host. Like the
// other outside hosts it is routed through the host table to an address on the loopback interface.
constexpr const char* kReachabilityHost = "m.wisenovel.test";
constexpr int kReachabilityTimeoutMs = 1000;

// Whether a TCP connection to "host:port" opens within the timeout.
bool canConnect(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        return false;
    }
    std::string host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string port = address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    bool connected = false;
    for (addrinfo* ai = found; ai && !connected; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, kReachabilityTimeoutMs) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

bool isUnreservedUrlByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string Common::saveBookPath(const std::string& relativePath) {
    return ns::appendingPathComponent(ns::libraryDirectory(), relativePath);
}

std::string Common::BookLocalPicDir() {
    const std::string dir = ns::appendingPathComponent(ns::libraryDirectory(), "BooksPics");
    // A folder that cannot be made shows up later as a failed cover write.
    ns::FileManager::defaultManager().createDirectory(dir, ns::Intermediates::Yes);
    return dir;
}

std::string Common::saveBookCover(const gfx::ImagePtr& image, const std::string& imgName) {
    if (!image) {
        return "";
    }
    const std::optional<std::string> jpeg = image->jpegData(1.0);
    if (!jpeg) {
        return "";
    }
    // The name comes from a book title: it must stay a file name inside the cover folder.
    if (imgName.find('/') != std::string::npos || imgName.find('\0') != std::string::npos) {
        return "";
    }
    const std::string fileName = imgName + ".jpg";
    const std::string path = ns::appendingPathComponent(BookLocalPicDir(), fileName);
    if (!ns::writeFileAtomically(path, *jpeg)) {
        return "";
    }
    return fileName;
}

bool Common::addSkipBackupAttributeToItemAtURL(const std::string& path) {
    if (!ns::FileManager::defaultManager().exists(path)) {
        return false;
    }
    return ns::setExcludedFromBackup(path);
}

std::optional<std::string> Common::checkNetworkType() {
    // The platform's test says how the device reaches the network; the host must also accept a
    // connection, so a device whose services are down reads as having no network, as its user sees it.
    const ns::ReachabilityKind kind = net::Reachability::testHost(kReachabilityHost);
    if (kind != ns::ReachabilityKind::WiFi && kind != ns::ReachabilityKind::WWAN) {
        return std::nullopt;
    }
    const std::optional<std::string> address = net::HostTable::shared().routeFor(kReachabilityHost);
    if (!address || !canConnect(*address)) {
        return std::nullopt;
    }
    return kind == ns::ReachabilityKind::WiFi ? "WIFI" : "2G/3G";
}

std::optional<std::string> Common::isNetWorkReachable() {
    // Main thread only, as the monitor's handler: the answer of the last report, "waiting" before
    // the first one.
    static std::optional<std::string> result = "waiting";
    net::ReachabilityMonitor& monitor = net::ReachabilityMonitor::shared();
    monitor.startMonitoring();
    monitor.setStatusChangeBlock([](ns::ReachabilityKind status) {
        switch (status) {
            case ns::ReachabilityKind::WiFi:
                result = "WIFI";
                break;
            case ns::ReachabilityKind::WWAN:
                result = "2G/3G";
                break;
            case ns::ReachabilityKind::None:
                result = std::nullopt;
                break;
            case ns::ReachabilityKind::Unknown:
                break;
        }
    });
    return result;
}

std::string Common::replaceContentStr(const std::string& content) {
    std::string text = content;
    for (const auto& [tag, mark] : kBreakMarks) {
        // A chapter holds one or two of the tags: the others cost no copy of it.
        if (text.find(tag) != std::string::npos) {
            text = ns::replaceAll(text, tag, mark);
        }
    }
    return text;
}

std::string Common::getTheCurrentTime() {
    return ns::Date::format(ns::Date::now(), "MM-dd hh:mm");
}

std::string Common::timeConversion(float seconds) {
    // The shelf keeps times as 32-bit floats, and the difference is taken the same way, so it moves
    // in steps of 128 seconds for today's dates.
    const float now = static_cast<float>(ns::Date::now());
    const float d = now - seconds;
    if (d >= 0 && d < 3600) {
        return ns::format("%d分钟前", static_cast<int>(d) / 60);
    }
    if (d >= 3600 && d < 86400) {
        return ns::format("%d小时前", static_cast<int>(d / 3600));
    }
    if (d >= 86400) {
        // Far-past moments (or +inf) must not overflow the conversion.
        const double days = std::min<double>(std::floor(d / 86400.0), 2147483647.0);
        return ns::format("%d天前", static_cast<int>(days));
    }
    return "123";
}

std::vector<std::string> Common::getFontStyleArry() {
    return {"WenQuanYiMicroHei", "FZSong III-Z05S", "FZKai-Z03S", "FZZhunYuan-M02S", "FZLanTingKanHei-R-GBK"};
}

bool Common::getDeviceDirection() {
    return ns::DeviceProfile::current().isLandscape();
}

std::string Common::getSougouUserAgemt() {
    AppState* state = AppState::current();
    return state ? state->session().souGouUserAgent() : std::string();
}

std::string Common::getZhuiShuUserAgemt() {
    AppState* state = AppState::current();
    return state ? state->session().zhuiShuUserAgent() : std::string();
}

std::string Common::currentTimeDateSeconds() {
    const long long seconds = static_cast<long long>(std::trunc(ns::Date::now()));
    return ns::format("%lld", seconds);
}

std::string Common::getChapterContentKey() {
    const std::uint32_t r = ns::random32();
    // One less than the number of keys: the last key is never sent.
    return kChapterContentKeys[r % (kChapterContentKeys.size() - 1)];
}

std::string Common::encodeToPercentEscapeString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreservedUrlByte(c)) {
            out.push_back(ch);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    return out;
}

gfx::Color Common::getColor(std::string_view hex) {
    return gfx::Color::fromHex(hex);
}

gfx::ImagePtr Common::createImageWithColor(const gfx::Color& color) {
    return gfx::Image::withColor(color);
}

gfx::Color Common::hexStringToColor(std::string_view text) {
    std::string s = ns::trim(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (ns::utf16Length(s) < 6) {
        return gfx::Color::black();
    }
    if (s.starts_with("0X")) {
        s.erase(0, 2);
    }
    if (s.starts_with("#")) {
        s.erase(0, 1);
    }
    if (ns::utf16Length(s) != 6) {
        return gfx::Color::black();
    }
    return getColor(s);
}
