// The program as a person starts it, run as a process: command-line mistakes, no display, data
// folders that cannot keep anything, damaged files in the data folder, a second start on the same
// folder, and a kill soon after a setting changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "app/process/ProgramProcess.h"
#include "core/BookModel.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileOperations.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "shelf/DLViewController.h"
#include "sources/download/BookFolder.h"
#include "sources/download/BookRemoval.h"
#include "support/RunLoopWait.h"

namespace fs = std::filesystem;

using program_process::Environment;
using program_process::filesStartingWith;
using program_process::freshFolder;
using program_process::moye;
using program_process::noHosts;
using program_process::Process;

namespace {

constexpr const char* kChildHomeVariable = "MOYE_PROGRAM_CHILD_HOME";
// The delete child's home, and the file operation of its delete it is killed at.
constexpr const char* kDeleteHomeVariable = "MOYE_DELETE_CHILD_HOME";
constexpr const char* kDeleteStepVariable = "MOYE_DELETE_CHILD_STEP";
// The home the launch child starts the application in.
constexpr const char* kLaunchHomeVariable = "MOYE_LAUNCH_CHILD_HOME";

// The settings file of a home.
std::string settingsIn(const std::string& home) {
    return home + "/Library/Preferences/org.moye.reader.plist";
}

// The two books the delete child puts on the shelf: the one it deletes, with many chapter files,
// and the one it keeps.
struct ShelfBookPlan {
    const char* name;
    int chapters;
};
constexpr ShelfBookPlan kDeletedBook{"删去的书", 600};
constexpr ShelfBookPlan kKeptBook{"留下的书", 30};

std::string chapterText(const ShelfBookPlan& book, int n) {
    return std::string(book.name) + " 第" + std::to_string(n) + "章";
}

// No display for the program: it must not fall back to a window nobody sees.
const Environment kNoDisplay = {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"SDL_VIDEODRIVER", std::nullopt}};

}  // namespace

TEST(Program, CommandLineAndDisplayMistakesEndWithTheirReason) {
    const std::string home = freshFolder("mistakes");
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        Environment environment;
        int status;
        std::string message;
    } cases[] = {
        {"empty home", {"--home", ""}, {}, 2, "moye: --home needs a value, not an empty text\n"},
        {"empty hosts",
         {"--home", home, "--hosts", ""},
         {},
         2,
         "moye: --hosts needs a value, not an empty text\n"},
        {"no display",
         {"--home", home},
         kNoDisplay,
         1,
         "moye: no display: set DISPLAY or run with --headless\n"},
        {"a display nobody serves",
         {"--home", home},
         {{"DISPLAY", ":4917"}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
         1,
         "moye: no display :4917 ("},
    };
    std::vector<std::unique_ptr<Process>> runs;
    for (const Case& c : cases) {
        std::vector<std::string> argv{moye()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        runs.push_back(std::make_unique<Process>(argv, c.environment));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runs[i]->wait(), c.status);
        const std::string err = runs[i]->err();
        EXPECT_TRUE(err.starts_with(c.message)) << err;
        EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
        EXPECT_EQ(runs[i]->out(), "");
    }
    // Nothing was started, so nothing was made in the data folder.
    EXPECT_FALSE(fs::exists(home + "/Library"));
}

