// moye_monkey: random user actions on the whole application, in the sanitizer build.
//
//   moye_monkey --seed N [--profile P] [--source S] [--faults] [--actions N] [--out FILE]
//       one run here: the application started against the stand-in services in a home of its own,
//       a downloaded book on the shelf, then N actions (300 by default) chosen from the seed,
//       printed as a script to FILE (standard output by default) before each runs
//   moye_monkey --replay FILE [--out FILE]
//       a printed run replayed here, in the setup its first line names
//   moye_monkey --seeds FILE [batch options]
//       every run of a seeds file (see MonkeyBatch.h), each in a child process
//   moye_monkey --runs N | --seconds S [--first-seed N] [--actions N] [batch options]   (--runs wins)
//       N runs, or runs for S seconds, from consecutive seeds (the time by default) on the phone,
//       the small phone and the pad in turn, every other one with faulty services
//   batch options: --jobs J (2), --work DIR (where the printed runs are kept), --timeout S (300 a run)
//
// A run fails on a sanitizer report, an action that cannot be carried out or whose work does not
// end within a minute (status 3) or a home that could not be made (status 4); a batch fails when
// any of its runs does.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MonkeyBatch.h"
#include "MonkeyRun.h"
#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

namespace {

struct Arguments {
    std::optional<std::uint64_t> seed;
    std::string profile = "phone";
    std::optional<int> source;
    bool faults = false;
    int actions = 300;
    std::string out;
    std::string replay;
    std::string seeds;
    std::optional<int> runs;
    std::optional<double> seconds;
    std::optional<std::uint64_t> firstSeed;
    int jobs = 2;
    std::string work;
    double timeout = 300;
};

int usage() {
    std::fputs(
        "usage: moye_monkey --seed N [--profile P] [--source S] [--faults] [--actions N] [--out FILE]\n"
        "       moye_monkey --replay FILE [--out FILE]\n"
        "       moye_monkey --seeds FILE [--jobs J] [--work DIR] [--timeout S]\n"
        "       moye_monkey --runs N | --seconds S [--first-seed N] [--actions N] [--jobs J] [--work DIR]\n"
        "                   [--timeout S]\n",
        stderr);
    return 2;
}

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--faults") {
            a.faults = true;
            continue;
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string value = argv[++i];
        try {
            if (arg == "--seed") {
                a.seed = std::stoull(value);
            } else if (arg == "--profile") {
                a.profile = value;
            } else if (arg == "--source") {
                a.source = std::stoi(value);
            } else if (arg == "--actions") {
                a.actions = std::stoi(value);
            } else if (arg == "--out") {
                a.out = value;
            } else if (arg == "--replay") {
                a.replay = value;
            } else if (arg == "--seeds") {
                a.seeds = value;
            } else if (arg == "--runs") {
                a.runs = std::stoi(value);
            } else if (arg == "--seconds") {
                a.seconds = std::stod(value);
            } else if (arg == "--first-seed") {
                a.firstSeed = std::stoull(value);
            } else if (arg == "--jobs") {
                a.jobs = std::max(1, std::stoi(value));
            } else if (arg == "--work") {
                a.work = value;
            } else if (arg == "--timeout") {
                a.timeout = std::stod(value);
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return a;
}

// One run in this process, in a temporary home of its own.
int runHere(const Arguments& a) {
    std::string script;
    MonkeySetup setup;
    if (!a.replay.empty()) {
        const std::optional<std::string> text = ns::readFile(a.replay);
        const std::optional<MonkeySetup> named = text ? MonkeySetup::fromScript(*text) : std::nullopt;
        if (!named) {
            std::fprintf(stderr, "moye_monkey: %s is no printed run (its first line names the setup)\n",
                         a.replay.c_str());
            return 2;
        }
        script = *text;
        setup = *named;
    } else {
        setup.profile = a.profile;
        setup.faults = a.faults;
        setup.source = a.source.value_or(MonkeySetup::sourceForSeed(*a.seed));
    }
    std::FILE* out = a.out.empty() ? stdout : std::fopen(a.out.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "moye_monkey: cannot write %s\n", a.out.c_str());
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "moye-monkey-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return 2;
    }
    setenv("MOYE_HOME", pattern.c_str(), 1);
    int status = 0;
    {
        MonkeyRun run(setup, out);
        if (!run.problem().empty()) {
            std::fprintf(out, "# the home could not be made: %s\n", run.problem().c_str());
            status = 4;
        } else if (!(script.empty() ? run.generate(*a.seed, a.actions) : run.replay(script))) {
            status = 3;
        }
        std::fprintf(out, "# %d actions carried out, %zu screens\n", run.actions(), run.screens().size());
        std::fflush(out);
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    if (out != stdout) {
        std::fclose(out);
    }
    return status;
}

int runBatch(const Arguments& a, const char* self) {
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string work = a.work;
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "moye-monkey-runs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return 2;
        }
        work = pattern;
    }
    MonkeyBatch batch(program, work, a.jobs, a.timeout);
    int failed = 0;
    if (!a.seeds.empty()) {
        std::string error;
        const std::optional<std::vector<MonkeyJob>> jobs = MonkeyBatch::readSeeds(a.seeds, error);
        if (!jobs) {
            std::fprintf(stderr, "%s: %s\n", self, error.c_str());
            return 2;
        }
        std::size_t nextJob = 0;
        failed = batch.run([&]() -> std::optional<MonkeyJob> {
            if (nextJob >= jobs->size()) {
                return std::nullopt;
            }
            return (*jobs)[nextJob++];
        });
    } else {
        static const char* const kProfiles[] = {"phone", "phone-se", "pad"};
        const std::uint64_t first = a.firstSeed.value_or(static_cast<std::uint64_t>(std::time(nullptr)));
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(a.seconds.value_or(0));
        int started = 0;
        std::printf("monkey: seeds from %llu, printed runs in %s\n", static_cast<unsigned long long>(first),
                    work.c_str());
        failed = batch.run([&]() -> std::optional<MonkeyJob> {
            if (a.runs ? started >= *a.runs : std::chrono::steady_clock::now() >= end) {
                return std::nullopt;
            }
            MonkeyJob job;
            job.seed = first + static_cast<std::uint64_t>(started);
            job.setup.profile = kProfiles[started % 3];
            job.setup.faults = (started / 3) % 2 == 1;
            job.setup.source = MonkeySetup::sourceForSeed(job.seed);
            job.actions = a.actions;
            ++started;
            return job;
        });
    }
    if (failed == 0 && a.work.empty()) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> a = parse(argc, argv);
    if (!a) {
        return usage();
    }
    const int modes = (a->seed ? 1 : 0) + (a->replay.empty() ? 0 : 1) + (a->seeds.empty() ? 0 : 1) +
                      (a->runs || a->seconds ? 1 : 0);
    if (modes != 1) {
        return usage();
    }
    if (a->seed || !a->replay.empty()) {
        return runHere(*a);
    }
    return runBatch(*a, argv[0]);
}
