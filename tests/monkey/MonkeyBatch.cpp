/*
 * Runs monkey jobs as child processes of `program`, at most m_jobs at a time, and sums up their
 * results. run() asks `next` for jobs to fill free slots. start() spawns each child with its
 * stdout, stderr and printed script going to files in the work directory that are named after the
 * job. A 50 ms polling loop reaps the children and kills any past the timeout. finish() reads the
 * printed script back to count actions and screens, adds to the batch totals and prints one line,
 * plus the whole script and report for a failing run.
 */
#include "MonkeyBatch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <sstream>
#include <thread>

#include "platform/foundation/FileManager.h"

// Handed to posix_spawn so that each child inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The lines of a printed run that are actions.
int actionLines(const std::string& printed) {
    // Header, "# screen" and reason lines don't count. MonkeyRun prints each action before running
    // it, so an action that could not be carried out still counts.
    std::istringstream lines(printed);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '#') {
            ++count;
        }
    }
    return count;
}

// The controllers a run names in its "# screen" lines, printed the first time each was on screen.
std::set<std::string> screensNamed(const std::string& printed) {
    // A set, so a controller named twice counts once.
    std::set<std::string> screens;
    std::istringstream lines(printed);
    std::string line;
    const std::string mark = "# screen ";
    while (std::getline(lines, line)) {
        if (line.starts_with(mark)) {
            screens.insert(line.substr(mark.size()));
        }
    }
    return screens;
}

}  // namespace

// E.g. seed 42 on "phone" with faults gives "seed-42-phone-faults", and script "runs/crash.script"
// gives "script-crash"; this name sets the child's file names.
std::string MonkeyJob::name() const {
    if (!script.empty()) {
        return "script-" + fs::path(script).stem().string();
    }
    return "seed-" + std::to_string(seed) + "-" + setup.profile + (setup.faults ? "-faults" : "");
}

// A child's pid stays -1 when spawning failed.
struct MonkeyBatch::Child {
    MonkeyJob job;
    pid_t pid = -1;
    std::string out;
    std::string err;
    std::string printed;
    std::chrono::steady_clock::time_point started;
};

MonkeyBatch::MonkeyBatch(std::string program, std::string workDir, int jobs, double timeoutSeconds)
    : m_program(std::move(program)), m_workDir(std::move(workDir)), m_jobs(jobs), m_timeout(timeoutSeconds) {}

