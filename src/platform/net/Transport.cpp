#include "platform/net/Transport.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/AnswerHead.h"
#include "platform/net/ContentDecoder.h"
#include "platform/net/HostTable.h"

namespace net {

namespace {

constexpr std::size_t kSpareHandleLimit = 32;

struct Transfer {
    Transport::Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    Transport::Handlers handlers;
    std::optional<Error> refusal;
    // Keeps a virtual-clock run loop from jumping ahead while the answer is on its way.
    std::shared_ptr<void> outsideWork;
    HttpResponse response;
    bool statusSeen = false;
    bool responseDelivered = false;
    bool dataRefused = false;
    // Set up with the final answer's fields; the body is decoded here, not by libcurl, which takes a
    // compressed stream that stops short for a whole one.
    std::unique_ptr<ContentDecoder> decoder;
    bool decodingFailed = false;
    // Body bytes as they came, before decoding.
    long long receivedBytes = 0;
    bool headRequest = false;
    std::string body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
        }
        if (connectTo != nullptr) {
            curl_slist_free_all(connectTo);
        }
    }
};

void deliverResponse(Transfer& transfer) {
    if (transfer.responseDelivered) {
        return;
    }
    transfer.responseDelivered = true;
    if (const auto length = contentLengthOf(transfer.response.headers)) {
        transfer.response.expectedContentLength = *length;
    }
    transfer.decoder =
        std::make_unique<ContentDecoder>(transfer.response.headers.get("Content-Encoding").value_or(""));
    if (transfer.handlers.onResponse) {
        transfer.handlers.onResponse(transfer.response);
    }
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    switch (readAnswerHeadLine(std::string_view(data, length), transfer.response)) {
        case AnswerHeadLine::Status:
            // A new status line: an interim 1xx answer's fields are forgotten.
            transfer.statusSeen = true;
            break;
        case AnswerHeadLine::End:
            if (transfer.statusSeen && transfer.response.statusCode >= 200) {
                deliverResponse(transfer);
            }
            break;
        case AnswerHeadLine::Field:
        case AnswerHeadLine::Other:
            break;
    }
    return length;
}

size_t onBodyData(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    deliverResponse(transfer);
    transfer.receivedBytes += static_cast<long long>(length);
    const std::string_view raw(data, length);
    if (!transfer.handlers.onData) {
        if (!transfer.decoder->decode(raw, transfer.body)) {
            transfer.decodingFailed = true;
            return 0;
        }
        return length;
    }
    std::string decoded;
    if (!transfer.decoder->passesThrough() && !transfer.decoder->decode(raw, decoded)) {
        transfer.decodingFailed = true;
        return 0;
    }
    if (!transfer.handlers.onData(transfer.decoder->passesThrough() ? raw : std::string_view(decoded))) {
        transfer.dataRefused = true;
        return 0;
    }
    return length;
}

// A transfer libcurl counts as done may still have ended short of its answer: a compressed stream
// cut before its end (with a Content-Length that matches what was sent), or fewer body bytes than
// the Content-Length promised. Either is a failed transfer, whoever asked.
std::optional<Error> incompleteAnswer(const Transfer& transfer) {
    const HttpResponse& response = transfer.response;
    const bool bodyExpected =
        !transfer.headRequest && response.statusCode != 204 && response.statusCode != 304;
    if (!transfer.responseDelivered || !bodyExpected) {
        return std::nullopt;
    }
    const bool chunked = response.headers.get("Transfer-Encoding").has_value();
    if (!chunked && response.expectedContentLength >= 0 &&
        transfer.receivedBytes < response.expectedContentLength) {
        return makeError(ErrorCode::NetworkConnectionLost,
                         "The answer ended after " + std::to_string(transfer.receivedBytes) + " of " +
                             std::to_string(response.expectedContentLength) + " bytes.");
    }
    if (transfer.decoder != nullptr && !transfer.decoder->complete()) {
        return makeError(ErrorCode::CannotDecodeContentData, "The compressed answer ends inside its stream.");
    }
    return std::nullopt;
}

int onTransferProgress(void* context, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.handlers.onProgress && received > 0) {
        transfer.handlers.onProgress(static_cast<long long>(received),
                                     expected > 0 ? static_cast<long long>(expected) : -1);
    }
    return 0;
}

