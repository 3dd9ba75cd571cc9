// Downloads and updates killed at random moments: a child process (this program again, running
// CrashChild only) fetches books from the stand-in services without end until the test kills it
// with SIGKILL; then every book folder must still read and no shelf row may count more chapters
// than its folder lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SampleLibrary.h"
#include "app/AppDelegate.h"
#include "core/DataController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "support/DownloadBooks.h"
#include "support/ServicesFixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildHomeVariable = "MOYE_CRASH_CHILD_HOME";

// The books the child keeps fetching: one of every source, long enough to grow.
std::vector<const services::SampleBook*> crashBooks(const services::SampleLibrary& library) {
    std::vector<const services::SampleBook*> books;
    for (int source : services::kSources) {
        std::vector<const services::SampleBook*> candidates;
        for (const services::SampleBook* book : library.booksOfSource(source)) {
            if (!services::SampleLibrary::isFixed(*book) && library.chapterCount(*book) >= 60) {
                candidates.push_back(book);
            }
        }
        // The shortest catalogues: the child reads them at every start.
        std::sort(candidates.begin(), candidates.end(), [&](const auto* a, const auto* b) {
            return library.chapterCount(*a) < library.chapterCount(*b);
        });
        candidates.resize(std::min<std::size_t>(candidates.size(), 1));
        books.insert(books.end(), candidates.begin(), candidates.end());
    }
    return books;
}

