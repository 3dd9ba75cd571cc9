#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

class ScopedStandInServices;
class ScreensApp;

// Where a run starts: the device, whether the services fail on request, and the source of the
// downloaded book on the shelf.
struct MonkeySetup {
    std::string profile = "phone";
    bool faults = false;
    int source = 5;

    // "# monkey profile phone source 5 faults 0": the first line of every printed run.
    std::string header() const;
    // The setup a printed run names in its first line, if it does.
    static std::optional<MonkeySetup> fromScript(const std::string& script);
    // The sources a run's book may come from, one per seed.
    static int sourceForSeed(std::uint64_t seed);
};

// One run of the whole application against the stand-in services, as a user on the shelf with a
// downloaded book would start it: each action is one line of the headless driver's script, printed
// (and flushed) before it runs, so that the printed lines replay the run up to its end or its
// crash. Each action's work away from the main thread ends before the next action. An action the
// driver cannot carry out, or whose work does not end in time, ends the run with its reason.
class MonkeyRun {
public:
    // `out` receives the printed run.
    MonkeyRun(const MonkeySetup& setup, std::FILE* out);
    ~MonkeyRun();
    MonkeyRun(const MonkeyRun&) = delete;
    MonkeyRun& operator=(const MonkeyRun&) = delete;

    // Why the home could not be made ("" once it stands).
    const std::string& problem() const { return m_problem; }

    // `count` actions chosen from `seed`; false (after printing why) when one failed.
    bool generate(std::uint64_t seed, int count);
    // The lines of a printed run.
    bool replay(const std::string& script);

    // The controllers whose views were on screen after some action.
    const std::set<std::string>& screens() const { return m_screens; }
    int actions() const { return m_actions; }

private:
    // How long an action's work away from the main thread may take before the run fails.
    static constexpr double kSettleSeconds = 60;

    bool perform(const std::string& line);
    // False when the action's work away from the main thread has not ended within kSettleSeconds.
    bool settle();
    void noteScreens();

    MonkeySetup m_setup;
    std::FILE* m_out;
    std::unique_ptr<ScopedStandInServices> m_services;
    std::unique_ptr<ScreensApp> m_app;
    std::string m_problem;
    std::set<std::string> m_screens;
    int m_actions = 0;
};
