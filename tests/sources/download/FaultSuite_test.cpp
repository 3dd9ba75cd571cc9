#include <functional>
#include <limits>
#include <map>
#include <utility>

#include <zlib.h>

#include "Codec.h"
#include "EngineFixture.h"
#include "sources/text/ChapterText.h"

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

    // The request the engine sends for chapter k of the book: who answers it, and its target.
    std::pair<ServiceRole, std::string> chapterCall(const Book& book, std::size_t k) {
        const auto task = download_support::makeTask(*book.row, book.catalogue, 0);
        const auto requests = ChapterRequests::forTask(task->DownLoadInfoDic, task);
        EXPECT_TRUE(requests);
        const std::optional<net::Url> url = requests ? requests->request(k).url() : std::nullopt;
        EXPECT_TRUE(url);
        if (!url) {
            return {ServiceRole::Control, ""};
        }
        return {services::roleForHost(url->host()).value_or(ServiceRole::Control), url->pathAndQuery()};
    }

    // What the stand-in answers for chapter k when nothing goes wrong: the bytes its file must hold.
    std::string trueAnswer(const Book& book, std::size_t k) {
        const auto [role, target] = chapterCall(book, k);
        services::RecordedRequest request;
        request.role = role;
        request.method = "GET";
        request.target = target;
        return stub().answers().answer(role, request).body;
    }

    // Where to cut the answer for chapter k as the stand-in sends it (gzip) so that what arrives
    // still reads as a chapter: past a SouGou answer's head, the text after it reads wherever it
    // stops. Half of it when no cut short of the whole reads.
    std::size_t cutThatReads(const Book& book, std::size_t k) {
        const std::string sent = services::gzipCompress(trueAnswer(book, k));
        for (std::size_t keep = sent.size() / 2; keep < sent.size(); ++keep) {
            if (ChapterText::locate(inflatedPrefix(sent.substr(0, keep)), book.row->bookSource).text) {
                return keep;
            }
        }
        return sent.size() / 2;
    }

    // The front of the answer for chapter k, as long as its half at least, that still reads as a
    // chapter: for SouGou its head and part of its text; for the JSON answers, where no front reads,
    // the first half.
    std::string frontThatReads(const Book& book, std::size_t k) {
        const std::string whole = trueAnswer(book, k);
        for (std::size_t keep = whole.size() / 2; keep < whole.size(); ++keep) {
            if (ChapterText::locate(whole.substr(0, keep), book.row->bookSource).text) {
                return whole.substr(0, keep);
            }
        }
        return whole.substr(0, whole.size() / 2);
    }

    static std::string inflatedPrefix(const std::string& gzip) {
        z_stream stream{};
        inflateInit2(&stream, 16 + MAX_WBITS);
        std::string out(gzip.size() * 20 + 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
        stream.avail_in = static_cast<uInt>(gzip.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        inflate(&stream, Z_SYNC_FLUSH);
        out.resize(stream.total_out);
        inflateEnd(&stream);
        return out;
    }

    // Every chapter file of the book holds the stand-in's answer for that chapter, byte for byte.
    void expectTrueChapters(const Book& book) {
        SCOPED_TRACE(book.row->bookName);
        const BookFolder folder = book.folder();
        for (std::size_t k = 0; k < book.catalogue.count(); ++k) {
            if (const auto bytes = ns::readFile(folder.chapterPath(static_cast<std::int64_t>(k)))) {
                EXPECT_TRUE(*bytes == trueAnswer(book, k)) << "chapter " << k << " is not the true answer";
            }
        }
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
    for (const Book& book : books) {
        expectTrueChapters(book);
    }
    EXPECT_EQ(queuedTasks(), 0u);
    EXPECT_TRUE(downloadKeys().empty());
    EXPECT_EQ(eventsNamed(NetWork::kBookDownloadFinishedNotification).size(),
              books.size() + (books.size() + 3) / 4);
    EXPECT_EQ(eventsNamed(NetWork::kBookUpdateFinishedNotification).size(),
              books.size() - (books.size() + 3) / 4);
}

// Faults whose answers a chapter check alone would take: a valid chapter answer under a failing
// status, another chapter's answer put in through the body fault under a failing status, answers
// cut after the point where the text already reads (a SouGou answer is text after "}]}", so any cut
// past its head reads) — cut with the connection closing early, or as a short answer that is well
// formed to the last byte, compressed or not — and the front of the answer with other text after it
// under status 200. None of them may reach a chapter file: not on a book's first download, not in
// an update to new chapters, and not over good chapters on a download again.
TEST_F(FaultSuiteTest, AnswersThatReadButFailedAreNeverStored) {
    constexpr std::size_t kFirst = 11;
    std::vector<Book> books;
    for (int source : services::kSources) {
        const services::SampleBook& book = sample(source, services::FixedBook::Standard);
        // Long chapters: half of a compressed answer holds many lines of text.
        stub().library().setChapterBytes(book, 4000);
        books.push_back(shelve(book));
    }
    struct Planted {
        const char* what;
        std::size_t chapter;
        // Nothing where the fault would leave an answer that is whole for the source.
        std::function<std::optional<Fault>(const Book&, std::size_t)> fault;
    };
    const std::string errorPage =
        "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
        "<body><h1>502 Bad Gateway</h1></body></html>\n";
    const std::vector<Planted> planted = {
        {"the true answer under 503", 2,
         [](const Book&, std::size_t) { return Fault{.kind = FaultKind::WrongStatus, .status = 503}; }},
        {"another chapter's answer under 500", 4,
         [&](const Book& book, std::size_t) {
             return Fault{.kind = FaultKind::Body, .status = 500, .body = trueAnswer(book, 0)};
         }},
        {"the answer cut where it reads, then the connection closes", 6,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Truncate, .keepBytes = cutThatReads(book, k)};
         }},
        {"the answer cut where it reads, as a whole one", 8,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Cut, .keepBytes = cutThatReads(book, k)};
         }},
        {"all of the text without the end of the gzip stream", 10,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Cut,
                          .keepBytes = services::gzipCompress(trueAnswer(book, k)).size() - 8};
         }},
        {"the front of the answer, then another chapter's answer", 12,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Body, .body = frontThatReads(book, k) + trueAnswer(book, 0)};
         }},
        {"the front of the answer, then an error page", 14,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Body, .body = frontThatReads(book, k) + errorPage};
         }},
        {"the answer without content encoding cut where it reads, then the connection closes", 16,
         [&](const Book& book, std::size_t k) {
             return Fault{.kind = FaultKind::Truncate,
                          .keepBytes = frontThatReads(book, k).size(),
                          .uncompressed = true};
         }},
        // Nothing in a SouGou answer marks where its text ends: cut between two characters, as a
        // well-formed answer, it is a shorter chapter to every check.
        {"the answer without content encoding cut short, as a whole one", 18,
         [&](const Book& book, std::size_t k) -> std::optional<Fault> {
             if (book.row->bookSource == sourceCode(BookSource::SouGou)) {
                 return std::nullopt;
             }
             return Fault{
                 .kind = FaultKind::Cut, .keepBytes = frontThatReads(book, k).size(), .uncompressed = true};
         }},
    };
    // Plants the faults of chapters from `from` on, below `to`.
    const auto plant = [&](std::size_t from, std::size_t to) {
        for (const Book& book : books) {
            for (const Planted& p : planted) {
                const std::optional<Fault> fault = p.fault(book, p.chapter);
                if (p.chapter < from || p.chapter >= to || !fault) {
                    continue;
                }
                const auto [role, target] = chapterCall(book, p.chapter);
                // A source-5 target carries the time; its path names the chapter alone.
                const std::string path =
                    role == ServiceRole::ZhuiShuChapter ? target.substr(0, target.find('?')) : target;
                stub().faults().failPath(path, *fault, 1, role);
            }
        }
    };
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    std::map<std::string, std::size_t> faulted;
    for (const Book& book : books) {
        for (const Planted& p : planted) {
            faulted[book.row->bookDownloadLocalPath] += p.fault(book, p.chapter) ? 1 : 0;
        }
    }
    const auto expectNoneStored = [&] {
        for (const Book& book : books) {
            SCOPED_TRACE(book.row->bookName);
            const BookFolder folder = book.folder();
            for (const Planted& p : planted) {
                if (p.fault(book, p.chapter)) {
                    EXPECT_FALSE(ns::FileManager::defaultManager().exists(
                        folder.chapterPath(static_cast<std::int64_t>(p.chapter))))
                        << p.what << ": stored";
                }
            }
            expectTrueChapters(book);
        }
    };

    // The first chapters, then an update to the rest.
    plant(0, kFirst);
    for (const Book& book : books) {
        Book first = book;
        first.catalogue = book.catalogue.first(kFirst);
        download(first);
    }
    ASSERT_TRUE(waitIdle(50));
    EXPECT_EQ(stub().faults().pending(), 0u) << "a planted fault met no request";
    plant(kFirst, kAll);
    for (const Book& book : books) {
        update(book);
    }
    ASSERT_TRUE(waitIdle(50));
    EXPECT_EQ(stub().faults().pending(), 0u) << "a planted fault met no request";
    expectNoneStored();
    for (const Book& book : books) {
        EXPECT_EQ(download_support::inspect(*book.row).goodChapters,
                  book.catalogue.count() - faulted.at(book.row->bookDownloadLocalPath))
            << book.row->bookName;
    }

    // Again over the good chapters: the faulted ones keep their text.
    for (const Book& book : books) {
        download(book);
    }
    ASSERT_TRUE(waitIdle(50));
    plant(0, kAll);
    for (const Book& book : books) {
        download(book);
    }
    ASSERT_TRUE(waitIdle(50));
    EXPECT_EQ(stub().faults().pending(), 0u);
    for (const Book& book : books) {
        EXPECT_EQ(download_support::inspect(*book.row).goodChapters, book.catalogue.count());
        expectTrueChapters(book);
    }
}

}  // namespace
