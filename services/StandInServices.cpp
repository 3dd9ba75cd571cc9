/*
 * Runs one recording HTTP server per service role, each listening on its own thread, and sends
 * every request through handle. Control requests go to the control endpoint; all others are
 * logged, matched against the pending fault rules and answered from ServiceAnswers, with any fault
 * applied in deliver. start binds every port before returning and, if one bind fails, stops the
 * servers it has already started; stop waits for each server to be listening, stops them all, then
 * joins their threads. The control endpoint reads and changes the shared request log, fault rules,
 * sample library and answer settings, and serves the hosts plist that maps each host name to its
 * bound address.
 */
#include "StandInServices.h"

#include "Codec.h"
#include "RecordingServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace services {

using Json = nlohmann::ordered_json;

// One started server; port is the bound port, or -1 when a fixed-port bind failed.
struct StandInServices::Running {
    ServiceRole role;
    int port = 0;
    std::unique_ptr<RecordingServer> server;
    std::thread thread;
};

namespace {

// Formats the current time for the Date header, e.g. "Tue, 02 Jan 2024 10:00:00 GMT"; gmtime_r is
// used because handlers run on several server threads at once.
std::string httpDate() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// The transfer compression a request accepts, preferring gzip; "" for none.
std::string acceptedEncoding(const std::optional<std::string>& field) {
    // With no Accept-Encoding header the answer goes out uncompressed.
    if (!field) {
        return {};
    }
    bool gzip = false;
    bool deflate = false;
    size_t start = 0;
    const std::string& s = *field;
    // Splits the value on commas and trims each coding name, dropping any parameters after ';'.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t semi = item.find(';');
        std::string name = item.substr(0, semi);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        // An item counts as refused when "q=0" follows its ';' but "q=0." does not: "gzip;q=0" is
        // refused, while "gzip;q=0.5" is accepted.
        bool refused = semi != std::string::npos && item.find("q=0", semi) != std::string::npos &&
                       item.find("q=0.", semi) == std::string::npos;
        if (!refused) {
            gzip = gzip || name == "gzip";
            deflate = deflate || name == "deflate";
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // gzip wins whenever it is accepted, whatever the order: "deflate, gzip" gives "gzip", and
    // "deflate, gzip;q=0" gives "deflate".
    return gzip ? "gzip" : deflate ? "deflate" : "";
}

// Bytes that are neither UTF-8, GB18030 nor JSON, whatever the body was.
std::string garbled(const std::string& body) {
    // Flips the top bit of the bytes at indices 0, 7, 14 and so on, and wraps the result in fixed
    // leading and trailing bytes, so the length grows by six.
    std::string out = "\xFF\xFE\x80";
    for (size_t i = 0; i < body.size(); ++i) {
        out.push_back(i % 7 == 0 ? static_cast<char>(body[i] ^ 0x80) : body[i]);
    }
    out += "\x81\x20\xFF";
    return out;
}

// An HTML error page shaped like a web server's, used by the Status and Html faults in deliver.
std::string errorPage(int status) {
    return "<!DOCTYPE html><html><head><title>" + std::to_string(status) + "</title></head><body><h1>" +
           std::to_string(status) + "</h1><p>nginx</p></body></html>";
}

// The names that libraryListing reports in each book's "fixed" field.
const char* fixedName(FixedBook which) {
    switch (which) {
        case FixedBook::Standard:
            return "standard";
        case FixedBook::Small:
            return "small";
        case FixedBook::Single:
            return "single";
        case FixedBook::Large:
            return "large";
        case FixedBook::Special:
            return "special";
        case FixedBook::Growing:
            return "growing";
    }
    return "";
}

// Waits for a server's listening thread to have started, for up to a minute: on a busy machine the
// thread may be slow to run.
void waitUntilListening(const RecordingServer& server) {
    // After 60 s it returns even if the server is not running; callers go on regardless.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

StandInServices::StandInServices() : StandInServices(Options{}) {}

// m_library is built from m_options.seed, so m_options has to be declared before m_library for the
// seed to be set when it is read.
StandInServices::StandInServices(Options options)
    : m_options(std::move(options)), m_library(m_options.seed) {}

// Stopping joins every server thread, so no handler still holding this can run after destruction.
StandInServices::~StandInServices() {
    stop();
}

bool StandInServices::start() {
    // A second start while servers are running binds nothing new.
    if (running()) {
        return true;
    }
    for (ServiceRole role : kAllRoles) {
        auto r = std::make_unique<Running>();
        r->role = role;
        // Every server calls handle on this same object from its own threads, so the log, faults,
        // library and answers are shared across all roles.
        r->server = std::make_unique<RecordingServer>(
            role, [this](Exchange& e) { handle(e); }, m_options.keepAliveSeconds,
            m_options.maxThreadsPerService);
        // With a fixed base, e.g. 18300, ZhuiShu (offset 5) binds 18305; otherwise the system
        // picks a free port.
        if (m_options.portBase > 0) {
            r->port = m_options.portBase + portOffset(role);
            if (!r->server->bind_to_port(m_options.bindAddress, r->port)) {
                r->port = -1;
            }
        } else {
            r->port = r->server->bind_to_any_port(m_options.bindAddress);
        }
        // The server that failed is not in m_servers yet and has no thread, so stop tears down
        // only the earlier ones before this unique_ptr destroys it.
        if (r->port <= 0) {
            stop();
            return false;
        }
        RecordingServer* server = r->server.get();
        // The thread holds a raw pointer; the server stays alive because m_servers is cleared only
        // after the join in stop.
        r->thread = std::thread([server] { server->listen_after_bind(); });
        m_servers.push_back(std::move(r));
    }
    // stop() only reaches a server that is already listening.
    for (auto& r : m_servers) {
        waitUntilListening(*r->server);
    }
    return true;
}

void StandInServices::stop() {
    for (auto& r : m_servers) {
        // Every server is stopped before any thread is joined, so the servers shut down together
        // instead of one after another.
        waitUntilListening(*r->server);
        r->server->stop();
    }
    for (auto& r : m_servers) {
        if (r->thread.joinable()) {
            r->thread.join();
        }
    }
    // Destroys the servers, after which port returns 0 for every role.
    m_servers.clear();
}

// Returns 0 for a role that is not started.
int StandInServices::port(ServiceRole role) const {
    for (const auto& r : m_servers) {
        if (r->role == role) {
            return r->port;
        }
    }
    return 0;
}

std::string StandInServices::address(ServiceRole role) const {
    return m_options.bindAddress + ":" + std::to_string(port(role));
}

std::string StandInServices::baseUrl(ServiceRole role) const {
    return "http://" + address(role);
}

namespace {

template <typename AddressOf>
std::string plistOf(AddressOf addressOf) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (ServiceRole role : kAllRoles) {
        out += "\t<key>" + htmlEscape(hostName(role)) + "</key>\n";
        out += "\t<string>" + htmlEscape(addressOf(role)) + "</string>\n";
    }
    out += "</dict>\n</plist>\n";
    return out;
}

}  // namespace

std::string StandInServices::hostsPlist() const {
    return plistOf([this](ServiceRole role) { return address(role); });
}

// Computes addresses without binding anything, e.g. base 18300 puts the covers host (offset 8) at
// bindAddress:18308.
std::string StandInServices::hostsPlistFor(int portBase, const std::string& bindAddress) {
    return plistOf(
        [&](ServiceRole role) { return bindAddress + ":" + std::to_string(portBase + portOffset(role)); });
}

bool StandInServices::writeHostsPlist(const std::string& path) const {
    // Writes to path.tmp and renames it over path, so a reader sees either the old file or the
    // whole new one; a failed write may leave the .tmp behind.
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << hostsPlist();
        if (!out.good()) {
            return false;
        }
    }
    // The stream is closed at the end of the block above, flushing it before the rename.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Restores the recorded and scripted state only; the servers and their ports stay as they are.
void StandInServices::reset() {
    m_requests.clear();
    m_faults.clear();
    m_library.resetGrowth();
    m_answers.setStoreVersion(ServiceAnswers::kDefaultStoreVersion);
    m_answers.setOnlineParameters(ServiceAnswers::kDefaultOnlineParameters);
}

std::string StandInServices::libraryListing() const {
    Json books = Json::array();
    for (const auto& b : m_library.books()) {
        // Stays null unless the book's id matches the id of one of the fixed books for its source.
        Json fixed = nullptr;
        for (FixedBook which : kFixedBooks) {
            if (b.id == SampleLibrary::fixedId(b.source, which)) {
                fixed = fixedName(which);
            }
        }
        books.push_back(Json{{"source", b.source},
                             {"id", b.id},
                             {"secondId", b.secondId},
                             {"title", b.title},
                             {"author", b.author},
                             {"category", b.category},
                             {"finished", b.finished},
                             {"chapters", m_library.chapterCount(b)},
                             {"catalogue", m_library.catalogueAddress(b)},
                             {"cover", m_library.coverAddress(b)},
                             {"fixed", fixed}});
    }
    // Tab-indented; invalid UTF-8 in titles or authors is replaced rather than throwing.
    return Json{{"books", books}}.dump(1, '\t', false, Json::error_handler_t::replace);
}

void StandInServices::handle(Exchange& exchange) {
    ServiceRole role = exchange.request.role;
    // Control requests are neither logged nor subject to faults.
    if (role == ServiceRole::Control) {
        control(exchange);
        return;
    }
    m_requests.record(exchange.request);
    auto fault = m_faults.take(role, exchange.request.target);
    // A drop with no delay happens before any answer is built; a delayed drop goes through
    // deliver, which waits first.
    if (fault && fault->kind == FaultKind::Drop && fault->delaySeconds <= 0) {
        exchange.drop();
        return;
    }
    deliver(exchange, m_answers.answer(role, exchange.request), fault);
}

void StandInServices::deliver(Exchange& exchange, Answer answer, const std::optional<Fault>& fault) {
    // Any fault kind waits when delaySeconds is positive, not only Delay.
    if (fault && fault->delaySeconds > 0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(fault->delaySeconds);
        // In steps of at most 10 ms (so that stopping is not held up), the last one no longer than
        // what is left: a delay is kept to the millisecond, not rounded up to the step.
        for (auto now = std::chrono::steady_clock::now(); now < until && !exchange.stopping();
             now = std::chrono::steady_clock::now()) {
            // E.g. a delay of 0.025 s sleeps 10, 10 and 5 ms, and stops early once the exchange is
            // stopping.
            std::this_thread::sleep_for(
                std::min(std::chrono::duration<double>(until - now), std::chrono::duration<double>(0.01)));
        }
    }
    if (fault) {
        switch (fault->kind) {
            case FaultKind::Drop:
                exchange.drop();
                return;
            case FaultKind::Status:
                // Replaces the body with an HTML error page; the status defaults to 500.
                answer.status = fault->status.value_or(500);
                answer.contentType = "text/html; charset=utf-8";
                answer.body = errorPage(answer.status);
                answer.compressible = true;
                break;
            case FaultKind::WrongStatus:
                // Keeps the normal body and content type and changes only the status.
                answer.status = fault->status.value_or(500);
                break;
            case FaultKind::Html:
                // A 200 whose body is HTML where the application expects JSON or text.
                answer.status = 200;
                answer.contentType = "text/html; charset=utf-8";
                answer.body = errorPage(502);
                answer.compressible = true;
                break;
            case FaultKind::Garble:
                // Garbled before compression, so the compressed stream stays valid while its
                // content does not.
                answer.body = garbled(answer.body);
                break;
            case FaultKind::Body:
                // Replaces the body, and the status when one is given, but keeps the content type.
                answer.status = fault->status.value_or(200);
                answer.body = fault->body;
                break;
            case FaultKind::Delay:
            // Delay has already waited above; Truncate and Cut act after compression below.
            case FaultKind::Truncate:
            case FaultKind::Cut:
                break;
        }
    }

    Exchange::Headers headers{
        {"Server", "moye-services"}, {"Date", httpDate()}, {"Content-Type", answer.contentType}};
    std::string body = std::move(answer.body);
    // Images and empty bodies are never compressed, and the uncompressed flag sends the raw bytes
    // even when the request accepts compression.
    if (answer.compressible && !body.empty() && !(fault && fault->uncompressed)) {
        std::string encoding = acceptedEncoding(exchange.request.header("Accept-Encoding"));
        if (encoding == "gzip") {
            body = gzipCompress(body);
        } else if (encoding == "deflate") {
            body = deflateCompress(body);
        }
        if (!encoding.empty()) {
            headers.emplace_back("Content-Encoding", encoding);
        }
    }
    if (fault && fault->kind == FaultKind::Truncate) {
        // The bytes kept default to half of the possibly compressed body, e.g. 1000 bytes keep
        // 500.
        exchange.respondTruncated(answer.status, headers, body, fault->keepBytes.value_or(body.size() / 2));
        return;
    }
    if (fault && fault->kind == FaultKind::Cut) {
        exchange.respondCut(answer.status, headers, body, fault->keepBytes.value_or(body.size() / 2));
        return;
    }
    exchange.respond(answer.status, headers, body);
}

// The control endpoint: plain GETs (POST works too) so that a script with curl can drive it.
//   /requests[?role=zhuishu]   what arrived, in order, with header fields in order
//   /requests/clear
//   /faults/add?kind=status|delay|truncate|garble|html|drop|wrong-status|cut[&status=404][&delay=1.5]
//              [&keep=100][&uncompressed=1]
//              [&path=/mix-toc][&role=zhuishu][&times=3]   (times: default 1, -1 for always)
//   /faults/clear
//   /books/grow?source=5&id=…&by=5
//   /store/version[?set=2.0.0]
//   /analytics/params[?set={"isPass66":"true"}]   (the JSON object escaped as a query value)
//   /library   /hosts   /reset
void StandInServices::control(Exchange& exchange) {
    Target t = splitTarget(exchange.request.target);
    // Compact JSON; invalid UTF-8 is replaced rather than throwing.
    auto reply = [&](const Json& j, int status = 200) {
        exchange.respond(status, {{"Content-Type", "application/json; charset=utf-8"}},
                         j.dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    // An unknown role name counts as absent, so "/requests?role=bogus" lists every role and a
    // fault rule with it applies to all roles.
    auto roleParam = [&]() -> std::optional<ServiceRole> {
        auto name = t.value("role");
        return name ? roleNamed(*name) : std::nullopt;
    };

    if (t.path == "/requests") {
        auto role = roleParam();
        Json list = Json::array();
        for (const auto& r : m_requests.all()) {
            if (role && r.role != *role) {
                continue;
            }
            Json headers = Json::array();
            for (const auto& [name, value] : r.headers) {
                headers.push_back(Json::array({name, value}));
            }
            list.push_back(Json{{"role", roleName(r.role)},
                                {"method", r.method},
                                {"target", r.target},
                                {"headers", headers}});
        }
        reply(list);
        return;
    }
    if (t.path == "/requests/clear") {
        m_requests.clear();
        reply(Json{{"ok", true}});
        return;
    }
    if (t.path == "/faults/add") {
        // The kind defaults to status.
        auto kind = faultKindNamed(t.valueOr("kind", "status"));
        if (!kind) {
            reply(Json{{"ok", false}, {"msg", "unknown kind"}}, 400);
            return;
        }
        FaultRule rule;
        rule.fault.kind = *kind;
        if (auto status = t.value("status")) {
            // atoi turns a value that is not a number into 0.
            rule.fault.status = std::atoi(status->c_str());
        }
        // Fractional seconds, e.g. "1.5"; a missing or unreadable value gives 0, meaning no wait.
        rule.fault.delaySeconds = std::atof(t.valueOr("delay", "0").c_str());
        if (auto keep = t.value("keep")) {
            rule.fault.keepBytes = static_cast<std::size_t>(std::atoll(keep->c_str()));
        }
        rule.fault.uncompressed = t.valueOr("uncompressed", "0") == "1";
        rule.role = roleParam();
        rule.pathContains = t.valueOr("path", "");
        // A missing or unreadable value for times gives 0 when it is not a number and 1 when
        // absent.
        rule.times = std::atoi(t.valueOr("times", "1").c_str());
        m_faults.add(rule);
        reply(Json{{"ok", true}, {"pending", m_faults.pending()}});
        return;
    }
    if (t.path == "/faults/clear") {
        m_faults.clear();
        reply(Json{{"ok", true}});
        return;
    }
    if (t.path == "/books/grow") {
        const SampleBook* book =
            m_library.find(std::atoi(t.valueOr("source", "0").c_str()), t.valueOr("id", ""));
        if (!book) {
            reply(Json{{"ok", false}, {"msg", "book not found"}}, 404);
            return;
        }
        // The number of chapters to add defaults to 1.
        m_library.grow(*book, std::atoi(t.valueOr("by", "1").c_str()));
        reply(Json{{"ok", true}, {"chapters", m_library.chapterCount(*book)}});
        return;
    }
    if (t.path == "/store/version") {
        if (auto v = t.value("set")) {
            m_answers.setStoreVersion(*v);
        }
        reply(Json{{"version", m_answers.storeVersion()}});
        return;
    }
    if (t.path == "/analytics/params") {
        // A rejected value leaves the parameters unchanged and answers 400.
        if (auto v = t.value("set"); v && !m_answers.setOnlineParameters(*v)) {
            reply(Json{{"ok", false}, {"msg", "not a JSON object"}}, 400);
            return;
        }
        // The stored text is always a JSON object, because setOnlineParameters accepts nothing
        // else.
        reply(Json::parse(m_answers.onlineParameters()));
        return;
    }
    if (t.path == "/library") {
        exchange.respond(200, {{"Content-Type", "application/json; charset=utf-8"}}, libraryListing());
        return;
    }
    if (t.path == "/hosts") {
        // The plist of the addresses actually bound, so a script can write the hosts file from it.
        exchange.respond(200, {{"Content-Type", "application/xml"}}, hostsPlist());
        return;
    }
    if (t.path == "/reset") {
        reset();
        reply(Json{{"ok", true}});
        return;
    }
    // Any other path answers 404 with a JSON message.
    reply(Json{{"ok", false}, {"msg", "unknown control path"}}, 404);
}

}  // namespace services
