#include "platform/shell/Shell.h"

#include <atomic>
#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/HeadlessDriver.h"
#include "platform/shell/SystemEvents.h"
#include "platform/ui/Application.h"

namespace shell {

std::optional<ShellOptions> ShellOptions::parse(const std::vector<std::string>& args, std::string* error) {
    ShellOptions o;
    auto fail = [&](std::string message) -> std::optional<ShellOptions> {
        if (error) {
            *error = std::move(message);
        }
        return std::nullopt;
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--home") {
            if (!value(o.home)) {
                return fail("--home needs a folder");
            }
        } else if (a == "--hosts") {
            if (!value(o.hosts)) {
                return fail("--hosts needs a file");
            }
        } else if (a == "--device") {
            if (!value(o.device)) {
                return fail("--device needs a profile");
            }
            if (!ns::DeviceProfile::parse(o.device)) {
                return fail("unknown device profile " + o.device);
            }
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            if (!value(o.script)) {
                return fail("--script needs a file");
            }
        } else if (a == "--screenshot-dir") {
            if (!value(o.screenshotDir)) {
                return fail("--screenshot-dir needs a folder");
            }
        } else if (a == "--exit-after-launch") {
            o.exitAfterLaunch = true;
        } else if (a == "--spotlight") {
            if (!value(o.spotlight)) {
                return fail("--spotlight needs a keyword");
            }
        } else {
            return fail("unknown option " + a);
        }
    }
    if (!o.script.empty() && !o.headless) {
        return fail("--script needs --headless");
    }
    return o;
}

std::optional<ShellOptions> ShellOptions::parse(int argc, char** argv, std::string* error) {
    std::vector<std::string> args(argv, argv + argc);
    return parse(args, error);
}

std::string ShellOptions::usage() {
    return "usage: moye [--home DIR] [--hosts FILE] [--device PROFILE] "
           "[--headless [--script FILE] [--screenshot-dir DIR]] [--exit-after-launch] [--spotlight KEYWORD]";
}

namespace {

std::atomic<bool> g_leaveRequested = false;

}  // namespace

bool Shell::leave() {
    ui::Application::shared().terminate();
    // What leaving started (observers on the main thread, the saves they start there or on other
    // queues, delayed steps) lands before the program ends, for a while at most.
    return ns::RunLoop::main().runUntilSettled(kLeavingSeconds);
}

void Shell::requestLeave() {
    g_leaveRequested = true;
    // Posted rather than stopped at once: a request that comes before the loop runs still ends it.
    ns::RunLoop::main().post([] { ns::RunLoop::main().stop(); });
}

bool Shell::leaveRequested() {
    return g_leaveRequested;
}

int Shell::run(const ShellOptions& options, const std::function<bool()>& launch) {
    if (!options.device.empty()) {
        if (auto profile = ns::DeviceProfile::parse(options.device)) {
            ns::DeviceProfile::setCurrent(*profile);
        }
    }
    if (options.headless) {
        // Scripts wait on a clock of their own, so that they run fast and their screenshots do not
        // depend on the time of day.
        ns::VirtualClock::install();
    } else if (!options.exitAfterLaunch) {
        // Before the application starts: a window that cannot open must not leave it running unseen.
        if (const auto problem = DesktopWindow::displayProblem()) {
            std::fprintf(stderr, "moye: %s\n", problem->c_str());
            return 1;
        }
    }
    if (launch && !launch()) {
        return 1;
    }
    SystemEvents system;
    HeadlessDriver driver;
    driver.pump();
    if (!options.spotlight.empty()) {
        driver.spotlight(options.spotlight);
    }
    int status = 0;
    if (options.headless) {
        if (!options.script.empty()) {
            auto result = driver.runScriptFile(options.script, options.screenshotDir, &Shell::leaveRequested);
            for (auto& path : result.screenshots) {
                std::printf("screenshot %s\n", path.c_str());
            }
            if (!result.ok) {
                std::fprintf(stderr, "moye: %s:%d: %s\n", options.script.c_str(), result.line,
                             result.error.c_str());
                status = 1;
            }
        }
        if (!leaveRequested()) {
            driver.wait(0.1);
        }
    } else if (!options.exitAfterLaunch && !leaveRequested()) {
        // Until the window closes or the run loop is stopped (an interrupt or termination request;
        // one that came during the launch is seen above).
        DesktopWindow window;
        status = window.run();
    }
    // Every way out leaves as a phone's application leaves.
    leave();
    g_leaveRequested = false;
    return status;
}

}  // namespace shell
