/*
 * Builds one application session for a monkey run and carries out script lines in it. The
 * constructor prints the setup header, starts the services, shelves and downloads the setup's
 * book, and registers a driver hook for each fault name and one for memory warnings; the
 * destructor removes them and lets queued work end before tearing down. perform() prints each
 * line, runs it through the driver, waits for outside work in settle(), and lets noteScreens()
 * print controllers seen for the first time. generate() and replay() feed perform() from a seed or
 * a printed script.
 */
#include "MonkeyRun.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "MonkeyActions.h"
#include "SampleLibrary.h"
#include "core/AppSession.h"
#include "core/DataController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/DownloadBooks.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

namespace {

// sourceForSeed indexes this by seed modulo its five entries; e.g. seed 7 gives index 2, which is
// 4.
constexpr int kSources[] = {1, 3, 4, 5, 6};

std::string demangled(const std::type_info& type) {
    int status = 0;
    // The buffer is allocated with malloc, hence std::free; a failed demangle falls back to the
    // mangled name.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    // One word a screen in the printed run.
    const std::string anonymous = "(anonymous namespace)::";
    // Removes only the first occurrence.
    if (const std::size_t at = result.find(anonymous); at != std::string::npos) {
        result.erase(at, anonymous.size());
    }
    return result;
}

// Records each shown view's controller by its dynamic type, then descends; a view that is not
// shown hides its subtree.
void controllersShown(const ui::View& view, std::set<std::string>& into) {
    if (view.isHidden() || view.alpha() < 0.01) {
        return;
    }
    if (ui::ViewController* controller = view.viewController()) {
        into.insert(demangled(typeid(*controller)));
    }
    for (const auto& sub : view.subviews()) {
        controllersShown(*sub, into);
    }
}

}  // namespace

// Must keep the word order fromScript parses.
std::string MonkeySetup::header() const {
    return "# monkey profile " + profile + " source " + std::to_string(source) + " faults " +
           (faults ? "1" : "0");
}

// Takes the first line anywhere in the script that parses as a header; each line starts from a
// fresh setup, and any nonzero faults value means true.
std::optional<MonkeySetup> MonkeySetup::fromScript(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string hash, word, profileWord, sourceWord, faultsWord;
        MonkeySetup setup;
        int faults = 0;
        if (in >> hash >> word >> profileWord >> setup.profile >> sourceWord >> setup.source >> faultsWord >>
                faults &&
            hash == "#" && word == "monkey" && profileWord == "profile" && sourceWord == "source" &&
            faultsWord == "faults") {
            setup.faults = faults != 0;
            return setup;
        }
    }
    return std::nullopt;
}

int MonkeySetup::sourceForSeed(std::uint64_t seed) {
    return kSources[seed % std::size(kSources)];
}

MonkeyRun::MonkeyRun(const MonkeySetup& setup, std::FILE* out) : m_setup(setup), m_out(out) {
    // Printed and flushed first, so even a crash during setup leaves a script naming its setup.
    std::fprintf(m_out, "%s\n", m_setup.header().c_str());
    std::fflush(m_out);
    m_services = std::make_unique<ScopedStandInServices>();
    // An early return leaves m_problem set; generate and replay use m_app without checking, so
    // callers check problem() first.
    if (!m_services->started()) {
        m_problem = "the stand-in services did not start";
        return;
    }
    services::StandInServices& stub = m_services->services();
    const services::SampleBook& book = stub.library().fixed(m_setup.source, services::FixedBook::Standard);
    std::shared_ptr<BookModel> row;
    ScreensApp::Options options = ScreensApp::withSettings({
        // A returning reader: the first-use hints have been seen.
        {"DLViewneedHelp", ns::Value(false)},
        {"needTxtHelp", ns::Value(false)},
    });
    options.profile = m_setup.profile;
    options.browseLists = true;
    options.beforeWindow = [&] { row = download_support::shelve(book); };
    m_app = std::make_unique<ScreensApp>(options);
    // row is filled by the callback, which this check expects to have run while the app was being
    // built.
    if (!row) {
        m_problem = "the book could not be put on the shelf";
        return;
    }
    if (!download_support::downloadWhole(*row, book)) {
        m_problem = "the book did not download";
        return;
    }
    ns::NotificationCenter::defaultCenter().post("DLBook_SORT_CHANGE");
    m_app->ui().wait(1);

    // Parses each name back, e.g. "fault drop 3" gives kind "drop" and count 3.
    for (const std::string& name : MonkeyActions::faultHooks()) {
        std::istringstream words(name);
        std::string fault, kind;
        int count = 0;
        words >> fault >> kind >> count;
        services::Fault planted{*services::faultKindNamed(kind)};
        if (planted.kind == services::FaultKind::Delay) {
            planted.delaySeconds = 0.8;
        } else if (planted.kind == services::FaultKind::Body) {
            planted.body = "null";
        }
        // Captures `this`, so the hooks must be removed before the run goes, which the destructor
        // does first.
        shell::HeadlessDriver::registerHook(name, [this, count, planted] {
            m_services->services().faults().failNext(count, planted);
            return true;
        });
    }
    shell::HeadlessDriver::registerHook(MonkeyActions::kMemoryWarning, [] {
        ui::ViewController::sendMemoryWarning();
        return true;
    });
}