// The last line of defence of the routing rule: whatever address libcurl resolved, a socket is only
// opened to the loopback interface.
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        sockaddr_in inet{};
        std::memcpy(&inet, &address->addr, sizeof inet);
        loopback = (ntohl(inet.sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        sockaddr_in6 inet6{};
        std::memcpy(&inet6, &address->addr, sizeof inet6);
        loopback = IN6_IS_ADDR_LOOPBACK(&inet6.sin6_addr);
    }
    if (!loopback) {
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

Error errorFor(CURLcode code, const Transfer& transfer) {
    std::string detail = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return makeError(ErrorCode::TimedOut);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return makeError(ErrorCode::CannotFindHost);
        case CURLE_COULDNT_CONNECT:
            return makeError(ErrorCode::CannotConnectToHost);
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return makeError(ErrorCode::NetworkConnectionLost, detail);
        case CURLE_BAD_CONTENT_ENCODING:
            return makeError(ErrorCode::CannotDecodeContentData, detail);
        case CURLE_WRITE_ERROR:
            if (transfer.decodingFailed) {
                return makeError(ErrorCode::CannotDecodeContentData, detail);
            }
            return makeError(transfer.dataRefused ? ErrorCode::CannotWriteToFile : ErrorCode::Unknown,
                             detail);
        case CURLE_PEER_FAILED_VERIFICATION:
            return makeError(ErrorCode::ServerCertificateUntrusted);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return makeError(ErrorCode::SecureConnectionFailed, detail);
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return makeError(ErrorCode::UnsupportedURL);
        case CURLE_ABORTED_BY_CALLBACK:
            return makeError(ErrorCode::Cancelled);
        default:
            return makeError(ErrorCode::Unknown, detail);
    }
}

// One network thread with its own multi handle and connections. Transfers are spread over a few of
// them: the per-request work of libcurl and the kernel is what bounds a batch on loopback, and one
// thread would do all of it in turn.
struct Worker {
    CURLM* multi = nullptr;
    std::thread thread;
    // What other threads hand to this worker.
    ns::Mutex mutex;
    std::vector<std::unique_ptr<Transfer>> starting GUARDED_BY(mutex);
    std::vector<Transport::Id> cancelling GUARDED_BY(mutex);
    bool stopping GUARDED_BY(mutex) = false;
    // The worker's own thread only.
    std::map<Transport::Id, std::unique_ptr<Transfer>> running;
    // Started on this worker and not yet completed.
    std::atomic<std::size_t> load = 0;
    std::size_t index = 0;
};

// The worker whose thread this is, if any.
thread_local const Worker* t_currentWorker = nullptr;

}  // namespace

struct Transport::State {
    // Ids carry the index of their worker in their low bits.
    static constexpr Id kWorkerBits = 3;
    static constexpr std::size_t kMaxWorkers = std::size_t{1} << kWorkerBits;

    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<std::size_t> active = 0;
    std::atomic<Id> nextSequence = 1;
    // Finished easy handles, reset and kept for the next transfers: setting up a handle costs more
    // than resetting one.
    ns::Mutex spareMutex;
    std::vector<CURL*> spareHandles GUARDED_BY(spareMutex);

    void run(Worker& worker);
    void configure(Transfer& transfer, const HttpRequest& request, const std::string& route);
    void complete(std::unique_ptr<Transfer> transfer, std::optional<Error> error);
    Worker& workerFor(Id id) { return *workers[id & (kMaxWorkers - 1)]; }
    std::size_t leastLoaded() const;
};

namespace {

std::size_t workerCount() {
    // One for each of the five requests of a chapter batch, leaving a core to the rest of the
    // process; two at least, so that no transfer waits for another's handlers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores - 1, 2, 5);
}

}  // namespace

std::size_t Transport::State::leastLoaded() const {
    // A worker that has just finished a transfer starts the next one itself when no other has less
    // to do: it reuses the connection it has open, and no other thread needs waking.
    std::size_t best = 0;
    if (t_currentWorker != nullptr && t_currentWorker->index < workers.size() &&
        workers[t_currentWorker->index].get() == t_currentWorker) {
        best = t_currentWorker->index;
    }
    std::size_t bestLoad = workers[best]->load.load();
    for (std::size_t i = 0; i < workers.size() && bestLoad > 0; ++i) {
        const std::size_t load = workers[i]->load.load();
        if (load < bestLoad) {
            best = i;
            bestLoad = load;
        }
    }
    return best;
}

