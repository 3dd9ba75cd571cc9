#pragma once

// The program as a person starts it, run as a process of its own from a test: the `moye` built
// beside the test program, folders of the test's own, and a run whose output is read once it ended.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Value.h"

extern char** environ;

namespace program_process {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::optional<std::string>>;

// The program under test, built beside this one.
inline std::string moye() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "moye").string();
}

// An empty folder of the test's own.
inline std::string freshFolder(const std::string& name) {
    const fs::path folder = fs::path(std::getenv("MOYE_HOME")) / "process" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Hosts that name no service: the program never reaches out.
inline std::string noHosts() {
    const std::string path = (fs::path(std::getenv("MOYE_HOME")) / "no-hosts.plist").string();
    ns::writePlistFile(path, ns::Value::dictionary());
    return path;
}

// Waits (at most `seconds`) until `done()`, looking every 10 ms; its last answer.
inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One run of a program, started at once; its output goes to files read when it has ended.
class Process {
public:
    // `environment` sets variables over this process's own (nothing removes one).
    Process(std::vector<std::string> argv, const Environment& environment = {}) {
        static int counter = 0;
        const std::string base = (fs::path(std::getenv("MOYE_HOME")) / "output").string();
        fs::create_directories(base);
        ++counter;
        m_out = base + "/out-" + std::to_string(counter);
        m_err = base + "/err-" + std::to_string(counter);

        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (!environment.contains(entry.substr(0, entry.find('=')))) {
                variables.push_back(entry);
            }
        }
        for (const auto& [name, value] : environment) {
            if (value) {
                variables.push_back(name + "=" + *value);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : variables) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<char*> args;
        for (std::string& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Process() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    // The exit status, or 128 + the signal that ended it; a run longer than `seconds` is killed and
    // counts as -1.
    int wait(double seconds = 120) {
        if (m_pid <= 0) {
            return -2;
        }
        if (!waitUntil([this] { return ended(); }, seconds)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_status = -1;
            return -1;
        }
        return *m_status;
    }

    // Waits (at most `seconds`) until the standard output holds `text`; false when the run ends
    // without it.
    bool waitForOutput(const std::string& text, double seconds = 120) {
        waitUntil([&] { return out().find(text) != std::string::npos || ended(); }, seconds);
        return out().find(text) != std::string::npos;
    }

    std::string out() const { return ns::readFile(m_out).value_or(""); }
    std::string err() const { return ns::readFile(m_err).value_or(""); }

private:
    // Whether the run has ended; its status is kept the moment it is collected.
    bool ended() {
        if (m_status) {
            return true;
        }
        if (m_pid <= 0) {
            return true;
        }
        int raw = 0;
        if (waitpid(m_pid, &raw, WNOHANG) != m_pid) {
            return false;
        }
        m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_out;
    std::string m_err;
};

// The files in `folder` whose names start with `prefix`.
inline std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

}  // namespace program_process
