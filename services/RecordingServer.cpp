/*
 * Runs an httplib server that answers through its own handler while keeping each request's raw
 * bytes. process_and_close_socket wraps each accepted socket in a Connection, points the
 * thread-local t_connection at it, and loops over keep-alive requests; httplib parses each one
 * through the Connection, which records every byte it hands out, and routes it to dispatch.
 * dispatch rebuilds the header fields from those recorded bytes and passes an Exchange to the
 * handler; the Exchange writes the answer straight to the socket, after which httplib's own
 * response writes are discarded. A GrowingPool supplies a thread for each busy connection.
 */
#include "RecordingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace services {

namespace {

// How long a connection waits for the rest of a request it has begun, or for the client to take
// more of an answer. Generous, so that a slow client on a busy machine is not cut off; a server
// that stops does not wait it out.
constexpr auto kReadTimeout = std::chrono::seconds(60);
constexpr auto kWriteTimeout = std::chrono::seconds(60);
// Waits are cut into 50 ms polls, so a stopping server is noticed within about one step.
constexpr int kPollStepMs = 50;

bool pollFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    // Retries on EINTR; true for any reported event, hangup and error included, false on timeout
    // or failure.
    return rc > 0;
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Only IPv4 addresses are read; otherwise, or on failure, ip and port keep whatever the caller
    // had.
    if (rc != 0 || addr.ss_family != AF_INET) {
        return;
    }
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    char buf[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    ip = buf;
    port = ntohs(in->sin_port);
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

// A thread pool that starts a thread only when every thread is busy: each open keep-alive
// connection holds a thread, so a fixed small pool would leave new connections waiting.
class GrowingPool : public httplib::TaskQueue {
public:
    explicit GrowingPool(std::size_t maxThreads) : m_max(maxThreads) {}
    ~GrowingPool() override = default;

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(fn));
        // A thread starts only when queued jobs outnumber idle threads and the cap allows;
        // example: two busy threads, none idle, one queued job gives a third thread. At the cap,
        // jobs wait for a free thread, and threads are not retired before shutdown.
        if (m_jobs.size() > m_idle && m_threads.size() < m_max) {
            m_threads.emplace_back([this] { work(); });
        }
        m_wake.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_lock);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (auto& t : m_threads) {
            t.join();
        }
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_lock);
                ++m_idle;
                m_wake.wait(lock, [&] { return !m_jobs.empty() || m_shutdown; });
                --m_idle;
                // After shutdown a worker still drains queued jobs and returns only once the queue
                // is empty.
                if (m_jobs.empty()) {
                    return;
                }
                fn = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            fn();
        }
    }

    std::size_t m_max;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_shutdown = false;
};

}  // namespace

// The socket of one client connection as httplib reads and writes it. Every byte handed to the
// parser is kept, so the request head can be read again in its own order; once the stand-in has
// written its answer, httplib's own answer is discarded.
class Connection final : public httplib::Stream {
public:
    explicit Connection(int fd, const RecordingServer& server) : m_fd(fd), m_server(server) {}