void Transport::State::configure(Transfer& transfer, const HttpRequest& request, const std::string& route) {
    const Url& url = *request.url();
    CURL* easy = nullptr;
    {
        ns::MutexLock lock(spareMutex);
        if (!spareHandles.empty()) {
            easy = spareHandles.back();
            spareHandles.pop_back();
        }
    }
    if (easy == nullptr) {
        easy = curl_easy_init();
    }
    transfer.easy = easy;
    transfer.response.url = url.text();
    curl_easy_setopt(easy, CURLOPT_URL, url.text().c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    if (!route.empty()) {
        // "HOST::TARGET": any port of the outside host goes to the loopback target.
        const std::string connectTo = url.host() + "::" + route;
        transfer.connectTo = curl_slist_append(nullptr, connectTo.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connectTo);
    }
    const long timeoutMs = static_cast<long>(request.timeoutInterval() * 1000.0);
    if (timeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    }
    if (request.allowsInvalidCertificates()) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (request.method() == "HEAD") {
        transfer.headRequest = true;
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method() != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method().c_str());
    }
    // Every field goes out as a custom field, in the request's order. What the request leaves unset
    // and the platform's stack would add anyway comes last.
    HeaderFields fields = request.headers();
    if (!fields.has("Accept")) {
        fields.set("Accept", "*/*");
    }
    if (!fields.has("Accept-Encoding")) {
        fields.set("Accept-Encoding", "gzip, deflate");
    }
    for (const auto& [name, value] : fields.fields()) {
        // libcurl sends a field as written, and a value can come from outside (the user agents of
        // the online parameters): a line break in it would end the field and start another.
        std::string text = value;
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
        // "Name;" is libcurl's way of sending a field with an empty value.
        const std::string line = text.empty() ? name + ";" : name + ": " + text;
        transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    // The body comes as it was sent; onBodyData decodes it (see Transfer::decoder).
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (transfer.handlers.onProgress) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onTransferProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    }
}

void Transport::State::complete(std::unique_ptr<Transfer> transfer, std::optional<Error> error) {
    const Id id = transfer->id;
    TransferResult result;
    if (transfer->statusSeen) {
        result.response = transfer->response;
    }
    result.body = std::move(transfer->body);
    result.error = std::move(error);
    auto onComplete = std::move(transfer->handlers.onComplete);
    auto outsideWork = std::move(transfer->outsideWork);
    if (transfer->easy != nullptr && !result.error) {
        // Out of the multi handle by now; a reset handle keeps no option, header list or callback
        // pointing into this transfer. A handle whose transfer failed is not kept: curl_easy_reset
        // clears its options, not all of what a broken exchange leaves in it, and the next
        // request must not start with any of that.
        curl_easy_reset(transfer->easy);
        ns::MutexLock lock(spareMutex);
        if (spareHandles.size() < kSpareHandleLimit) {
            spareHandles.push_back(std::exchange(transfer->easy, nullptr));
        }
    }
    // The handle, the worker's share and the count of active transfers go before the handler runs,
    // so that a next transfer the handler starts can take the first two, and one that its
    // completion starts (an operation queue's next request) is never counted beside this one.
    transfer.reset();
    workerFor(id).load.fetch_sub(1);
    active.fetch_sub(1);
    if (onComplete) {
        onComplete(std::move(result));
    }
    // Released only after the handler has posted its completion to the main queue.
    outsideWork.reset();
}