// A folder that cannot keep anything is named, with what is wrong with it, and the program stops
// before it launches. The read-only and full disks are made in a mount namespace of their own when
// the system lets a test make one (`unshare`).
TEST(Program, AnUnusableDataFolderIsNamedAndNothingStarts) {
    const std::string folder = freshFolder("unusable");
    const std::string file = folder + "/a-file";
    ASSERT_TRUE(ns::writeFileAtomically(file, "not a folder"));
    const std::string readOnly = folder + "/read-only";
    const std::string full = folder + "/full";
    const std::string locked = folder + "/locked";
    for (const std::string& made :
         {readOnly + "/Library/Preferences", full, locked + "/Library/Preferences"}) {
        fs::create_directories(made);
    }
    // Whether this system lets the test make such mounts at all.
    const std::string scratch = folder + "/scratch";
    fs::create_directories(scratch);
    Process probe(
        {"unshare", "-rm", "sh", "-c",
         R"(mount -t tmpfs -o size=64k tmpfs "$H" && mount --bind "$H" "$H" && mount -o remount,bind,ro "$H")"},
        {{"H", scratch}});
    const bool namespaces = probe.wait() == 0;

    const struct Case {
        const char* what;
        std::string home;
        // A shell command run in a mount namespace of its own before the program (there, $H is the home).
        std::string inNamespace;
        std::string message;
    } cases[] = {
        {"a regular file", file, "", "moye: " + file + " is a file, not a folder\n"},
        {"a folder inside a regular file", file + "/moye", "",
         "moye: " + file + " is a file, not a folder\n"},
        {"a read-only file system", readOnly, R"(mount --bind "$H" "$H" && mount -o remount,bind,ro "$H")",
         "moye: the data folder " + readOnly + " is on a read-only file system\n"},
        {"a full disk", full,
         R"(mount -t tmpfs -o size=256k tmpfs "$H" && { dd if=/dev/zero of="$H/filler" bs=4k 2>/dev/null; true; })",
         "moye: the disk of the data folder " + full + " is full\n"},
    };
    std::vector<std::unique_ptr<Process>> runs;
    for (const Case& c : cases) {
        std::vector<std::string> argv{
            moye(), "--home", c.home, "--hosts", noHosts(), "--headless", "--exit-after-launch"};
        if (!c.inNamespace.empty()) {
            if (!namespaces) {
                runs.push_back(nullptr);
                continue;
            }
            argv.insert(argv.begin(),
                        {"unshare", "-rm", "sh", "-c", c.inNamespace + R"( && exec "$@")", "sh"});
        }
        runs.push_back(std::make_unique<Process>(argv, Environment{{"H", c.home}}));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (!runs[i]) {
            std::printf("skipped (no mount namespace for a test here): %s\n", c.what);
            continue;
        }
        EXPECT_EQ(runs[i]->wait(), 1);
        EXPECT_EQ(runs[i]->err(),
                  c.message + "moye: choose another data folder with --home DIR (or MOYE_HOME)\n");
        EXPECT_EQ(runs[i]->out().find("Moye data:"), std::string::npos);
    }

    // Without the right to write there (root may write anywhere).
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
        Process run({moye(), "--home", locked, "--hosts", noHosts(), "--headless", "--exit-after-launch"});
        EXPECT_EQ(run.wait(), 1);
        EXPECT_TRUE(run.err().starts_with("moye: you may not write in the data folder " + locked + "\n"))
            << run.err();
        chmod(locked.c_str(), 0755);
    }
}

// Files of the data folder the program cannot read: the database, the settings, the hosts file.
// The program starts all the same, from the template or the defaults, says so, and keeps the user's
// bytes beside the new file.
TEST(Program, DamagedFilesAreKeptAsideAndTheProgramStarts) {
    using namespace std::string_literals;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    std::string deep = head;
    for (int i = 0; i < 30000; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 30000; ++i) {
        deep += "</array>";
    }
    deep += "</plist>";
    const std::string database = "Library/BooksDB.sqlite";
    const std::string settings = "Library/Preferences/org.moye.reader.plist";
    const struct Case {
        const char* what;
        std::string file;
        std::string bytes;
        // Where the file is kept ("" when the program never writes it: it is left as it is).
        bool keptAside;
        std::string message;
    } cases[] = {
        {"an empty database", database, "", true, "moye: the book database "},
        {"a database that is a text", database, "我的书单\n", true, "moye: the book database "},
        {"settings with a NUL in a key", settings,
         head + "<dict><key>ThemeName\0</key><string>ThemeName_Black</string></dict></plist>"s, true,
         "moye: cannot read the settings "},
        {"settings with a NUL in a string", settings,
         head + "<dict><key>ThemeName</key><string>ThemeName_Black\0</string></dict></plist>"s, true,
         "moye: cannot read the settings "},
        {"settings nested 30000 deep", settings, deep, true, "moye: cannot read the settings "},
        {"settings cut short", settings, head + "<dict><key>ThemeName</key><str", true,
         "moye: cannot read the settings "},
        {"hosts with a NUL in a key", "hosts.plist",
         head + "<dict><key>api.zhuishu.test\0</key><string>127.0.0.1:1</string></dict></plist>"s, false,
         "hosts: cannot read "},
    };
    std::vector<std::unique_ptr<Process>> runs;
    std::vector<std::string> homes;
    for (const Case& c : cases) {
        const std::string home = freshFolder(std::string("damaged-") + std::to_string(homes.size()));
        homes.push_back(home);
        fs::create_directories(fs::path(home + "/" + c.file).parent_path());
        ASSERT_TRUE(ns::writeFileAtomically(home + "/" + c.file, c.bytes));
        const std::string hosts = c.file == "hosts.plist" ? home + "/hosts.plist" : noHosts();
        runs.push_back(std::make_unique<Process>(std::vector<std::string>{
            moye(), "--home", home, "--hosts", hosts, "--headless", "--exit-after-launch"}));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runs[i]->wait(), 0) << runs[i]->err();
        EXPECT_NE(runs[i]->out().find("Moye data: " + homes[i]), std::string::npos);
        EXPECT_NE(runs[i]->err().find(c.message), std::string::npos) << runs[i]->err();
        const fs::path path = homes[i] + "/" + c.file;
        if (!c.keptAside) {
            EXPECT_EQ(ns::readFile(path), c.bytes);
            continue;
        }
        const auto kept = filesStartingWith(path.parent_path(), path.filename().string() + ".unreadable-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ns::readFile(kept[0]), c.bytes);
        EXPECT_NE(runs[i]->err().find(fs::path(kept[0]).filename().string()), std::string::npos);
        // What took its place reads.
        if (c.file == database) {
            auto db = ns::SqliteDatabase::openExisting(path);
            ASSERT_TRUE(db);
            auto query = db->prepare("select count(*) as n from sqlite_master where name = 'books'");
            ASSERT_TRUE(query && query->step() == ns::SqliteStatement::Step::Row);
            EXPECT_EQ(query->int64("n"), 1);
        } else if (fs::exists(path)) {
            EXPECT_TRUE(ns::readPlistFile(path)) << path;
        }
    }
}

