// Network speeds: reading a 5,000-chapter catalogue answer into chapter entries (target 15 ms; the
// detail screens and the engines do it for every long book), and 1,000 chapter requests with 5 in
// flight against the stand-in services, as the download engine sends them. The same 1,000 addresses
// are then fetched by `curl --parallel --parallel-max 5` in the same run, so the client's requests
// per second can be read beside a reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "StandInServices.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostTable.h"
#include "platform/net/RequestOperationQueue.h"
#include "platform/net/TextEncoding.h"
#include "sources/NetWork.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"

namespace fs = std::filesystem;

namespace {

// Each catalogue benchmark parses an answer of this many chapters and checks that exactly this
// many entries come out.
constexpr int kCatalogueChapters = 5000;
constexpr int kRequests = 1000;
// The most requests kept open at once, both by the client's queue and by curl's parallel-max
// setting.
constexpr int kInFlight = 5;

// A ZhuiShu mixed catalogue of `count` chapters, as the service answers it.
std::string zhuiShuCatalogue(int count) {
    std::string text = R"({"mixToc":{"_id":"mt0001","book":"5f0001","chapters":[)";
    for (int i = 1; i <= count; ++i) {
        // Commas go only between entries, so for a count of 2 the array reads `{...},{...}` with
        // no trailing comma.
        if (i > 1) {
            text += ',';
        }
        text += R"({"title":"第)" + std::to_string(i) +
                R"(章 风起云涌之时","link":"http://vip.zhuishu.test/book/)" + std::to_string(i) +
                R"(.html","unreadble":false})";
    }
    // The fields after the chapter array close mixToc and the whole object, so the text parses as
    // one JSON document.
    text += R"(],"updated":"2016-05-01T10:00:00.000Z"},"ok":true})";
    return text;
}

// A SouGou catalogue (the detail answer) of `count` chapters, in GB18030 as it travels.
std::string souGouCatalogue(int count) {
    std::string text = R"({"book":{"book":"墨页试读","author":"试读者"},"chapter":[)";
    for (int i = 1; i <= count; ++i) {
        if (i > 1) {
            text += ',';
        }
        text += R"({"name":"第)" + std::to_string(i) + R"(章 风起云涌之时","cmd":")" + std::to_string(i) +
                R"(","url":"http://www.site.test/book/)" + std::to_string(i) + R"(.html"})";
    }
    text += "]}";
    // The answer is encoded to GB18030, so the SouGou benchmark times decoding as well as parsing.
    return net::encodeText(text, net::TextEncoding::GB18030).value_or("");
}

void BM_ZhuiShuCatalogueToEntries(benchmark::State& state) {
    const std::string answer = zhuiShuCatalogue(kCatalogueChapters);
    // Each iteration parses the whole answer again and builds fresh entries; the answer string
    // itself is built once, outside the timing.
    for (auto _ : state) {
        const auto parsed = ns::parseJson(answer);
        std::vector<std::shared_ptr<ChapterEntry>> entries;
        // The chapters array is found through the mixToc object; its count is used to reserve room
        // for every entry before any is made.
        const ns::Value& chapters = (*parsed)["mixToc"]["chapters"];
        entries.reserve(chapters.count());
        for (const ns::Value& chapter : chapters.elements()) {
            entries.push_back(std::make_shared<ZhuiShuChapterModel>(chapter));
        }
        // Keeps the built entries from being optimised away, since nothing else reads them.
        benchmark::DoNotOptimize(entries.data());
        // A wrong count marks the run as an error instead of reporting a time for incomplete work.
        if (entries.size() != kCatalogueChapters) {
            state.SkipWithError("wrong number of entries");
        }
    }
    state.counters["entries"] = kCatalogueChapters;
    // Bytes per second is the answer's size times the number of iterations; the SouGou benchmark
    // sets no such figure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_ZhuiShuCatalogueToEntries)->Unit(benchmark::kMillisecond);

void BM_SouGouGb18030CatalogueToEntries(benchmark::State& state) {
    const std::string answer = souGouCatalogue(kCatalogueChapters);
    for (auto _ : state) {
        // Decoding happens inside the loop, so its cost is part of every iteration.
        const auto text = net::decodeText(answer, net::TextEncoding::GB18030);
        const auto parsed = ns::parseJson(*text);
        std::vector<std::shared_ptr<ChapterEntry>> entries;
        const ns::Value& chapters = (*parsed)["chapter"];
        entries.reserve(chapters.count());
        for (const ns::Value& chapter : chapters.elements()) {
            entries.push_back(std::make_shared<ChapterModel>(chapter));
        }
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() != kCatalogueChapters) {
            state.SkipWithError("wrong number of entries");
        }
    }
    state.counters["entries"] = kCatalogueChapters;
}
BENCHMARK(BM_SouGouGb18030CatalogueToEntries)->Unit(benchmark::kMillisecond);

