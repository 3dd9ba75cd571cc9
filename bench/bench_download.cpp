// Whole-book download speed: 1,000 chapters fetched by the download engine from the moment the
// download of a shelf book is queued until it has finished (five requests in flight, each answer
// checked and written into its chapter file through a temporary file and on the disk before the
// index that names it, index and shelf row written at the end; putting the book on the shelf before
// is timed apart as shelve_ms), beside `curl --parallel --parallel-max 5` fetching the same 1,000
// addresses into files of their own in the same iterations, and the HTTP client's own batch of the
// same requests with and without files. The chapters come from the stand-in services' first
// service, as it generates them (about 2 KB each, chapter_kb 2) or asked for chapters of 5 KB
// (chapter_kb 5). Each timed run of either starts from a synced disk. Chapters and megabytes per
// second of both, their ratio (x_curl: how many times curl's throughput the engine reaches), and the
// peak memory of the process and of curl. The same download against a server that answers every
// chapter 30 ms late shows both against the latency-bound limit.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "StandInServices.h"
#include "app/AppDelegate.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostTable.h"
#include "platform/net/RequestOperationQueue.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/ChapterRequests.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChapters = 1000;
constexpr int kInFlight = 5;
// The first service's chapters: HTML in a JSON answer.
constexpr int kSource = 1;
// Text per chapter that makes the stored chapter file 5 KB.
constexpr int kLongChapterText = 3850;

// A value in kB ("VmHWM", "VmRSS") of /proc/<who>/status: this process's by default, or a child's
// by its pid.
long statusKilobytes(const char* field, const std::string& who = "self") {
    std::ifstream status("/proc/" + who + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atol(line.c_str() + prefix.size());
        }
    }
    return 0;
}

// Starts counting the peak resident size afresh.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Bench {
    Bench() {
        home = fs::temp_directory_path() / ("moye-bench-download-" + std::to_string(::getpid()));
        fs::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        services = std::make_unique<services::StandInServices>();
        if (!services->start()) {
            return;
        }
        services->requests().setLimit(100);
        hostsPath = (home / "Hosts.plist").string();
        if (!services->writeHostsPlist(hostsPath)) {
            return;
        }
        setenv("MOYE_HOSTS", hostsPath.c_str(), 1);
        net::HostTable::shared().reload();

        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        Common::copyFavFils();
        DataController::createSorting();
        DataController::createBrowseTable();
        DataController::addSouGouBookNeedField();
        NetWork::createNetWork();

        book = services->library().fixed(kSource, services::FixedBook::Large);
        const net::SynchronousResult answer =
            net::sendSynchronousRequest(net::HttpRequest(services->library().catalogueAddress(book)));
        const auto parsed = ns::parseJson(answer.data);
        if (!parsed) {
            return;
        }
        detail = *parsed;
        ns::Value data = detail["data"];
        ns::Value group = ns::Value::array();
        for (std::size_t i = 0; i < kChapters; ++i) {
            group.append(data["group"].elementAt(i));
        }
        data.set("group", group);
        detail.set("data", data);
        auto requests = ChapterRequests::forTask(detail, nullptr);
        for (std::size_t i = 0; requests && i < requests->count(); ++i) {
            const net::HttpRequest request = requests->request(i);
            if (request.url()) {
                addresses.push_back(request.url()->text());
            }
        }
        ready = addresses.size() == kChapters;
    }

    ~Bench() {
        ui::Application::shared().setDelegate(nullptr);
        services->stop();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // A fresh shelf book: its folder and its shelf row, as putting it on the shelf makes them.
    std::shared_ptr<BookModel> shelveBook() {
        static double stamp = ns::Date::now();
        stamp += 1;
        const auto shelved = BookFolder::create(book.title, stamp, nullptr);
        auto task = std::make_shared<BookModel>();
        task->bookName = book.title;
        task->BookAuthor = book.author;
        task->bookSource = kSource;
        task->bookDownloadLocalPath = shelved ? shelved->relativePath : "";
        task->bookPK = DataController::addDL(*task);
        task->DownLoadInfoDic = detail;
        return task;
    }

    // Queues the whole download of a shelf book the way the shelf queues one.
    void queueDownload(const std::shared_ptr<BookModel>& task) {
        delegate->downloads().enqueue(NetWork::downloadKey(task->bookName, task->BookAuthor, kSource), task,
                                      DownloadQueue::KeyRule::AddAlways);
        NetWork::createNetWork().downloadAbook(detail, Common::saveBookPath(task->bookDownloadLocalPath),
                                               task->bookPK, task);
    }

    // The book's chapters as the stand-in generates them (about 2 KB) or carrying 5 KB each.
    void useChapters(int kilobytes) {
        services->library().setChapterBytes(book, kilobytes == 5 ? kLongChapterText : 0);
    }
    std::string serviceAddress() const { return services->address(services::ServiceRole::WebSearch); }

    bool idle() { return delegate->downloads().empty() && IdleTimerHold::holdCount() == 0; }

    fs::path home;
    std::string hostsPath;
    std::unique_ptr<services::StandInServices> services;
    std::shared_ptr<AppDelegate> delegate;
    services::SampleBook book;
    ns::Value detail;
    std::vector<std::string> addresses;
    bool ready = false;
};