// One running program per data folder: a second start names the first and leaves; once the first
// has ended, the folder is free again. The first runs a window on SDL's offscreen video (named in
// $SDL_VIDEODRIVER, as a user may choose it), so it keeps running until told to stop.
TEST(Program, ASecondStartOnTheSameFolderNamesTheRunningOneAndLeaves) {
    const std::string home = freshFolder("second");
    const std::vector<std::string> second{
        moye(), "--home", home, "--hosts", noHosts(), "--headless", "--exit-after-launch"};
    // The offscreen video's graphics libraries leave allocations behind that are not the program's.
    Process first({moye(), "--home", home, "--hosts", noHosts()},
                  {{"SDL_VIDEODRIVER", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(first.waitForOutput("Moye data: ")) << first.err();

    Process again(second);
    EXPECT_EQ(again.wait(), 1);
    EXPECT_EQ(again.err(), "moye: Moye is already running on the data folder " + home + " (process " +
                               std::to_string(first.pid()) +
                               "); close it first, or use another folder with --home DIR\n");
    EXPECT_EQ(again.out(), "");

    ASSERT_EQ(kill(first.pid(), SIGTERM), 0);
    EXPECT_EQ(first.wait(), 0) << first.err();
    Process after(second);
    EXPECT_EQ(after.wait(), 0) << after.err();
}

// A setting reaches the disk soon after it changed, with nothing more asked of the program: a kill -9
// once it is there keeps it, and the next start finds the folder free and the theme chosen.
TEST(Program, ASettingSurvivesAKillSoonAfterItChanged) {
    if (std::getenv(kChildHomeVariable) != nullptr) {
        GTEST_SKIP() << "the child runs ProgramChild only";
    }
    const std::string home = freshFolder("killed");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child's own temporary home stays inside the folder; it never lives to remove it.
    fs::create_directories(home + "/tmp-child");
    Process child({self, "--gtest_filter=ProgramChild.*"},
                  {{kChildHomeVariable, home}, {"TMPDIR", home + "/tmp-child"}});
    ASSERT_TRUE(child.waitForOutput("theme changed")) << child.err();
    const auto theme = [&] {
        const auto stored = ns::readPlistFile(settingsIn(home));
        return stored ? (*stored)[ThemeColor::kThemeSaveKey] : ns::Value();
    };
    EXPECT_TRUE(program_process::waitUntil([&] { return theme() == ns::Value("ThemeName_Black"); }, 120))
        << "the theme never reached the disk: " << child.err();
    ASSERT_EQ(kill(child.pid(), SIGKILL), 0);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);

    EXPECT_EQ(theme(), ns::Value("ThemeName_Black"));
    Process next({moye(), "--home", home, "--hosts", noHosts(), "--headless", "--exit-after-launch"});
    EXPECT_EQ(next.wait(), 0) << next.err();
}

// A delete killed at each file operation it makes on the library's book folders (writing its note,
// moving the folder and the cover out, dropping the note), and once the moment its row is gone,
// while the space is freed: after the next launch (the application started in a child of its own)
// no file of the deleted book is where it was unless its row is still on the shelf (then all of
// them are), the other book is whole, and the launch empties the removal folder.
TEST(Program, ADeleteKilledAtAnyStepIsFinishedByTheNextLaunch) {
    if (std::getenv(kDeleteHomeVariable) != nullptr || std::getenv(kLaunchHomeVariable) != nullptr) {
        GTEST_SKIP() << "a child runs its own test only";
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string ownHome = std::getenv("MOYE_HOME");
    bool deletedOnce = false;
    bool keptOnce = false;
    bool pastTheLastStep = false;
    for (int step = 1; step <= 30 && !pastTheLastStep; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const std::string home = freshFolder("delete-" + std::to_string(step));
        fs::create_directories(home + "/tmp-child");
        Process child({self, "--gtest_filter=DeleteChild.*"}, {{kDeleteHomeVariable, home},
                                                               {kDeleteStepVariable, std::to_string(step)},
                                                               {"TMPDIR", home + "/tmp-child"}});
        ASSERT_TRUE(child.waitForOutput("shelved")) << child.err();
        ASSERT_EQ(child.wait(), 128 + SIGKILL) << child.err();
        pastTheLastStep = child.out().find("deleted") != std::string::npos;

        Process launch({self, "--gtest_filter=LaunchChild.*"},
                       {{kLaunchHomeVariable, home}, {"TMPDIR", home + "/tmp-child"}});
        ASSERT_EQ(launch.wait(), 0) << launch.err();
        EXPECT_NE(launch.out().find("removals emptied"), std::string::npos);

        setenv("MOYE_HOME", home.c_str(), 1);
        const auto shelf = DataController::getDataFromDL();
        ASSERT_TRUE(shelf);
        std::map<std::string, std::shared_ptr<BookModel>> rows;
        for (const auto& row : *shelf) {
            rows[row->bookName] = row;
        }
        const std::string library = ns::libraryDirectory();
        std::set<std::string> named;
        for (const auto& [name, row] : rows) {
            named.insert(row->bookDownloadLocalPath);
            named.insert(std::string("BooksPics/") + row->bookCoverLocalPath);
        }
        // Whole: the index names every chapter, each file holds its text, and the cover is there.
        auto whole = [&](const BookModel& row, const ShelfBookPlan& plan) {
            const BookFolder folder = BookFolder::atRelativePath(row.bookDownloadLocalPath);
            if (folder.readIndex().size() != static_cast<std::size_t>(plan.chapters) ||
                !fs::is_regular_file(fs::path(library) / "BooksPics" / row.bookCoverLocalPath)) {
                return false;
            }
            for (int n = 0; n < plan.chapters; ++n) {
                if (ns::readFile(folder.chapterPath(n)) != chapterText(plan, n)) {
                    return false;
                }
            }
            return true;
        };
        ASSERT_TRUE(rows.contains(kKeptBook.name));
        EXPECT_TRUE(whole(*rows[kKeptBook.name], kKeptBook));
        if (rows.contains(kDeletedBook.name)) {
            keptOnce = true;
            EXPECT_TRUE(whole(*rows[kDeletedBook.name], kDeletedBook));
        } else {
            deletedOnce = true;
        }
        // Nothing in the book folders and the cover folder that no row names.
        for (const char* folder : {"BooksDownloads", "BooksPics"}) {
            for (const auto& entry : fs::directory_iterator(fs::path(library) / folder)) {
                EXPECT_TRUE(named.contains(std::string(folder) + "/" + entry.path().filename().string()))
                    << entry.path();
            }
        }
        setenv("MOYE_HOME", ownHome.c_str(), 1);
    }
    EXPECT_TRUE(pastTheLastStep);
    EXPECT_TRUE(deletedOnce);
    EXPECT_TRUE(keptOnce);
}

// The delete child: the application launched in its home, two books put on the shelf, then the
// shelf's delete of one of them with the file operations on the book folders counted; the child
// kills itself at the step it was given, or, past the last step, the moment the row is gone.
TEST(DeleteChild, DeletesABookUntilKilled) {
    const char* home = std::getenv(kDeleteHomeVariable);
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as the delete test's child";
    }
    setenv("MOYE_HOME", home, 1);
    ns::UserDefaults::resetStandardForTesting();
    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    ASSERT_TRUE(application.launch());
    std::shared_ptr<BookModel> deleted;
    for (const ShelfBookPlan& plan : {kDeletedBook, kKeptBook}) {
        const auto shelved = BookFolder::create(plan.name, ns::Date::now(),
                                                gfx::Image::withColor(gfx::Color::fromHex("336699")));
        ASSERT_TRUE(shelved);
        const BookFolder folder = BookFolder::atRelativePath(shelved->relativePath);
        std::string index;
        for (int n = 0; n < plan.chapters; ++n) {
            std::ofstream(folder.chapterPath(n)) << chapterText(plan, n);
            index += BookFolder::indexRecord("第" + std::to_string(n) + "章", n);
        }
        ASSERT_TRUE(folder.writeIndex(index));
        auto row = std::make_shared<BookModel>();
        row->bookName = plan.name;
        row->BookAuthor = "作者";
        row->bookSource = 5;
        row->bookDownloadWebPath = "http://api.zhuishu.test/book";
        row->bookDownloadLocalPath = shelved->relativePath;
        row->bookCoverLocalPath = shelved->coverFileName;
        row->bookDownloadStatus = plan.chapters;
        row->bookPK = DataController::addDL(*row);
        ASSERT_GT(row->bookPK, 0);
        if (std::string_view(plan.name) == kDeletedBook.name) {
            deleted = row;
        }
    }
    std::printf("shelved\n");
    std::fflush(stdout);

    // Counts the calls on the library's book places; the one of the given step does not happen.
    class KillAtStep : public ns::FileOperations {
    public:
        explicit KillAtStep(int step) : m_step(step) {}
        int open(const char* path, int flags, mode_t mode) override {
            count(path);
            return ns::FileOperations::open(path, flags, mode);
        }
        int rename(const char* from, const char* to) override {
            count(from);
            return ns::FileOperations::rename(from, to);
        }
        int unlink(const char* path) override {
            count(path);
            return ns::FileOperations::unlink(path);
        }

    private:
        void count(std::string_view path) {
            for (const char* place :
                 {"/Library/BooksDownloads", "/Library/BooksPics", "/Library/BooksRemoved"}) {
                if (path.find(place) != std::string_view::npos && ++m_calls == m_step) {
                    raise(SIGKILL);
                }
            }
        }
        int m_step;
        int m_calls = 0;
    };
    // Every thread of the background queue held: the moment the row is gone comes before any
    // background work of the delete has run.
    std::promise<void> never;
    const std::shared_future<void> held = never.get_future().share();
    for (int i = 0; i < 64; ++i) {
        ns::dispatchGlobal([held] { held.wait(); });
    }
    KillAtStep killer(std::atoi(std::getenv(kDeleteStepVariable)));
    ns::setFileOperations(&killer);
    auto shelf = std::make_shared<DLViewController>();
    shelf->willDeleteBook = deleted;
    shelf->editMode().deleteBook(shelf->willDeleteBook);
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [] { return DataController::getABookDataFromDL(kDeletedBook.name, "作者", 5)->bookPK == 0; }, 120));
    // No step left to be killed at: killed the moment the row is gone, while the space is freed.
    std::printf("deleted\n");
    std::fflush(stdout);
    raise(SIGKILL);
}

