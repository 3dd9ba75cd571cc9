/*
 * Runs a minimal HTTP/1.1 server on a free loopback port for the client tests. The constructor
 * binds the port and starts an accept thread, and that thread starts one serving thread per
 * connection. Each serving thread reads request heads one after another, parses them, records
 * them, asks the handler for a Response and writes it out as the Response's flags direct. One
 * mutex guards the stop flag, the open descriptors, the serving threads and the recorded requests,
 * and a condition variable cuts delays short. The destructor stops the server in a fixed order: it
 * shuts everything down first, then joins the accept thread, then joins the serving threads.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the client's tests. It keeps every request exactly as it
// arrived (header fields in order, names as spelt), which is what the header-set tests must see, and
// it can answer slowly, drop the connection or cut a body short.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {

class LoopbackServer {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Headers are kept as a vector of pairs rather than a map, so their arrival order, their
    // spelling and any repeated names all survive.
    struct Request {
        std::string method;
        std::string target;
        Fields headers;

        // Returns the value of the first field whose name matches without regard to case. It
        // returns an empty string when there is none, so a missing field and an empty one look the
        // same.
        std::string header(std::string_view name) const {
            for (const auto& [key, value] : headers) {
                if (equalNoCase(key, name)) {
                    return value;
                }
            }
            return {};
        }
        // Gives the names as spelt and in arrival order, repeats included, which is what the order
        // checks compare against.
        std::vector<std::string> headerNames() const {
            std::vector<std::string> names;
            for (const auto& field : headers) {
                names.push_back(field.first);
            }
            return names;
        }
    };

    // Every member has a default so that handlers can name only what a case needs with designated
    // initializers; the bare default is a 200 with an empty body.
    struct Response {
        int status = 200;
        Fields headers = {};
        std::string body = {};
        // The wait comes after the handler returns and before anything is written, and it counts
        // as in flight.
        double delaySeconds = 0;
        // Close the connection without answering.
        bool drop = false;
        // Announce the whole body but send only its first half, then close.
        bool truncate = false;
        // Send the body in chunks (Transfer-Encoding: chunked) instead of with a Content-Length; with
        // `truncate`, the connection closes after the chunks of the first half, before the last chunk.
        bool chunked = false;
    };

    using Handler = std::function<Response(const Request&)>;

    // Binding to port 0 lets the kernel pick a free port, and getsockname then reads back the one
    // it chose. The accept thread starts last, once m_port and the listener are set.
    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptThread = std::thread([this] { acceptLoop(); });
    }

    // The order of steps matters. m_stopping is set under the lock, so acceptLoop closes any
    // connection accepted during the race. Shutting down the open connections makes their blocked
    // recv calls return. notify_all ends any pause. Shutting down the listener makes accept fail.
    ~LoopbackServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (int fd : m_connections) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        m_wake.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // The accept thread is joined before m_threads is taken, because until acceptLoop returns
        // it can still add threads.
        m_acceptThread.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            // The threads are swapped out under the lock and joined outside it, since each serving
            // thread takes m_mutex in finishConnection while exiting.
            threads.swap(m_threads);
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }

    int port() const { return m_port; }
    std::string target() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Returns a copy taken under the lock, so the caller can read it while serving threads keep
    // appending.
    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::size_t requestCount() const {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    // The most requests that were being answered at the same moment.
    int maxInFlight() const { return m_maxInFlight.load(); }

    // The sizes are compared first, so the three-iterator std::equal never reads past b. The cast
    // to unsigned char keeps std::tolower defined for bytes above 127. For example, "content-Type"
    // matches "Content-Type".
    static bool equalNoCase(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    }

private:
    // accept fails once the destructor has shut down the listener, and that failure is what ends
    // the loop.
    void acceptLoop() {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            // TCP_NODELAY sends the separate head and body writes at once instead of holding small
            // segments back.
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            // The stop check and the registration happen under one lock. Either the destructor
            // sees this descriptor and shuts it down, or this loop sees m_stopping and closes it.
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                ::close(fd);
                return;
            }
            m_connections.push_back(fd);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Waits `seconds` unless the server stops first.
    void pause(double seconds) {
        // The predicate makes the wait end early once m_stopping is set, and duration<double>
        // allows fractional delays such as 0.05 s.
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_stopping; });
    }

    // send may write only part of the bytes, so the loop drops whatever was sent and tries again.
    // MSG_NOSIGNAL turns a write to a closed peer into a -1 return instead of a SIGPIPE, and both
    // an error and a zero return count as failure.
    static bool sendAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Loops so that one kept-alive connection can carry several requests; bytes read past one head
    // stay in buffer for the next round.
    void serve(int fd) {
        std::string buffer;
        char chunk[4096];
        for (;;) {
            std::size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                // A zero return means the client closed or the destructor shut the socket; a
                // negative one is an error. In both cases the connection ends.
                if (got <= 0) {
                    finishConnection(fd);
                    return;
                }
                buffer.append(chunk, static_cast<std::size_t>(got));
            }
            Request request = parse(buffer.substr(0, end));
            // The erase removes the head and the four bytes of its blank line.
            buffer.erase(0, end + 4);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            // Raises the maximum with a CAS loop. With now 5 and seen 3 it stores 5. If another
            // thread has meanwhile stored 6, the exchange fails, seen becomes 6 and the loop stops
            // because 5 is not above 6.
            const int now = ++m_inFlight;
            int seen = m_maxInFlight.load();
            while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now)) {
            }
            Response response = m_handler(request);
            if (response.delaySeconds > 0) {
                pause(response.delaySeconds);
            }
            // The count drops before writing, so only the handler's time and the delay count as in
            // flight.
            --m_inFlight;
            if (response.drop) {
                finishConnection(fd);
                return;
            }
            // The reason phrase is always "Status", whatever the code.
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
            for (const auto& [name, value] : response.headers) {
                head += name + ": " + value + "\r\n";
            }
            std::string wire;
            if (response.chunked) {
                head += "Transfer-Encoding: chunked\r\n\r\n";
                wire = chunked(response.body, response.truncate);
            } else {
                head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
                // With truncate, a 1000-byte body is announced as Content-Length 1000 but only 500
                // bytes go out.
                wire = response.truncate ? response.body.substr(0, response.body.size() / 2) : response.body;
            }
            const std::string_view body = wire;
            // A truncated answer also closes the connection, so the client sees the end before the
            // announced length.
            if (!sendAll(fd, head) || !sendAll(fd, body) || response.truncate) {
                finishConnection(fd);
                return;
            }
        }
    }

    // The body as chunks of at most 1000 bytes and the last, empty chunk; `cut` keeps only the
    // chunks of the first half and no last chunk.
    static std::string chunked(std::string_view body, bool cut) {
        constexpr std::size_t kChunk = 1000;
        // Chunk sizes are written in hex. Uncut, 2500 bytes become chunks of 3e8, 3e8 and 1f4,
        // then 0. Cut, end is 1250, which gives 3e8 and fa and no last chunk.
        const std::size_t end = cut ? body.size() / 2 : body.size();
        std::string wire;
        char size[32];
        for (std::size_t at = 0; at < end; at += kChunk) {
            const std::string_view piece = body.substr(at, std::min(kChunk, end - at));
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            wire += size;
            wire.append(piece);
            wire += "\r\n";
        }
        if (!cut) {
            wire += "0\r\n\r\n";
        }
        return wire;
    }

    // The descriptor leaves m_connections under the lock before it is closed, so the destructor
    // never shuts down a number that has already been closed here.
    void finishConnection(int fd) {
        std::lock_guard lock(m_mutex);
        std::erase(m_connections, fd);
        ::close(fd);
    }

    // Splits the request line at its first two spaces, so "GET /first HTTP/1.1" gives method "GET"
    // and target "/first". Each later line splits at its first colon, and lines without one are
    // skipped. A last line without CRLF is taken up to the end.
    static Request parse(const std::string& head) {
        Request request;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart < head.size()) {
            std::size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) {
                lineEnd = head.size();
            }
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (first) {
                first = false;
                const auto space = line.find(' ');
                const auto second = line.find(' ', space + 1);
                request.method = line.substr(0, space);
                request.target = line.substr(space + 1, second - space - 1);
                continue;
            }
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.erase(0, 1);
            }
            request.headers.emplace_back(line.substr(0, colon), value);
        }
        return request;
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptThread;
    // mutable so that the const readers requests() and requestCount() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::vector<Request> m_requests;
    // These counters are atomic because serving threads update them outside the lock.
    std::atomic<int> m_inFlight = 0;
    std::atomic<int> m_maxInFlight = 0;
};

}  // namespace test