Bench& bench() {
    static Bench instance;
    return instance;
}

// The curl program on the same addresses with the same fields, routed to the same service, five
// transfers at a time, each answer written to a file of its own.
struct CurlRun {
    double seconds = 0;
    bool ok = false;
    double bytes = 0;
    long peakKilobytes = 0;
};

CurlRun runCurl(Bench& b) {
    const fs::path out = b.home / "curl-out";
    const fs::path config = b.home / "curl.config";
    if (!fs::exists(config)) {
        std::ofstream file(config);
        file << "silent\nshow-error\nno-progress-meter\ncreate-dirs\nparallel\nparallel-max = " << kInFlight
             << "\nparallel-immediate\ncompressed\nnoproxy = \"*\"\n";
        file << "connect-to = \"" << NetWork::hostName(NetWork::Host::WebSearch) << "::" << b.serviceAddress()
             << "\"\n";
        file << "header = \"User-Agent: " << net::RequestSerializer::defaultUserAgent() << "\"\n"
             << "header = \"Accept-Language: " << net::RequestSerializer::defaultAcceptLanguage() << "\"\n";
        for (std::size_t i = 0; i < b.addresses.size(); ++i) {
            file << "url = \"" << b.addresses[i] << "\"\noutput = \""
                 << (out / (std::to_string(i) + ".txt")).string() << "\"\n";
        }
    }
    std::error_code ignored;
    fs::remove_all(out, ignored);
    ::sync();
    CurlRun run;
    std::string configArgument = config.string();
    char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("--config"), configArgument.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
        return run;
    }
    int status = 0;
    for (;;) {
        // The child's peak resident size cannot be read from getrusage: a child started from this
        // process inherits this process's peak at exec. Its own VmHWM is sampled while it runs.
        run.peakKilobytes = std::max(run.peakKilobytes, statusKilobytes("VmHWM", std::to_string(pid)));
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    run.seconds = elapsed.count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (std::size_t i = 0; run.ok && i < kChapters; ++i) {
        run.bytes += static_cast<double>(fs::file_size(out / (std::to_string(i) + ".txt"), ignored));
    }
    return run;
}

// One whole download of a fresh shelf book by the engine, from queueing to the finished notice.
struct EngineRun {
    double seconds = 0;
    double shelveSeconds = 0;
    double bytes = 0;
    long peakKilobytes = 0;
    long growthKilobytes = 0;
    const char* error = nullptr;
};

EngineRun runEngine(Bench& b) {
    EngineRun run;
    // The book is put on the shelf first, as a user does before downloading it; that is the
    // shelf's work, timed apart.
    const auto shelving = std::chrono::steady_clock::now();
    const auto task = b.shelveBook();
    run.shelveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shelving).count();
    // Each run starts from a quiet disk: what the other program's files and their removal left
    // to write goes out first, outside the time.
    ::sync();
    const long baseline = statusKilobytes("VmRSS");
    resetPeakMemory();
    // The main thread runs as the program's does, woken only by what is posted to it, and
    // learns of the end from the finished notice, as the shelf does.
    bool finished = false;
    const ns::ObserverToken token = ns::NotificationCenter::defaultCenter().addObserverForName(
        NetWork::kBookDownloadFinishedNotification, ns::NotificationCenter::Queue::Main,
        [&finished](const ns::Notification&) {
            finished = true;
            ns::RunLoop::main().stop();
        });
    const auto start = std::chrono::steady_clock::now();
    b.queueDownload(task);
    ns::RunLoop::main().runFor(300);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    // The queue's next-task step follows the notice.
    finished = finished && ns::RunLoop::main().runUntil([&] { return b.idle(); }, 30);
    run.peakKilobytes = statusKilobytes("VmHWM");
    run.growthKilobytes = run.peakKilobytes - baseline;

    const BookFolder folder = BookFolder::atRelativePath(task->bookDownloadLocalPath);
    if (!finished || folder.readIndex().size() != kChapters) {
        run.error = "the download did not finish whole";
        return run;
    }
    for (std::size_t k = 0; k < kChapters; ++k) {
        const auto size = ns::FileManager::defaultManager().fileSize(folder.chapterPath(k));
        if (!size) {
            run.error = "a chapter file is missing";
            return run;
        }
        run.bytes += static_cast<double>(*size);
    }
    folder.remove();
    return run;
}

// One iteration: the engine's download, then curl's; false (the benchmark told why) when either failed.
bool engineThenCurl(benchmark::State& state, Bench& b, EngineRun& engine, CurlRun& curl) {
    engine = runEngine(b);
    state.SetIterationTime(engine.seconds);
    if (engine.error != nullptr) {
        state.SkipWithError(engine.error);
        return false;
    }
    curl = runCurl(b);
    if (!curl.ok) {
        state.SkipWithError("curl failed (is the curl program installed?)");
        return false;
    }
    return true;
}