    // Bytes left from an earlier recv count as readable without touching the socket.
    bool is_readable() const override { return m_pos < m_buffer.size() || await(POLLIN, kReadTimeout); }
    bool is_writable() const override { return await(POLLOUT, kWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_pos >= m_buffer.size()) {
            if (!await(POLLIN, kReadTimeout)) {
                return -1;
            }
            char chunk[4096];
            ssize_t n;
            do {
                n = ::recv(m_fd, chunk, sizeof chunk, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                return n;
            }
            // One recv of up to 4096 bytes refills the buffer only after it is used up; bytes
            // beyond the current request stay buffered for the next one.
            m_buffer.assign(chunk, static_cast<size_t>(n));
            m_pos = 0;
        }
        size_t n = std::min(size, m_buffer.size() - m_pos);
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        // Only bytes actually handed to httplib are recorded, so recorded() holds what was
        // consumed since beginRequest: the head and any body read.
        m_recorded.append(ptr, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (m_discardWrites) {
            return static_cast<ssize_t>(size);
        }
        return sendAll(ptr, size) ? static_cast<ssize_t>(size) : -1;
    }

    // Waits until the socket is ready for `events`, for at most `limit`, giving up early once the
    // server stops.
    bool await(short events, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pollFor(m_fd, events, kPollStepMs)) {
            // The limit is an overall deadline across all poll steps.
            if (m_server.stoppingNow() || std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
        }
        return true;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(m_fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(m_fd, false, ip, port);
    }
    socket_t socket() const override { return m_fd; }

    bool sendAll(const char* data, size_t size) {
        while (size > 0) {
            if (!await(POLLOUT, kWriteTimeout)) {
                return false;
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; short
            // sends loop until all bytes are out.
            ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void beginRequest() {
        m_recorded.clear();
        m_discardWrites = false;
    }
    bool hasBufferedInput() const { return m_pos < m_buffer.size(); }
    const std::string& recorded() const { return m_recorded; }
    void discardWrites() { m_discardWrites = true; }
    // Shuts the socket down but leaves the descriptor open; process_and_close_socket closes it
    // once its loop ends.
    void close() {
        m_closed = true;
        m_discardWrites = true;
        ::shutdown(m_fd, SHUT_RDWR);
    }
    bool closed() const { return m_closed; }
    void setCloseAfterAnswer() { m_closeAfterAnswer = true; }
    bool closeAfterAnswer() const { return m_closeAfterAnswer; }
    const RecordingServer& server() const { return m_server; }

private:
    int m_fd;
    const RecordingServer& m_server;
    std::string m_buffer;
    size_t m_pos = 0;
    std::string m_recorded;
    bool m_discardWrites = false;
    bool m_closed = false;
    bool m_closeAfterAnswer = false;
};

namespace {

// Links a routed request to its Connection, since httplib runs the route on the thread that is
// inside process_and_close_socket for that socket.
thread_local Connection* t_connection = nullptr;

std::string trimmed(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    size_t e = s.size();
    // Leading spaces and tabs go, and trailing spaces, tabs and a carriage return.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

// The header fields of a raw request head, in order, as spelt.
std::vector<std::pair<std::string, std::string>> headerFields(std::string_view raw) {
    std::vector<std::pair<std::string, std::string>> out;
    auto end = raw.find("\r\n\r\n");
    if (end != std::string_view::npos) {
        raw = raw.substr(0, end);
    }
    auto first = raw.find("\r\n");
    if (first == std::string_view::npos) {
        return out;
    }
    // The request line is skipped; lines without a colon are ignored and repeated names are kept
    // in order. Example: "Host:  a.b \r\n" gives ("Host", "a.b").
    raw = raw.substr(first + 2);
    while (!raw.empty()) {
        auto eol = raw.find("\r\n");
        std::string_view line = raw.substr(0, eol);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            out.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        if (eol == std::string_view::npos) {
            break;
        }
        raw = raw.substr(eol + 2);
    }
    return out;
}

}  // namespace

std::string Exchange::head(int status, const Headers& headers, std::size_t length) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    // Content-Length and Connection are always added here from `length` and the close flag, so the
    // headers passed in are the other fields.
    out += "Content-Length: " + std::to_string(length) + "\r\n";
    if (m_connection.closeAfterAnswer()) {
        out += "Connection: close\r\n";
    } else {
        out += "Connection: keep-alive\r\n";
    }
    out += "\r\n";
    return out;
}

void Exchange::respond(int status, const Headers& headers, std::string_view body) {
    if (m_answered || m_connection.closed()) {
        return;
    }
    m_answered = true;
    std::string wire = head(status, headers, body.size());
    // A HEAD answer keeps the body's Content-Length but sends no body.
    if (request.method != "HEAD") {
        wire.append(body);
    }
    bool ok = m_connection.sendAll(wire.data(), wire.size());
    // From here httplib's own response is thrown away, so the handler's answer is the only one on
    // the wire.
    m_connection.discardWrites();
    if (!ok || m_connection.closeAfterAnswer()) {
        m_connection.close();
    }
}

void Exchange::respondTruncated(int status, const Headers& headers, std::string_view body, std::size_t keep) {
    if (m_answered || m_connection.closed()) {
        return;
    }
    m_answered = true;
    // Content-Length names the whole body while only `keep` bytes follow, then the connection
    // closes: body 100, keep 40 announces 100 and sends 40.
    std::string wire = head(status, headers, body.size());
    wire.append(body.substr(0, std::min(keep, body.size())));
    m_connection.sendAll(wire.data(), wire.size());
    m_connection.close();
}

void Exchange::respondCut(int status, const Headers& headers, std::string_view body, std::size_t keep) {
    // Unlike respondTruncated, the length names only the kept bytes, so the short body is a
    // complete answer and the connection can stay open.
    respond(status, headers, body.substr(0, std::min(keep, body.size())));
}

void Exchange::drop() {
    if (m_answered) {
        return;
    }
    m_answered = true;
    // Closes without sending a byte; later respond calls do nothing because the exchange counts as
    // answered.
    m_connection.close();
}

bool Exchange::stopping() const {
    return m_connection.server().stoppingNow();
}

RecordingServer::RecordingServer(ServiceRole role,
                                 Handler handler,
                                 int keepAliveSeconds,
                                 std::size_t maxThreads)
    : m_role(role), m_handler(std::move(handler)), m_keepAliveSeconds(keepAliveSeconds) {
    // httplib calls this to make its task queue, so connections are served by a GrowingPool of at
    // most maxThreads threads.
    new_task_queue = [maxThreads] { return new GrowingPool(maxThreads); };
    set_tcp_nodelay(true);
    // Only SO_REUSEADDR: httplib's default also sets SO_REUSEPORT, which would let a second
    // stand-in share a busy port silently instead of failing to start.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every path of these four methods goes to dispatch; the httplib response is left untouched
    // since the Exchange writes the answer itself.
    auto route = [this](const httplib::Request& req, httplib::Response&) { dispatch(req); };
    Get(".*", route);
    Post(".*", route);
    Put(".*", route);
    Delete(".*", route);
}

bool RecordingServer::stoppingNow() const {
    // The listening socket is invalid once httplib stops, which await and waitForNextRequest check
    // to give up early.
    return svr_sock_ == INVALID_SOCKET;
}

void RecordingServer::dispatch(const httplib::Request& req) {
    Connection* connection = t_connection;
    if (!connection) {
        return;
    }
    Exchange exchange(*connection);
    exchange.request.role = m_role;
    exchange.request.method = req.method;
    exchange.request.target = req.target;
    // Headers come from the recorded raw head rather than httplib's map, keeping their order and
    // spelling.
    exchange.request.headers = headerFields(connection->recorded());
    exchange.request.body = req.body;
    auto connectionField = exchange.request.header("Connection");
    // Only the exact values "close" and "Close" count; an HTTP/1.0 request closes after its answer
    // whatever it asks.
    bool closing = connectionField && (*connectionField == "close" || *connectionField == "Close");
    if (closing || req.version == "HTTP/1.0") {
        connection->setCloseAfterAnswer();
    }
    m_handler(exchange);
    if (!exchange.answered()) {
        // A handler that leaves the exchange unanswered gets a 500 "no answer" so the client is
        // not left waiting.
        exchange.respond(500, {{"Content-Type", "text/plain"}}, "no answer");
    }
}

bool RecordingServer::waitForNextRequest(Connection& connection) const {
    // Pipelined bytes already read count as the next request at once.
    if (connection.hasBufferedInput()) {
        return true;
    }
    // An idle connection waits at most m_keepAliveSeconds for a new request, and gives up early
    // once the server stops.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_keepAliveSeconds);
    while (!stoppingNow()) {
        if (pollFor(connection.socket(), POLLIN, kPollStepMs)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
    return false;
}

bool RecordingServer::process_and_close_socket(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection connection(sock, *this);
    t_connection = &connection;
    bool ok = true;
    while (!connection.closed() && waitForNextRequest(connection)) {
        connection.beginRequest();
        bool clientClosing = false;
        // httplib sets clientClosing when it decides the connection should end; the loop also ends
        // on a failed request or after close.
        ok = process_request(connection, false, clientClosing, {});
        if (!ok || clientClosing || connection.closed()) {
            break;
        }
    }
    t_connection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace services
