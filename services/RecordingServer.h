#pragma once

#include "RequestLog.h"
#include "ServiceRole.h"

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

class Connection;

// One request on a connection and the means to answer it byte for byte: the stand-in writes its
// answers itself so that it decides compression, lengths and every fault on the wire.
class Exchange {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    RecordedRequest request;

    // A whole answer; Content-Length and the connection fields are added.
    void respond(int status, const Headers& headers, std::string_view body);
    // Headers announcing the whole body, `keep` bytes of it, then the connection closes.
    void respondTruncated(int status, const Headers& headers, std::string_view body, std::size_t keep);
    // A whole answer whose body is only the first `keep` bytes of `body`: well formed, with a
    // Content-Length that matches what is sent, on a connection that stays open.
    void respondCut(int status, const Headers& headers, std::string_view body, std::size_t keep);
    // Closes the connection without a byte of answer.
    void drop();
    bool answered() const { return m_answered; }
    // True once the server is stopping: long waits end early.
    bool stopping() const;

private:
    friend class RecordingServer;
    explicit Exchange(Connection& connection) : m_connection(connection) {}
    std::string head(int status, const Headers& headers, std::size_t length) const;

    Connection& m_connection;
    bool m_answered = false;
};

// An httplib server for one service that keeps what httplib's parser drops: the header fields in
// the order they arrived and their spelling. It also holds connections open for a long keep-alive
// and grows its thread pool with the number of open connections.
class RecordingServer : public httplib::Server {
public:
    using Handler = std::function<void(Exchange&)>;

    RecordingServer(ServiceRole role, Handler handler, int keepAliveSeconds, std::size_t maxThreads);

    ServiceRole role() const { return m_role; }
    bool stoppingNow() const;

private:
    bool process_and_close_socket(socket_t sock) override;
    void dispatch(const httplib::Request& req);
    bool waitForNextRequest(Connection& connection) const;

    ServiceRole m_role;
    Handler m_handler;
    int m_keepAliveSeconds;
};

}  // namespace services