// The headline: the engine's whole download of the book and curl on the same 1,000 addresses, taken
// in turns in every iteration so that both see the same machine. The time is the engine's.
void BM_WholeDownloadBesideCurl(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    b.useChapters(static_cast<int>(state.range(0)));
    double shelveSeconds = 0;
    double engineSeconds = 0;
    double engineBytes = 0;
    double curlSeconds = 0;
    double curlBytes = 0;
    long peak = 0;
    long growth = 0;
    long curlPeak = 0;
    for (auto _ : state) {
        EngineRun engine;
        CurlRun curl;
        if (!engineThenCurl(state, b, engine, curl)) {
            break;
        }
        shelveSeconds += engine.shelveSeconds;
        engineSeconds += engine.seconds;
        engineBytes += engine.bytes;
        peak = std::max(peak, engine.peakKilobytes);
        growth = std::max(growth, engine.growthKilobytes);
        curlSeconds += curl.seconds;
        curlBytes += curl.bytes;
        curlPeak = std::max(curlPeak, curl.peakKilobytes);
    }
    const double chapters = static_cast<double>(kChapters) * static_cast<double>(state.iterations());
    if (engineSeconds <= 0 || curlSeconds <= 0) {
        return;
    }
    constexpr double kMegabyte = 1024.0 * 1024.0;
    state.counters["chapters/s"] = chapters / engineSeconds;
    state.counters["MB/s"] = engineBytes / kMegabyte / engineSeconds;
    state.counters["curl_chapters/s"] = chapters / curlSeconds;
    state.counters["curl_MB/s"] = curlBytes / kMegabyte / curlSeconds;
    state.counters["x_curl"] = curlSeconds / engineSeconds;
    state.counters["shelve_ms"] = shelveSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["bytes/chapter"] = engineBytes / chapters;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024.0;
    state.counters["curl_peak_rss_MB"] = static_cast<double>(curlPeak) / 1024.0;
}
BENCHMARK(BM_WholeDownloadBesideCurl)
    ->ArgName("chapter_kb")
    ->Arg(2)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A distant server: every chapter answer is held back `delay_ms` by the stand-in (its delay fault),
// so a download can be no faster than the latency-bound limit, chapters x delay / requests in
// flight. Engine and curl in turns, each as a multiple of that limit (x_limit, curl_x_limit).
void BM_WholeDownloadAtLatency(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    b.useChapters(2);
    const double delay = static_cast<double>(state.range(0)) / 1000.0;
    services::Fault fault;
    fault.kind = services::FaultKind::Delay;
    fault.delaySeconds = delay;
    b.services->faults().failPath("", fault, -1, services::ServiceRole::WebSearch);
    double engineSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        EngineRun engine;
        CurlRun curl;
        if (!engineThenCurl(state, b, engine, curl)) {
            break;
        }
        engineSeconds += engine.seconds;
        curlSeconds += curl.seconds;
    }
    b.services->faults().clear();
    const double runs = static_cast<double>(state.iterations());
    const double limit = static_cast<double>(kChapters) * delay / kInFlight;
    if (runs <= 0 || engineSeconds <= 0 || curlSeconds <= 0) {
        return;
    }
    state.counters["limit_s"] = limit;
    state.counters["x_limit"] = engineSeconds / runs / limit;
    state.counters["curl_x_limit"] = curlSeconds / runs / limit;
}
BENCHMARK(BM_WholeDownloadAtLatency)
    ->ArgName("delay_ms")
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The HTTP client alone: the same 1,000 requests as one batch of width 5, the bodies kept in memory
// (files 0) or put into files by the client (files 1, into fresh names as curl's and the engine's),
// with nothing else around them.
void BM_ClientBatch1000Requests(benchmark::State& state) {
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    b.useChapters(static_cast<int>(state.range(0)));
    auto requests = ChapterRequests::forTask(b.detail, nullptr);
    net::RequestOperationQueue queue(kInFlight);
    const fs::path out = b.home / "client-out";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(out, ignored);
        fs::create_directories(out);
        state.ResumeTiming();
        std::vector<net::RequestOperation::Ptr> operations;
        std::size_t failures = 0;
        for (std::size_t i = 0; i < kChapters; ++i) {
            auto operation = net::RequestOperation::make(requests->request(i));
            if (state.range(1) != 0) {
                operation->setOutputFile((out / (std::to_string(i) + ".txt")).string());
            }
            operation->setCompletionBlockWithSuccess(
                nullptr, [&failures](net::RequestOperation&, const net::Error&) { ++failures; });
            operations.push_back(std::move(operation));
        }
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        queue.addBatch(operations, nullptr,
                       [&](const std::vector<net::RequestOperation::Ptr>&) { done = true; });
        ns::RunLoop::main().runUntil([&] { return done; }, 300);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!done || failures != 0) {
            state.SkipWithError("requests failed");
            break;
        }
    }
    state.counters["chapters/s"] =
        benchmark::Counter(static_cast<double>(kChapters) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientBatch1000Requests)
    ->ArgNames({"chapter_kb", "files"})
    ->ArgsProduct({{2, 5}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
