// Power cuts during downloads and updates, on a model of the disk (PowerCutDisk) put beneath the
// book folders' writes. A kill (the crash trial) leaves the page cache to finish the writes; a
// power cut does not, so here every write not yet made durable may be lost, torn or reordered as
// the file system may. Each run shelves two books and downloads and updates them while the model
// takes images of the disk at chosen calls; each image is then put in place of the library's book
// folders and read as after a reboot, against the shelf rows as the database held them at the cut:
// every folder opens, no index names a chapter whose text is not whole, and no stored count names
// more chapters than its index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PowerCutDisk.h"
#include "sources/download/EngineFixture.h"

namespace {

using Kind = PowerCutDisk::Kind;

// A shelf row as the database held it at a cut.
struct RowAtCut {
    std::int64_t bookPK = 0;
    std::string folder;  // relative to BooksDownloads
    std::int64_t source = 0;
    std::int64_t storedCount = 0;
};

struct Totals {
    int runs = 0;
    int cuts = 0;
    // Cuts whose image dropped, tore or reordered something still on its way.
    int cutsThatLost = 0;
    // Cuts that found chapters listed (a folder with records).
    int cutsWithChapters = 0;
    std::uint64_t operations = 0;
};

class PowerCutTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ownHome = std::getenv("MOYE_HOME");
    }
    void TearDown() override {
        EngineTest::TearDown();
        setenv("MOYE_HOME", ownHome.c_str(), 1);
    }

    // One run in a fresh library: the two books shelved, downloaded and updated with the disk
    // model beneath, cut at `cuts`. Returns the images with the rows at each cut.
    std::vector<std::pair<PowerCutDisk::Image, std::vector<RowAtCut>>>
    run(Kind kind, std::uint64_t seed, const std::set<std::uint64_t>& cuts, std::uint64_t* operations) {
        static int runs = 0;
        const std::string home = ownHome + "/power-" + std::to_string(++runs);
        std::filesystem::create_directories(home);
        setenv("MOYE_HOME", home.c_str(), 1);
        download_support::prepareDatabase();
        std::filesystem::create_directories(BookFolder::downloadsDirectory());

        std::vector<std::vector<RowAtCut>> rows;
        PowerCutDisk disk(BookFolder::downloadsDirectory(), kind, seed);
        disk.cutAt(cuts, [&rows] { rows.push_back(rowsNow()); });
        {
            InstalledDisk installed(disk);
            // More chapters than one write-back round (ChapterWriteback::kSettleEvery), then an
            // update; and a GB18030 book whose index runs ahead of its row when it is updated, as a
            // kill between the two leaves it.
            Book web = shelve(5, services::FixedBook::Large, 70);
            Book souGou = shelve(3, services::FixedBook::Large, 12);
            if (web.row && souGou.row) {
                download_support::enqueue(download_support::makeTask(*web.row, web.catalogue.first(66), 0));
                EXPECT_TRUE(waitIdle());
                update(web);
                EXPECT_TRUE(waitIdle());
                download_support::enqueue(
                    download_support::makeTask(*souGou.row, souGou.catalogue.first(8), 0));
                EXPECT_TRUE(waitIdle());
                EXPECT_TRUE(DataController::updateBookDownloadStatus(souGou.row->bookPK, 5, 0));
                update(souGou);
                EXPECT_TRUE(waitIdle());
            }
        }
        EXPECT_EQ(disk.strangers(), 0u) << "something wrote below the book folders past the model";
        *operations = disk.operationCount();
        std::vector<PowerCutDisk::Image> images = disk.takeImages();
        EXPECT_EQ(images.size(), rows.size());
        std::vector<std::pair<PowerCutDisk::Image, std::vector<RowAtCut>>> result;
        for (std::size_t i = 0; i < images.size() && i < rows.size(); ++i) {
            result.emplace_back(std::move(images[i]), std::move(rows[i]));
        }
        return result;
    }

    static std::vector<RowAtCut> rowsNow() {
        std::vector<RowAtCut> rows;
        const auto shelf = DataController::getDataFromDL();
        EXPECT_TRUE(shelf);
        for (const auto& row : shelf.value_or(DataController::BookList{})) {
            const std::string prefix = std::string(BookFolder::kDownloadsFolderName) + "/";
            rows.push_back({row->bookPK, row->bookDownloadLocalPath.substr(prefix.size()), row->bookSource,
                            DataController::getBookDownloadStatus(row->bookPK)});
        }
        return rows;
    }

    // Puts the image in place and reads every shelf book's folder as after a reboot.
    void check(const PowerCutDisk::Image& image, const std::vector<RowAtCut>& rows, Totals& totals) {
        SCOPED_TRACE("power cut at call " + std::to_string(image.operation));
        const std::string root = BookFolder::downloadsDirectory();
        ASSERT_TRUE(PowerCutDisk::restore(image, root));
        bool chapters = false;
        for (const RowAtCut& row : rows) {
            SCOPED_TRACE(row.folder);
            const BookFolder folder(root + "/" + row.folder);
            ASSERT_TRUE(ns::FileManager::defaultManager().isDirectory(folder.path())) << "the folder is gone";
            ASSERT_TRUE(folder.readIndexText()) << "the index does not read";
            const std::vector<BookIndexRecord> records = folder.readIndex();
            EXPECT_LE(row.storedCount, static_cast<std::int64_t>(records.size())) << "the count runs ahead";
            for (std::size_t k = 0; k < records.size(); ++k) {
                const auto n = static_cast<std::int64_t>(k);
                ASSERT_EQ(records[k].fileName, BookFolder::chapterFileName(n));
                const std::string name = row.folder + "/" + BookFolder::chapterFileName(n);
                const auto file = image.files.find(name);
                ASSERT_NE(file, image.files.end()) << "record " << k << " names a missing file";
                const auto& versions = image.versions.at(name);
                EXPECT_TRUE(std::any_of(versions.begin(), versions.end(),
                                        [&](const auto& version) { return *version == *file->second; }))
                    << "chapter " << k << " is not whole (" << file->second->size() << " bytes)";
                EXPECT_TRUE(folder.readChapter(n, row.source)) << "chapter " << k;
            }
            chapters = chapters || !records.empty();
        }
        ++totals.cuts;
        totals.cutsThatLost += image.lost > 0 ? 1 : 0;
        totals.cutsWithChapters += chapters ? 1 : 0;
    }

    // Runs the workload once to count its calls, then `runs` times with `cutsPerRun` cuts each,
    // spread at random over the calls.
    Totals trial(Kind kind, int runCount, int cutsPerRun) {
        Totals totals;
        std::uint64_t calls = 0;
        run(kind, 1, {}, &calls);
        EXPECT_GT(calls, 100u);
        std::mt19937_64 random(kind == Kind::Journal ? 4 : 5);
        for (int r = 0; r < runCount && !HasFailure(); ++r) {
            std::set<std::uint64_t> cuts;
            while (cuts.size() < static_cast<std::size_t>(cutsPerRun)) {
                cuts.insert(1 + random() % calls);
            }
            std::uint64_t operations = 0;
            for (const auto& [image, rows] : run(kind, random(), cuts, &operations)) {
                check(image, rows, totals);
                if (HasFailure()) {
                    break;
                }
            }
            ++totals.runs;
            totals.operations += operations;
        }
        std::printf(
            "%s: %d runs, %llu calls, %d power cuts; %d lost writes on their way, %d found chapters listed\n",
            kind == Kind::Journal ? "journal (ext4)" : "posix", totals.runs,
            static_cast<unsigned long long>(totals.operations), totals.cuts, totals.cutsThatLost,
            totals.cutsWithChapters);
        return totals;
    }

    std::string ownHome;
};

TEST_F(PowerCutTest, DownloadsAndUpdatesSurviveCutsOnAJournalledDisk) {
    const Totals totals = trial(Kind::Journal, 4, 80);
    EXPECT_GE(totals.cuts, 300);
    EXPECT_GT(totals.cutsThatLost, totals.cuts / 2);
    EXPECT_GT(totals.cutsWithChapters, totals.cuts / 5);
}

TEST_F(PowerCutTest, DownloadsAndUpdatesSurviveCutsOnAPosixDisk) {
    const Totals totals = trial(Kind::Posix, 4, 80);
    EXPECT_GE(totals.cuts, 300);
    EXPECT_GT(totals.cutsThatLost, totals.cuts / 2);
    EXPECT_GT(totals.cutsWithChapters, totals.cuts / 5);
}

}  // namespace
