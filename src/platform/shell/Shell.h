#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The command line of the `moye` program and the two ways it runs: in a desktop window, or
// headless (optionally running a script of touches and screenshots).
//
//   moye [--home DIR] [--hosts FILE] [--device PROFILE]
//        [--headless [--script FILE] [--screenshot-dir DIR]] [--exit-after-launch] [--spotlight KEYWORD]
struct ShellOptions {
    std::string home;
    std::string hosts;
    std::string device;
    bool headless = false;
    std::string script;
    std::string screenshotDir = ".";
    bool exitAfterLaunch = false;
    std::string spotlight;

    // Reads the arguments (argv[0] is skipped); nothing, with the reason in `error`, when an option
    // is unknown or lacks its value.
    static std::optional<ShellOptions> parse(const std::vector<std::string>& args,
                                             std::string* error = nullptr);
    static std::optional<ShellOptions> parse(int argc, char** argv, std::string* error = nullptr);
    static std::string usage();
};

class Shell {
public:
    // Applies the device profile, then runs: headless on the virtual clock (launch, the spotlight
    // continuation, the script, exit) or in the desktop window (launch, then the window's loop).
    // `launch` starts the application (makes its window the key window). Returns the exit status:
    // 1, without launching, when a window is wanted and no display answers.
    // Every way out of a launched application (the end of a headless run, the window closed, a
    // leave requested, as an interrupt or termination request does) leaves through leave().
    static int run(const ShellOptions& options, const std::function<bool()>& launch);

    // The application leaves as on a phone (resign active, background, will terminate, with their
    // notifications), then the main run loop runs until what that started has landed (work on
    // other queues that posts back, one-shot timers due meanwhile; see RunLoop::runUntilSettled),
    // for kLeavingSeconds at most. Returns false when the time ran out first.
    static bool leave();
    static constexpr double kLeavingSeconds = 5.0;

    // An interrupt or termination request: the window's loop or the headless script ends where it
    // stands, and the program leaves as every other way out does. Any thread.
    static void requestLeave();
    static bool leaveRequested();
};

}  // namespace shell