void Transport::State::run(Worker& worker) {
    CURLM* multi = worker.multi;
    t_currentWorker = &worker;
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> starts;
        std::vector<Id> cancels;
        {
            ns::MutexLock lock(worker.mutex);
            if (worker.stopping) {
                break;
            }
            starts.swap(worker.starting);
            cancels.swap(worker.cancelling);
        }
        for (auto& transfer : starts) {
            if (transfer->refusal) {
                auto refusal = transfer->refusal;
                complete(std::move(transfer), std::move(refusal));
                continue;
            }
            curl_multi_add_handle(multi, transfer->easy);
            const Id id = transfer->id;
            worker.running.emplace(id, std::move(transfer));
        }
        for (const Id id : cancels) {
            const auto it = worker.running.find(id);
            if (it == worker.running.end()) {
                continue;
            }
            auto transfer = std::move(it->second);
            worker.running.erase(it);
            curl_multi_remove_handle(multi, transfer->easy);
            complete(std::move(transfer), makeError(ErrorCode::Cancelled));
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            const auto it = worker.running.find(raw->id);
            if (it == worker.running.end()) {
                continue;
            }
            auto transfer = std::move(it->second);
            worker.running.erase(it);
            std::optional<Error> error;
            if (code != CURLE_OK) {
                error = errorFor(code, *transfer);
            } else {
                error = incompleteAnswer(*transfer);
            }
            complete(std::move(transfer), std::move(error));
        }
        {
            // What this thread's own handlers started goes out without waiting.
            ns::MutexLock lock(worker.mutex);
            if (!worker.starting.empty() || !worker.cancelling.empty()) {
                continue;
            }
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, transfer] : worker.running) {
        curl_multi_remove_handle(multi, transfer->easy);
    }
    worker.running.clear();
}

Transport::Transport() : m_state(std::make_unique<State>()) {
    // Completions are posted to the main run loop; making sure it exists first makes sure it is
    // destroyed after these threads have stopped.
    ns::RunLoop::main();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::size_t count = std::min(workerCount(), State::kMaxWorkers);
    for (std::size_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->index = i;
        worker->multi = curl_multi_init();
        curl_multi_setopt(worker->multi, CURLMOPT_MAXCONNECTS, 32L);
        m_state->workers.push_back(std::move(worker));
    }
    for (auto& worker : m_state->workers) {
        worker->thread = std::thread([state = m_state.get(), raw = worker.get()] { state->run(*raw); });
    }
}

Transport::~Transport() {
    for (auto& worker : m_state->workers) {
        {
            ns::MutexLock lock(worker->mutex);
            worker->stopping = true;
        }
        curl_multi_wakeup(worker->multi);
    }
    for (auto& worker : m_state->workers) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
        ns::MutexLock lock(worker->mutex);
        worker->starting.clear();
    }
    ns::MutexLock lock(m_state->spareMutex);
    for (CURL* easy : m_state->spareHandles) {
        curl_easy_cleanup(easy);
    }
    m_state->spareHandles.clear();
    for (auto& worker : m_state->workers) {
        curl_multi_cleanup(worker->multi);
    }
}

Transport& Transport::shared() {
    static Transport transport;
    return transport;
}

Transport::Id Transport::start(const HttpRequest& request, Handlers handlers) {
    auto transfer = std::make_unique<Transfer>();
    transfer->handlers = std::move(handlers);
    transfer->outsideWork = ns::RunLoop::main().holdOutsideWork();
    std::string route;
    if (!request.url()) {
        transfer->refusal = makeError(ErrorCode::BadURL);
    } else if (ns::DeviceProfile::current().reachability == ns::ReachabilityKind::None) {
        transfer->refusal = makeError(ErrorCode::NotConnectedToInternet);
    } else if (!HostTable::isLoopbackHost(request.url()->host())) {
        if (auto target = HostTable::shared().routeFor(request.url()->host())) {
            route = std::move(*target);
        } else {
            transfer->refusal =
                makeError(ErrorCode::NotConnectedToInternet,
                          "The host " + request.url()->host() + " is not in the hosts table.");
        }
    }
    if (!transfer->refusal) {
        m_state->configure(*transfer, request, route);
    }
    const std::size_t index = m_state->leastLoaded();
    Worker& worker = *m_state->workers[index];
    const Id id = (m_state->nextSequence.fetch_add(1) << State::kWorkerBits) | index;
    transfer->id = id;
    m_state->active.fetch_add(1);
    worker.load.fetch_add(1);
    {
        ns::MutexLock lock(worker.mutex);
        worker.starting.push_back(std::move(transfer));
    }
    // The worker's own thread looks at its starts before it waits again.
    if (t_currentWorker != &worker) {
        curl_multi_wakeup(worker.multi);
    }
    return id;
}

void Transport::cancel(Id id) {
    Worker& worker = m_state->workerFor(id);
    {
        ns::MutexLock lock(worker.mutex);
        worker.cancelling.push_back(id);
    }
    curl_multi_wakeup(worker.multi);
}

std::size_t Transport::activeTransferCount() const {
    return m_state->active.load();
}

}  // namespace net