// The stand-in services for the request benchmarks, started once, with the client routed to them.
struct StandIn {
    StandIn() {
        // The process id in the name keeps runs happening at the same time from sharing a home.
        home = fs::temp_directory_path() / ("moye-bench-net-" + std::to_string(::getpid()));
        fs::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        services::StandInServices::Options options;
        services = std::make_unique<services::StandInServices>(options);
        started = services->start();
        hostsPath = (home / "Hosts.plist").string();
        // Routing is only set up when the services started and their hosts file was written.
        if (started && services->writeHostsPlist(hostsPath)) {
            setenv("MOYE_HOSTS", hostsPath.c_str(), 1);
            net::HostTable::shared().reload();
        }
        // Every address names the same book; only cidx changes, from 1 to 1000, so each request
        // asks for a different chapter.
        const std::string bid = services::SampleLibrary::fixedId(6, services::FixedBook::Large);
        for (int i = 1; i <= kRequests; ++i) {
            addresses.push_back(
                NetWork::baseAddress(NetWork::Host::LeiDian) + "/api/search/appNovelContent?bid=" + bid +
                "&chapter_detail=1&cidx=" + std::to_string(i) + "&from=detail&l=1&src=leidain");
        }
    }
    ~StandIn() {
        services->stop();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing while the static is
        // destroyed after main returns.
        fs::remove_all(home, ignored);
    }

    fs::path home;
    std::string hostsPath;
    std::unique_ptr<services::StandInServices> services;
    bool started = false;
    std::vector<std::string> addresses;
};

StandIn& standIn() {
    // The services are built on the first call from a request benchmark and shared by both, so
    // curl fetches the same addresses from the same services; the parse benchmarks never start
    // them.
    static StandIn instance;
    return instance;
}

void BM_ChapterRequests5InFlight(benchmark::State& state) {
    StandIn& stub = standIn();
    if (!stub.started) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    // The queue is built once and reused by every iteration, with kInFlight as its limit.
    net::RequestOperationQueue queue(kInFlight);
    double seconds = 0;
    for (auto _ : state) {
        std::vector<net::RequestOperation::Ptr> operations;
        operations.reserve(stub.addresses.size());
        std::size_t failures = 0;
        for (const auto& address : stub.addresses) {
            auto operation = net::RequestOperation::make(
                NetWork::requestWithHeaderSet(address, NetWork::HeaderSet::LeiDianLowerCase));
            // No success handler is set; each failure adds one to a per-iteration count checked
            // after the batch.
            operation->setCompletionBlockWithSuccess(
                nullptr, [&failures](net::RequestOperation&, const net::Error&) { ++failures; });
            operations.push_back(std::move(operation));
        }
        bool done = false;
        // Timing starts only after all 1,000 operations are built, so building them is not
        // measured.
        const auto start = std::chrono::steady_clock::now();
        queue.addBatch(operations, nullptr,
                       [&](const std::vector<net::RequestOperation::Ptr>&) { done = true; });
        // The main run loop is run until the batch's completion sets done, or until the limit of
        // 120 is reached; if the limit is reached, done stays false and the iteration is reported
        // as an error.
        ns::RunLoop::main().runUntil([&] { return done; }, 120);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // With UseManualTime this elapsed time, not the loop's own timing, is what the benchmark
        // reports.
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (!done || failures != 0) {
            state.SkipWithError("requests failed");
        }
    }
    // The counter is the total number of requests made, e.g. 3 iterations give 3,000, reported as
    // a rate.
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(kRequests) * state.iterations(), benchmark::Counter::kIsRate);
}
// A fixed 3 iterations, each of 1,000 requests.
BENCHMARK(BM_ChapterRequests5InFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the curl program on the same addresses, routed the same way, with the same header
// set and five transfers at a time.
void BM_CurlParallel5(benchmark::State& state) {
    StandIn& stub = standIn();
    if (!stub.started) {
        state.SkipWithError("the stand-in services did not start");
        return;
    }
    // The config is written into the bench home, so it is removed with that home.
    const fs::path config = stub.home / "curl.config";
    {
        std::ofstream out(config);
        out << "silent\nparallel\nparallel-max = " << kInFlight << "\ncompressed\nnoproxy = \"*\"\n";
        out << "connect-to = \"" << NetWork::hostName(NetWork::Host::LeiDian)
            << "::" << stub.services->address(services::ServiceRole::LeiDian) << "\"\n";
        out << "header = \"User-Agent: VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)\"\n"
            << "header = \"Accept: */*\"\n"
            << "header = \"Accept-Language: zh-Hans-CN;q=1\"\n"
            << "header = \"Connection: keep-alive\"\n";
        // Each address gets its own output line so every body is thrown away rather than printed.
        for (const auto& address : stub.addresses) {
            out << "url = \"" << address << "\"\noutput = \"/dev/null\"\n";
        }
    }
    // The config path is quoted for the shell, so spaces in the temporary directory survive.
    const std::string command =
        "curl --silent --show-error --no-progress-meter --config '" + config.string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // std::system returns a nonzero status when curl fails or cannot be run.
        const int status = std::system(command.c_str());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (status != 0) {
            state.SkipWithError("curl failed (is the curl program installed?)");
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(kRequests) * state.iterations(), benchmark::Counter::kIsRate);
}
// Same iteration count as the client benchmark, so the two rates are built from equal numbers of
// requests.
BENCHMARK(BM_CurlParallel5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
