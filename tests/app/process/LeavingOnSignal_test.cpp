// A termination request ends a headless script where it stands: the steps after it do not run, and
// the program leaves as every other way out does, soon, with the page on screen saved as the
// reading position.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/process/ProgramProcess.h"
#include "core/AddressKey.h"
#include "core/DataController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "shelf/ShelfFixture.h"
#include "support/ReaderOpeners.h"

namespace {

using program_process::moye;
using program_process::Process;
using program_process::waitUntil;
namespace fs = std::filesystem;

class LeavingOnSignalTest : public ShelfFixture {};

TEST_F(LeavingOnSignalTest, ATerminationRequestEndsAHeadlessScriptWhereItStands) {
    const fs::path root = fs::path(std::getenv("MOYE_HOME")) / "leaving-on-signal";
    fs::remove_all(root);
    fs::create_directories(root);

    // The stand-in's three-chapter book downloaded onto the shelf of a home the run gets a copy of.
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, services::FixedBook::Small, 0, 0, stub()); });
    downloadWhole(book, 3, services::FixedBook::Small);
    reader_support::readingDefaults();
    ASSERT_TRUE(ns::UserDefaults::standard().synchronize());
    const fs::path home = root / "home";
    fs::create_directories(home);
    for (const char* folder : {"Library", "Documents"}) {
        fs::copy(fs::path(std::getenv("MOYE_HOME")) / folder, home / folder, fs::copy_options::recursive);
    }

    // The book opened from its cover and turned by taps on the page's forward third from the first
    // page of the first chapter (three pages) to the second page of the second; then far more
    // screenshots than the run could take before the bound below, and a last one.
    std::string script = "tap 71 170\nwait 2\n";
    for (int i = 0; i < 4; ++i) {
        script += "wait 0.35\ntap 330 300\nwait 0.6\n";
    }
    script += "screenshot turned\n";
    for (int i = 0; i < 20000; ++i) {
        script += "wait 1\nscreenshot going-on\n";
    }
    script += "screenshot last\n";
    const fs::path scriptFile = root / "script.txt";
    ASSERT_TRUE(ns::writeFileAtomically(scriptFile.string(), script));
    const fs::path shots = root / "shots";
    fs::create_directories(shots);

    Process run({moye(), "--home", home.string(), "--device", "phone", "--headless", "--script",
                 scriptFile.string(), "--screenshot-dir", shots.string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(shots / "turned.png"); }, 120)) << run.err();
    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.wait(60), 0) << run.err();
    EXPECT_FALSE(fs::exists(shots / "last.png"));

    // The leaving saved the page on screen: the second chapter, past its first page.
    const std::string ownHome = std::getenv("MOYE_HOME");
    setenv("MOYE_HOME", home.c_str(), 1);
    const auto saved = DataController::queryReadSchedule(book->bookName, book->BookAuthor,
                                                         AddressKey::ofAddress(book->bookDownloadWebPath));
    setenv("MOYE_HOME", ownHome.c_str(), 1);
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->RScheduleID, 0);
    EXPECT_EQ(saved->rScheduleChapter, 1);
    EXPECT_GT(saved->rScheduleWordNumber, 1);
}

}  // namespace
