#include <map>
#include <utility>

#include "EngineFixture.h"

namespace {

using services::Fault;
using services::FaultKind;
using services::ServiceRole;

// Where each service answers chapter text.
const std::vector<std::pair<ServiceRole, std::string>> kChapterPaths = {
    {ServiceRole::WebSearch, "alals=1"},
    {ServiceRole::SouGou, "/api/app/chapter"},
    {ServiceRole::YiSou, "/api/bookapp/chapter.m"},
    {ServiceRole::ZhuiShuChapter, "/chapter/"},
    {ServiceRole::LeiDian, "appNovelContent"},
};

class FaultSuiteTest : public EngineTest {
protected:
    // Every service's chapter answers meet each kind of fault a few times.
    void injectFaults(int times) {
        const std::vector<Fault> faults = {
            {FaultKind::Status, 500},          {FaultKind::Status, 503}, {FaultKind::Drop},
            {FaultKind::Truncate, 200, 0, 64}, {FaultKind::Garble},      {FaultKind::Html},
            {FaultKind::Delay, 200, 0.6},  // a stall: the answer comes, late
        };
        for (const auto& [role, path] : kChapterPaths) {
            for (const Fault& fault : faults) {
                stub().faults().failPath(path, fault, times, role);
            }
        }
    }

    // For every book: which chapters read, and the bytes of their files.
    std::map<std::string, std::map<std::int64_t, std::string>> goodChapters(const std::vector<Book>& books) {
        std::map<std::string, std::map<std::int64_t, std::string>> good;
        for (const Book& book : books) {
            const BookFolder folder = book.folder();
            for (std::int64_t k = 0; k < 100; ++k) {
                if (folder.readChapter(k, book.row->bookSource)) {
                    good[book.row->bookDownloadLocalPath][k] = *ns::readFile(folder.chapterPath(k));
                }
            }
        }
        return good;
    }

    void expectSound(const Book& book, std::size_t chapters) {
        SCOPED_TRACE(book.row->bookName);
        const download_support::FolderReport report = download_support::inspect(*book.row);
        EXPECT_TRUE(report.indexReadable);
        EXPECT_EQ(report.records, chapters);
        EXPECT_TRUE(report.recordsInOrder);
        EXPECT_EQ(report.storedCount, static_cast<std::int64_t>(chapters));
        EXPECT_EQ(report.badFiles, 0u);
    }
};

TEST_F(FaultSuiteTest, FaultsNeverSpoilABookOrStallTheQueue) {
    constexpr std::size_t kFirst = 24;
    constexpr std::size_t kGrown = 32;
    std::vector<Book> books;
    for (int source : services::kSources) {
        int taken = 0;
        for (const services::SampleBook* sample : stub().library().booksOfSource(source)) {
            if (services::SampleLibrary::isFixed(*sample) ||
                static_cast<std::size_t>(stub().library().chapterCount(*sample)) < kGrown) {
                continue;
            }
            books.push_back(shelve(*sample, kGrown));
            if (++taken == 3) {
                break;
            }
        }
    }
    ASSERT_GE(books.size(), 12u);

    // Whole downloads of the first chapters under faults.
    injectFaults(3);
    for (Book& book : books) {
        Book first = book;
        first.catalogue = book.catalogue.first(kFirst);
        download(first);
    }
    ASSERT_TRUE(waitIdle(50));
    for (const Book& book : books) {
        expectSound(book, kFirst);
    }
    const auto goodBefore = goodChapters(books);
    std::size_t good = 0;
    for (const auto& [book, chapters] : goodBefore) {
        good += chapters.size();
    }
    // The faults hit some chapters, and only those.
    EXPECT_LT(good, books.size() * kFirst);
    EXPECT_GT(good, books.size() * kFirst / 2);

    // Updates to the grown catalogue for most books, whole downloads again for three, all under
    // faults: no chapter that was good may be lost.
    injectFaults(3);
    for (std::size_t i = 0; i < books.size(); ++i) {
        if (i % 4 == 0) {
            download(books[i]);
        } else {
            update(books[i]);
        }
    }
    ASSERT_TRUE(waitIdle(50));
    for (const Book& book : books) {
        expectSound(book, kGrown);
    }
    const auto goodAfter = goodChapters(books);
    for (std::size_t i = 0; i < books.size(); ++i) {
        const std::string& key = books[i].row->bookDownloadLocalPath;
        const auto before = goodBefore.find(key);
        if (before == goodBefore.end()) {
            continue;
        }
        for (const auto& [k, bytes] : before->second) {
            const auto after = goodAfter.find(key);
            ASSERT_NE(after, goodAfter.end());
            ASSERT_TRUE(after->second.contains(k)) << key << " lost chapter " << k;
            // Updates leave fetched chapters alone; a whole download may only replace them by
            // another good answer.
            if (i % 4 != 0) {
                EXPECT_TRUE(after->second.at(k) == bytes) << key << " chapter " << k;
            }
        }
    }
    EXPECT_EQ(queuedTasks(), 0u);
    EXPECT_TRUE(downloadKeys().empty());
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification).size(),
              books.size() + (books.size() + 3) / 4);
    EXPECT_EQ(eventsNamed(NetWork::kBookUpdateFinishedNotification).size(),
              books.size() - (books.size() + 3) / 4);
}

}  // namespace
