#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MonkeyRun.h"

// One run of a batch: a seed with its setup, or a printed run replayed as it stands.
struct MonkeyJob {
    std::uint64_t seed = 0;
    MonkeySetup setup;
    int actions = 300;
    // A printed run to replay instead of a seed's actions.
    std::string script;

    std::string name() const;
};

// Runs of the monkey, each in a child process of its own (`program`, this program), several at
// once: a line for each run (actions, screens reached, time), and for each run that fails its
// seed, its device, the printed run as a script to replay and the child's report (the sanitizer's,
// or why an action could not be carried out, or that it did not end in time). The printed run of a
// failing run is also kept in `workDir`.
class MonkeyBatch {
public:
    MonkeyBatch(std::string program, std::string workDir, int jobs, double timeoutSeconds);

    // A seeds file: one run a line, "<seed> <profile> [faults] [actions=<n>]", or "script <file>"
    // (a printed run, relative to the seeds file); '#' starts a comment.
    static std::optional<std::vector<MonkeyJob>> readSeeds(const std::string& path, std::string& error);

    // Runs the jobs `next` gives until it gives none; the number of runs that failed.
    int run(const std::function<std::optional<MonkeyJob>()>& next);

private:
    struct Child;
    void start(Child& child);
    void finish(Child& child, int status);

    std::string m_program;
    std::string m_workDir;
    int m_jobs;
    double m_timeout;
    int m_runs = 0;
    int m_failed = 0;
    long m_actions = 0;
    double m_seconds = 0;
    double m_longest = 0;
    std::size_t m_screensPerRun = 0;
    std::set<std::string> m_screens;
};
