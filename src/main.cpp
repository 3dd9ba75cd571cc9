// moye: the reader application.
//
//   moye [--home DIR] [--hosts FILE] [--device PROFILE]
//        [--headless [--script FILE] [--screenshot-dir DIR]] [--exit-after-launch] [--spotlight KEYWORD]
#include "app/StoryboardScenes.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SearchIndex.h"
#include "platform/shell/Shell.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

namespace {

// Each optional field stays empty when its flag is absent, and main supplies the defaults.
struct Options {
    std::optional<std::string> home;
    std::optional<std::string> hosts;
    std::optional<std::string> device;
    bool headless = false;
    std::optional<std::string> script;
    std::optional<std::string> screenshotDir;
    bool exitAfterLaunch = false;
    std::optional<std::string> spotlight;
};

void printUsage(std::FILE* to) {
    std::fputs(
        "usage: moye [--home DIR] [--hosts FILE] [--device PROFILE]\n"
        "            [--headless [--script FILE] [--screenshot-dir DIR]] [--exit-after-launch]\n"
        "            [--spotlight KEYWORD]\n"
        "  --home DIR          the data folder (default $MOYE_HOME, else ~/.local/share/moye)\n"
        "  --hosts FILE        where the outside services are (a property list of host -> 127.0.0.1:port)\n"
        "  --device PROFILE    phone, phone-plus, phone-se, phone-4, pad or pad-7, optionally followed by\n"
        "                      settings such as ,orientation=landscape-left,network=wwan,system=8.0\n"
        "  --headless          run without a window\n"
        "  --exit-after-launch stop once the launch is done\n"
        "  --spotlight KEYWORD open the application as from a Spotlight search result\n",
        to);
}

// Reads the command line; nothing (after printing why) when it is not understood.
std::optional<Options> parseOptions(int argc, char** argv, int& exitStatus) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value helper takes the next argument as the option's value and moves i past it. It
        // refuses a missing or empty value.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "moye: %s needs a value\n", argv[i]);
                return false;
            }
            if (argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "moye: %s needs a value, not an empty text\n", argv[i]);
                return false;
            }
            // The pre-increment skips the value, so the loop does not read it again as an option.
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--home") {
            ok = value(options.home);
        } else if (arg == "--hosts") {
            ok = value(options.hosts);
        } else if (arg == "--device") {
            ok = value(options.device);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--script") {
            ok = value(options.script);
        } else if (arg == "--screenshot-dir") {
            ok = value(options.screenshotDir);
        } else if (arg == "--exit-after-launch") {
            options.exitAfterLaunch = true;
        } else if (arg == "--spotlight") {
            ok = value(options.spotlight);
        } else if (arg == "--help" || arg == "-h") {
            // Help ends parsing with status 0, so main returns success without running the
            // application.
            printUsage(stdout);
            exitStatus = 0;
            return std::nullopt;
        } else {
            std::fprintf(stderr, "moye: unknown option %s\n", argv[i]);
            ok = false;
        }
        // Any failure prints the usage to stderr and ends with status 2.
        if (!ok) {
            printUsage(stderr);
            exitStatus = 2;
            return std::nullopt;
        }
    }
    // This check runs after the loop, so flag order does not matter: "--script f --headless" is
    // accepted.
    if ((options.script || options.screenshotDir) && !options.headless) {
        std::fputs("moye: --script and --screenshot-dir need --headless\n", stderr);
        exitStatus = 2;
        return std::nullopt;
    }
    return options;
}

// An interrupt or termination request ends the window's loop or the headless script where it
// stands, so the program leaves as when its window closes: through the application's leaving, then
// with the settings on disk.
void leaveOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set in the calling thread, and threads created afterwards inherit it. Only the
    // watcher below then takes these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int received = 0;
        // sigwait blocks until one of the two signals arrives. The watcher handles that single
        // signal and then ends.
        sigwait(&signals, &received);
        shell::Shell::requestLeave();
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    int exitStatus = 0;
    const std::optional<Options> options = parseOptions(argc, argv, exitStatus);
    if (!options) {
        return exitStatus;
    }
    // Relative paths are made absolute and exported, so anything reading MOYE_HOME or MOYE_HOSTS
    // later sees the same place whatever the working directory.
    for (const auto& [path, variable, option] : {std::tuple{&options->home, "MOYE_HOME", "--home"},
                                                 std::tuple{&options->hosts, "MOYE_HOSTS", "--hosts"}}) {
        // An absent option leaves any existing environment value untouched.
        if (!*path) {
            continue;
        }
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(**path, error);
        if (error) {
            std::fprintf(stderr, "moye: %s %s: %s\n", option, (*path)->c_str(), error.message().c_str());
            return 2;
        }
        // The overwrite flag of 1 lets the command line win over a value already in the
        // environment.
        setenv(variable, absolute.c_str(), 1);
    }
    if (options->device) {
        const std::optional<ns::DeviceProfile> profile = ns::DeviceProfile::parse(*options->device);
        // An unknown profile exits with status 2, before any thread or window exists.
        if (!profile) {
            std::fprintf(stderr, "moye: unknown device profile %s\n", options->device->c_str());
            return 2;
        }
        ns::DeviceProfile::setCurrent(*profile);
    }
    // Before any other thread starts, so that they all leave the signals to the watcher.
    leaveOnSignals();

    shell::ShellOptions run;
    run.headless = options->headless;
    // Empty strings stand for no script and no spotlight keyword. Screenshots go to the current
    // directory by default.
    run.script = options->script.value_or("");
    run.screenshotDir = options->screenshotDir.value_or(".");
    run.exitAfterLaunch = options->exitAfterLaunch;
    run.spotlight = options->spotlight.value_or("");
    bool launched = false;
    // The callback returns false to abort the launch. launched records whether the application
    // actually started.
    const int status = shell::Shell::run(run, [&launched] {
        // A folder that cannot keep anything, or one another instance writes to, would lose the
        // user's changes: say so before any screen shows.
        const std::string home = ns::homeDirectory();
        // A problem with the data folder is printed with a hint to pick another folder, and the
        // launch is refused.
        if (const std::optional<std::string> problem = ns::dataFolderProblem(home)) {
            std::fprintf(stderr,
                         "moye: %s\nmoye: choose another data folder with --home DIR (or MOYE_HOME)\n",
                         problem->c_str());
            return false;
        }
        const ns::DataFolderLock lock = ns::lockDataFolder(home);
        if (!lock.acquired) {
            // A non-empty error means locking itself failed. Otherwise another instance holds the
            // lock.
            if (!lock.error.empty()) {
                std::fprintf(stderr, "moye: cannot lock the data folder: %s\n", lock.error.c_str());
            } else {
                const std::string holder =
                    lock.holder > 0 ? " (process " + std::to_string(lock.holder) + ")" : "";
                std::fprintf(stderr,
                             "moye: Moye is already running on the data folder %s%s; close it first, or use "
                             "another folder with --home DIR\n",
                             home.c_str(), holder.c_str());
            }
            return false;
        }
        // The window shows the storyboard's first screen, the tab shell.
        startApplication();
        launched = true;
        std::printf("Moye data: %s\n", ns::homeDirectory().c_str());
        std::fflush(stdout);
        return true;
    });
    // The launch's Spotlight entries are written in the background; a short run leaves them whole.
    if (launched) {
        // This wait happens only after a successful launch, since the entries come from
        // startApplication's run.
        ns::SearchIndex::defaultSearchableIndex().waitUntilIdle();
    }
    // The program exits with whatever status the shell's run returned.
    return status;
}