// Hooks go before anything else, so no script line can reach this run while it is being torn down.
MonkeyRun::~MonkeyRun() {
    for (const std::string& name : MonkeyActions::faultHooks()) {
        shell::HeadlessDriver::registerHook(name, {});
    }
    shell::HeadlessDriver::registerHook(MonkeyActions::kMemoryWarning, {});
    if (m_services && m_services->started()) {
        m_services->services().faults().clear();
    }
    if (m_app) {
        // The run ends as the program does when it quits.
        ui::Application::shared().terminate();
        m_app->ui().pump();
        // Whatever is still queued ends before the services go. The reading screen's auto-read
        // may keep the screen held awake as the engine does, so the hold is waited for briefly.
        download_support::runUntil([] { return AppState::current()->downloads().empty(); }, 60);
        download_support::runUntil([] { return download_support::engineIdle(); }, 2);
    }
    // The app goes before the services it was started against, in reverse order of creation.
    m_app.reset();
    m_services.reset();
}

bool MonkeyRun::perform(const std::string& line) {
    // Flushed before running, so a crash in the action leaves it as the script's last line.
    std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out);
    const std::string pictures = (std::filesystem::path(ns::homeDirectory()) / "screenshots").string();
    const shell::HeadlessDriver::ScriptResult result = m_app->ui().runScript(line, pictures);
    // A failed action is printed as a comment and not counted in m_actions.
    if (!result.ok) {
        std::fprintf(m_out, "# this action cannot be carried out: %s\n", result.error.c_str());
        std::fflush(m_out);
        return false;
    }
    ++m_actions;
    if (!settle()) {
        std::fprintf(m_out, "# the work this action started did not end within %.0f s\n", kSettleSeconds);
        std::fflush(m_out);
        return false;
    }
    noteScreens();
    return true;
}

// Pumps once even when nothing runs outside, then polls every millisecond until outside work ends
// or the limit passes.
bool MonkeyRun::settle() {
    // Everything the action started away from the main thread (what it asked of the services, a
    // download with all its chapters, the writes behind it) ends and lands before the next action,
    // whatever the load of the machine, so that a seed gives the same run each time. The clock
    // stands still meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleSeconds);
    m_app->ui().pump();
    while (ns::RunLoop::main().outsideWorkCount() > 0) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_app->ui().pump();
    }
    return true;
}

// Only screens not seen before are printed, in set order.
void MonkeyRun::noteScreens() {
    std::set<std::string> shown;
    for (ui::Window* window : ui::Window::windows()) {
        controllersShown(*window, shown);
    }
    for (const std::string& screen : shown) {
        if (m_screens.insert(screen).second) {
            std::fprintf(m_out, "# screen %s\n", screen.c_str());
        }
    }
    std::fflush(m_out);
}

bool MonkeyRun::generate(std::uint64_t seed, int count) {
    MonkeyActions actions(seed, m_setup.faults);
    // Records the starting screen before the first action.
    noteScreens();
    for (int i = 0; i < count; ++i) {
        // Stops at the first action that fails; perform has already printed why.
        if (!perform(actions.next())) {
            return false;
        }
    }
    return true;
}

bool MonkeyRun::replay(const std::string& script) {
    noteScreens();
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        // Skips the header, screen and reason comments, so only actions run again.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!perform(line)) {
            return false;
        }
    }
    return true;
}