pid_t spawnChild(const std::string& home, const std::string& log) {
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (!entry.starts_with(std::string(kChildHomeVariable) + "=") && !entry.starts_with("TMPDIR=")) {
            environment.push_back(entry);
        }
    }
    environment.push_back(std::string(kChildHomeVariable) + "=" + home);
    // The child's own temporary home stays inside ours; it never lives to remove it.
    environment.push_back("TMPDIR=" + home + "/tmp");
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CrashChild.*";
    std::string program = executable;
    char* argv[] = {program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Runs `check` with $MOYE_HOME pointing at the child's home.
template <class Check>
void inChildHome(const std::string& home, Check check) {
    const std::string own = std::getenv("MOYE_HOME");
    setenv("MOYE_HOME", home.c_str(), 1);
    check();
    setenv("MOYE_HOME", own.c_str(), 1);
}

TEST(CrashTrial, KilledDownloadsAndUpdatesLeaveEveryBookReadable) {
    if (std::getenv(kChildHomeVariable) != nullptr) {
        GTEST_SKIP() << "the child runs CrashChild only";
    }
    ScopedStandInServices stub;
    ASSERT_TRUE(stub.started());
    // Chapter answers take a moment, so kills land inside batches as well as between them.
    for (const char* path :
         {"alals=1", "/api/app/chapter", "/api/bookapp/chapter.m", "/chapter/", "appNovelContent"}) {
        stub->faults().failPath(path, {services::FaultKind::Delay, 200, 0.005}, -1);
    }
    stub->requests().setLimit(1000);

    const std::string home = ns::appendingPathComponent(ns::homeDirectory(), "crash");
    const std::string log = ns::appendingPathComponent(ns::homeDirectory(), "crash-child.log");
    fs::create_directories(home + "/tmp");
    std::mt19937 random(20160501);
    std::uniform_real_distribution<double> lifetime(0.0, 0.6);

    const auto start = std::chrono::steady_clock::now();
    int trials = 0;
    std::int64_t storedChapters = 0;
    // The most any trial found stored: on a busy machine a kill can come before every book of a
    // round has finished, so the last trial alone may find none.
    std::int64_t mostStored = 0;
    // Trials that found a folder listing more chapters than its row counts: the kill came between
    // the index and the row.
    int indexAhead = 0;
    // Fifty trials whatever the machine's load; the time limit only stops a child that no longer starts.
    while (trials < 50 && std::chrono::steady_clock::now() - start < std::chrono::seconds(400)) {
        const pid_t child = spawnChild(home, log);
        ASSERT_GT(child, 0);
        // From the moment the child has queued its first tasks, a random while.
        const std::string ready = ns::appendingPathComponent(home, "ready-" + std::to_string(child));
        const auto spawned = std::chrono::steady_clock::now();
        while (!fs::exists(ready) && std::chrono::steady_clock::now() - spawned < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(lifetime(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";
        ++trials;
        fs::remove(ready);

        inChildHome(home, [&] {
            const auto shelf = DataController::getDataFromDL();
            ASSERT_TRUE(shelf) << "trial " << trials << ": the database does not open";
            storedChapters = 0;
            bool ahead = false;
            for (const auto& row : *shelf) {
                SCOPED_TRACE("trial " + std::to_string(trials) + ": " + row->bookDownloadLocalPath);
                const download_support::FolderReport report = download_support::inspect(*row);
                EXPECT_TRUE(report.indexReadable);
                EXPECT_TRUE(report.recordsInOrder);
                EXPECT_LE(report.storedCount, static_cast<std::int64_t>(report.records));
                EXPECT_EQ(report.badFiles, 0u);
                const BookFolder folder = BookFolder::atRelativePath(row->bookDownloadLocalPath);
                for (std::int64_t k = 0; k < report.storedCount; ++k) {
                    EXPECT_TRUE(folder.readChapter(k, row->bookSource)) << "chapter " << k;
                }
                storedChapters += report.storedCount;
                ahead = ahead || report.storedCount < static_cast<std::int64_t>(report.records);
            }
            indexAhead += ahead ? 1 : 0;
            mostStored = std::max(mostStored, storedChapters);
        });
        if (HasFailure()) {
            break;
        }
    }
    std::printf(
        "%d trials; %d found an index ahead of its row; at most %lld chapters stored, at the end %lld\n",
        trials, indexAhead, static_cast<long long>(mostStored), static_cast<long long>(storedChapters));
    EXPECT_GE(trials, 50);
    // The children got far enough to have stored books.
    EXPECT_GT(mostStored, 0);
    // The children never exit, so what their sanitizers found is only in their log: an address or
    // undefined-behaviour report in the sanitized build, a race in the thread-checked one.
    const std::string childErrors = ns::readFile(log).value_or("");
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                               "ERROR: ThreadSanitizer"}) {
        const std::size_t at = childErrors.find(report);
        EXPECT_EQ(at, std::string::npos) << childErrors.substr(at == std::string::npos ? 0 : at, 4000);
    }
}

// The child: queues whole downloads and updates of its books, waits for the queue to empty, and
// starts over, until it is killed.
TEST(CrashChild, FetchesBooksUntilKilled) {
    const char* home = std::getenv(kChildHomeVariable);
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as the crash trial's child";
    }
    setenv("MOYE_HOME", home, 1);
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    download_support::prepareDatabase();
    NetWork::createNetWork();

    const services::SampleLibrary library;
    std::vector<std::pair<const services::SampleBook*, download_support::Catalogue>> books;
    for (const services::SampleBook* book : crashBooks(library)) {
        if (auto catalogue = download_support::fetchCatalogue(*book)) {
            books.emplace_back(book, *catalogue);
        }
    }
    ASSERT_FALSE(books.empty());
    std::mt19937 random(static_cast<unsigned>(getpid()));
    bool announced = false;

    for (;;) {
        // Each round in another order, so every book gets killed in every state.
        std::shuffle(books.begin(), books.end(), random);
        for (const auto& [book, catalogue] : books) {
            auto row = DataController::getABookDataFromDL(book->title, book->author, book->source);
            if (!row || row->bookPK == 0) {
                row = download_support::shelve(*book);
                if (!row) {
                    continue;
                }
            }
            const std::int64_t stored =
                std::max<std::int64_t>(DataController::getBookDownloadStatus(row->bookPK), 0);
            const bool whole = stored == 0 || random() % 8 == 0;
            const std::size_t chapters = std::min<std::size_t>(
                catalogue.count(), static_cast<std::size_t>(stored) + 3 + random() % 12);
            download_support::enqueue(
                download_support::makeTask(*row, catalogue.first(chapters), whole ? 0 : 1));
        }
        if (!announced) {
            announced =
                ns::writeFileAtomically(ns::format("%@/ready-%d", home, static_cast<int>(getpid())), "");
        }
        download_support::runUntil(download_support::engineIdle, 60);
    }
}

}  // namespace