// The launch child: the application launched in its home; says whether the removal folder was
// emptied (in the background) within a while.
TEST(LaunchChild, LaunchesAndWaitsForTheRemovals) {
    const char* home = std::getenv(kLaunchHomeVariable);
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as the delete test's launch";
    }
    setenv("MOYE_HOME", home, 1);
    ns::UserDefaults::resetStandardForTesting();
    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    ASSERT_TRUE(application.launch());
    const fs::path removals = fs::path(ns::libraryDirectory()) / BookRemoval::kFolderName;
    auto emptied = [&] { return !fs::exists(removals) || fs::is_empty(removals); };
    // Until the background work of the launch has ended too: none of it may outlive the process.
    ns::RunLoop::main().runUntil([&] { return emptied() && ns::RunLoop::main().outsideWorkCount() == 0; },
                                 120);
    if (emptied()) {
        std::printf("removals emptied\n");
    }
}

// The child: the application launched in its home on the real clock, the theme chosen as the
// theme screen stores it once the launch's own settings are on disk, then the main run loop until
// the kill.
TEST(ProgramChild, ChangesTheThemeAndRunsUntilKilled) {
    const char* home = std::getenv(kChildHomeVariable);
    if (home == nullptr) {
        GTEST_SKIP() << "runs only as the kill test's child";
    }
    setenv("MOYE_HOME", home, 1);
    ns::UserDefaults::resetStandardForTesting();
    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    ASSERT_TRUE(application.launch());
    ASSERT_TRUE(testsupport::runUntil([&] { return fs::exists(settingsIn(home)); }, 120));
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_Black");
    std::printf("theme changed\n");
    std::fflush(stdout);
    ns::RunLoop::main().run();
}