std::optional<std::vector<MonkeyJob>> MonkeyBatch::readSeeds(const std::string& path, std::string& error) {
    const std::optional<std::string> text = ns::readFile(path);
    if (!text) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::vector<MonkeyJob> jobs;
    std::istringstream lines(*text);
    std::string line;
    int number = 0;
    // `number` counts from 1 and includes blank and comment lines, so errors point at the file's
    // own lines.
    while (std::getline(lines, line)) {
        ++number;
        // With no '#', find gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        // Blank and comment-only lines give no job.
        if (!(words >> first)) {
            continue;
        }
        MonkeyJob job;
        if (first == "script") {
            std::string file;
            words >> file;
            // Resolved against the seeds file's directory, not the working directory.
            job.script = (fs::path(path).parent_path() / file).string();
            const std::optional<std::string> script = ns::readFile(job.script);
            // The script must carry a header fromScript can read, since its setup comes from
            // there.
            const std::optional<MonkeySetup> setup = script ? MonkeySetup::fromScript(*script) : std::nullopt;
            if (!setup) {
                error = path + ":" + std::to_string(number) + ": " + job.script + " is no printed run";
                return std::nullopt;
            }
            job.setup = *setup;
            jobs.push_back(job);
            continue;
        }
        std::size_t used = 0;
        try {
            // `used` must cover the whole word, so "12ab" is rejected; a thrown error counts as
            // nothing used.
            job.seed = std::stoull(first, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != first.size() || !(words >> job.setup.profile)) {
            error =
                path + ":" + std::to_string(number) + ": expected <seed> <profile> [faults] [actions=<n>]";
            return std::nullopt;
        }
        // The book's source follows from the seed alone.
        job.setup.source = MonkeySetup::sourceForSeed(job.seed);
        std::string word;
        while (words >> word) {
            if (word == "faults") {
                job.setup.faults = true;
            } else if (word.starts_with("actions=")) {
                // "actions=50" sets 50 actions; without it the job keeps 300.
                job.actions = std::stoi(word.substr(8));
            } else {
                error = path + ":" + std::to_string(number) + ": unknown word " + word;
                return std::nullopt;
            }
        }
        jobs.push_back(job);
    }
    return jobs;
}

void MonkeyBatch::start(Child& child) {
    const std::string base = (fs::path(m_workDir) / child.job.name()).string();
    child.printed = base + ".script";
    child.out = base + ".out";
    child.err = base + ".err";
    std::vector<std::string> argv{m_program, "--out", child.printed};
    if (!child.job.script.empty()) {
        argv.insert(argv.end(), {"--replay", child.job.script});
    } else {
        argv.insert(argv.end(), {"--seed", std::to_string(child.job.seed), "--profile",
                                 child.job.setup.profile, "--source", std::to_string(child.job.setup.source),
                                 "--actions", std::to_string(child.job.actions)});
        if (child.job.setup.faults) {
            argv.push_back("--faults");
        }
    }
    // These pointers point into argv's strings, so argv must outlive the spawn.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child reads nothing, and its output files are truncated on each run.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Taken before the spawn, so the timeout covers the spawn too.
    child.started = std::chrono::steady_clock::now();
    // A failed spawn leaves pid -1, which run() reports as status 127.
    if (posix_spawn(&child.pid, m_program.c_str(), &files, nullptr, args.data(), environ) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&files);
}

void MonkeyBatch::finish(Child& child, int status) {
    // Measured from start, so a run reaped late by the 50 ms poll counts up to one poll interval
    // long.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
    // A missing script reads as empty, giving 0 actions and screens.
    const std::string printed = ns::readFile(child.printed).value_or("");
    const int actions = actionLines(printed);
    const std::set<std::string> screens = screensNamed(printed);
    ++m_runs;
    m_actions += actions;
    m_seconds += seconds;
    m_longest = std::max(m_longest, seconds);
    m_screensPerRun += screens.size();
    m_screens.insert(screens.begin(), screens.end());
    std::string outcome = "ok";
    // Status follows run(): -1 for a timeout, 128 plus the signal, otherwise the exit status; e.g.
    // a SIGSEGV (11) gives 139.
    if (status == -1) {
        outcome = "did not end within " + std::to_string(static_cast<int>(m_timeout)) + " s";
    } else if (status >= 128) {
        outcome = "ended by signal " + std::to_string(status - 128);
    } else if (status != 0) {
        outcome = "failed with status " + std::to_string(status);
    }
    std::printf("monkey: %-28s %4d actions %3zu screens %6.1f s  %s\n", child.job.name().c_str(), actions,
                screens.size(), seconds, outcome.c_str());
    // Every nonzero status, a timeout included, counts as a failure and prints the full script and
    // both report files.
    if (status != 0) {
        ++m_failed;
        const std::string what = child.job.script.empty() ? "seed " + std::to_string(child.job.seed)
                                                          : "the printed run " + child.job.script;
        std::printf("==== %s: %s, profile %s, %s, book of source %d\n", child.job.name().c_str(),
                    what.c_str(), child.job.setup.profile.c_str(),
                    child.job.setup.faults ? "faulty services" : "no faults", child.job.setup.source);
        std::printf(
            "---- the run as a script (%s; %s --replay FILE replays it; its last action is the "
            "one that failed):\n%s",
            child.printed.c_str(), m_program.c_str(), printed.c_str());
        std::printf("---- report:\n%s%s==== end of %s\n", ns::readFile(child.err).value_or("").c_str(),
                    ns::readFile(child.out).value_or("").c_str(), child.job.name().c_str());
    }
    std::fflush(stdout);
}

int MonkeyBatch::run(const std::function<std::optional<MonkeyJob>()>& next) {
    fs::create_directories(m_workDir);
    std::list<Child> running;
    bool more = true;
    while (more || !running.empty()) {
        // Fills free slots until `next` gives no job; after that only reaping goes on.
        while (more && static_cast<int>(running.size()) < m_jobs) {
            std::optional<MonkeyJob> job = next();
            if (!job) {
                more = false;
                break;
            }
            Child child;
            child.job = *job;
            // The copy goes into the list before the spawn, and std::list keeps its address while
            // other children are erased.
            running.push_back(child);
            start(running.back());
        }
        for (auto it = running.begin(); it != running.end();) {
            int raw = 0;
            int status = 0;
            if (it->pid <= 0) {
                status = 127;
            } else if (waitpid(it->pid, &raw, WNOHANG) == it->pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else if (std::chrono::steady_clock::now() - it->started >
                       std::chrono::duration<double>(m_timeout)) {
                // Waits after the kill so the child is reaped.
                kill(it->pid, SIGKILL);
                waitpid(it->pid, nullptr, 0);
                status = -1;
            } else {
                ++it;
                continue;
            }
            finish(*it, status);
            // erase returns the following child, so the walk goes on without skipping any.
            it = running.erase(it);
        }
        // Polls every 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Averages fall back to zero when nothing ran.
    std::printf(
        "monkey: %d runs, %ld actions, %d failed; %.1f s a run (longest %.1f s); %.1f screens a run, "
        "%zu in all:",
        m_runs, m_actions, m_failed, m_runs ? m_seconds / m_runs : 0.0, m_longest,
        m_runs ? static_cast<double>(m_screensPerRun) / m_runs : 0.0, m_screens.size());
    for (const std::string& screen : m_screens) {
        std::printf(" %s", screen.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
    // The failure count can serve directly as the exit status.
    return m_failed;
}
