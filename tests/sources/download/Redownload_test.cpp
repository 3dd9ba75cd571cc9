/*
 * Exercises the engine's one-chapter replacement from another site, the chapter-text normaliser,
 * the keyword and update-check tasks that wait for resume, and file downloads kept inside the
 * library folder. ReportRecorder acts as the change-of-source delegate: it keeps every dictionary
 * the engine reports and notes whether the latest report came on the main thread. filesOf
 * snapshots a book folder so a case can compare every file name and byte before and after an
 * engine call. Each case runs on the EngineTest fixture, using its request log and fault plans to
 * see what the engine sent and to shape what comes back.
 */
#include <filesystem>
#include <map>

#include "EngineFixture.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace {

using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

// Kept by shared_ptr in the cases; onMainThread reflects only the most recent report, not all of
// them.
class ReportRecorder : public ChangeBookSourceDelegate {
public:
    void bookDownLoadSuccess(const ns::Value& bookDic) override {
        reports.push_back(bookDic);
        onMainThread = ns::isMainThread();
    }
    std::vector<ns::Value> reports;
    bool onMainThread = false;
};

// A folder that cannot be listed gives an empty map and an unreadable file gives an empty string,
// so two snapshots are equal only when the names and their bytes all match.
std::map<std::string, std::string> filesOf(const BookFolder& folder) {
    std::map<std::string, std::string> files;
    const auto names = ns::FileManager::defaultManager().contentsOfDirectory(folder.path());
    for (const auto& name : names.value_or(std::vector<std::string>{})) {
        files[name] = ns::readFile(ns::appendingPathComponent(folder.path(), name)).value_or("");
    }
    return files;
}

class RedownloadTest : public EngineTest {
protected:
    // The site dictionary the change-of-source list builds for chapter n (from 1) at another site.
    ns::Value siteFor(const services::SampleBook& book, int chapter) {
        const std::string site = services::SampleLibrary::webSites()[2];
        // The cid is "300" followed by the chapter number, so chapter 13 gives "30013", which the
        // cases then look for in the stored file and in the request target.
        return ns::Value::dictionary({
            {"href", ns::Value(stub().library().webChapterAddress(book, chapter, site))},
            {"cid", ns::Value("300" + std::to_string(chapter))},
            {"create_time", ns::Value("")},
            {"rank", ns::Value("0")},
            {"index", ns::Value(std::to_string(chapter))},
            {"text", ns::Value(stub().library().chapterTitle(book, chapter))},
        });
    }
};

TEST_F(RedownloadTest, OneChapterFromAnotherSiteReplacesOnlyItsFile) {
    const services::SampleBook& standard = sample(1, FixedBook::Standard);
    const Book book = shelve(standard);
    download(book);
    ASSERT_TRUE(waitIdle());
    const BookFolder folder = book.folder();
    const auto before = filesOf(folder);
    // Read before the replacement so the end of the case can show that one replaced chapter leaves
    // the book's download status as it was.
    const std::int64_t status = DataController::getBookDownloadStatus(book.row->bookPK);

    auto recorder = std::make_shared<ReportRecorder>();
    NetWork& engine = NetWork::createNetWork();
    engine.setBookSourceDelegate(recorder);
    const ns::Value site = siteFor(standard, 13);
    // With the log emptied, last(WebSearch) below is the request this replacement sent.
    stub().requests().clear();
    // The chapter index is counted from 0 while siteFor counts from 1, so index 12 with the site
    // for chapter 13 must rewrite 12.txt and no other file.
    engine.updateSingleAbook(site, 12, folder.path(), book.row->bookPK);
    ASSERT_TRUE(download_support::runUntil([&] { return !recorder->reports.empty(); }, 60));

    // Exactly one report, and it is the same dictionary that was passed in.
    EXPECT_EQ(recorder->reports, std::vector<ns::Value>{site});
    EXPECT_TRUE(recorder->onMainThread);
    const auto after = filesOf(folder);
    // The file count is unchanged: the replacement overwrites 12.txt and adds nothing beside it.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        if (name == "12.txt") {
            EXPECT_NE(after.at(name), bytes);
            EXPECT_EQ((*ns::parseJson(after.at(name)))["data"]["cid"].stringValue(), "30013");
        } else {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    const auto sent = stub().requests().last(ServiceRole::WebSearch);
    ASSERT_TRUE(sent);
    // The query carries the cid and chapter number that siteFor built for chapter 13.
    EXPECT_NE(sent->target.find("&cid=30013&chapterIndex=13&"), std::string::npos);
    EXPECT_NE(sent->target.find("/%D0%A1%CB%B5/"), std::string::npos);
    EXPECT_EQ(DataController::getBookDownloadStatus(book.row->bookPK), status);
    EXPECT_EQ(queuedTasks(), 0u);
    // Passes when there is no queue at all or when the queue holds no operations.
    EXPECT_FALSE(NetWork::createNetWork().downLoadQue() &&
                 NetWork::createNetWork().downLoadQue()->operationCount());
}

TEST_F(RedownloadTest, AFailedSiteKeepsTheChapterAndStillReports) {
    const services::SampleBook& small = sample(1, FixedBook::Small);
    const Book book = shelve(small);
    download(book);
    ASSERT_TRUE(waitIdle());
    const BookFolder folder = book.folder();
    const auto before = filesOf(folder);

    auto recorder = std::make_shared<ReportRecorder>();
    NetWork::createNetWork().setBookSourceDelegate(recorder);
    // The stored bytes of chapter 1; the last two faults are built from their front half.
    const std::string& good = before.at("1.txt");
    for (const services::Fault& fault :
         {services::Fault{FaultKind::Status, 500}, services::Fault{FaultKind::Truncate, 200, 0, 40},
          services::Fault{FaultKind::Garble}, services::Fault{FaultKind::Drop},
          // The front of an answer with an error page after it, and a cut transfer of an answer
          // without content encoding.
          services::Fault{.kind = FaultKind::Body, .body = good.substr(0, good.size() / 2) + "<html></html>"},
          services::Fault{.kind = FaultKind::Truncate, .keepBytes = good.size() / 2, .uncompressed = true}}) {
        // Every request while it lasts: the client tries a dropped connection again.
        stub().faults().failPath("", fault, -1, ServiceRole::WebSearch);
        // Counted before the call so the wait below ends on this fault's report, not an earlier
        // one.
        const std::size_t reports = recorder->reports.size();
        NetWork::createNetWork().updateSingleAbook(siteFor(small, 2), 1, folder.path(), book.row->bookPK);
        ASSERT_TRUE(download_support::runUntil([&] { return recorder->reports.size() > reports; }, 60));
        // Cleared before the comparison so the next fault starts from an empty plan; the fault was
        // planted with -1 and would otherwise keep matching.
        stub().faults().clear();
        // Whatever the fault, the folder stays byte for byte as it was, while the delegate is
        // still told.
        EXPECT_TRUE(filesOf(folder) == before) << services::faultKindName(fault.kind);
    }

    // The list is held weakly: once it is gone, nothing is told.
    recorder.reset();
    // Resetting the only shared_ptr leaves the engine with no delegate.
    EXPECT_FALSE(NetWork::createNetWork().bookSourceDelegate());
    NetWork::createNetWork().updateSingleAbook(siteFor(small, 2), 1, folder.path(), book.row->bookPK);
    // The request still goes out without a delegate; the short run afterwards lets the main loop
    // handle the answer with nobody left to report to.
    ASSERT_TRUE(stub().requests().waitForCount(1, std::chrono::seconds(60), ServiceRole::WebSearch));
    ns::RunLoop::main().runFor(0.3);
}

TEST_F(RedownloadTest, TheChapterNormaliserMakesReadingText) {
    // Each "<br>" becomes a newline, a carriage return and four spaces.
    EXPECT_EQ(NetWork::normalizedChapterContent("a<br>b"), "a\n\r    b");

    const services::SampleBook& standard = sample(1, FixedBook::Standard);
    const auto catalogue = download_support::fetchCatalogue(standard);
    ASSERT_TRUE(catalogue);
    // The call returns false at once; the text comes later through lastReadChapterText, which is
    // why the case polls for it.
    EXPECT_FALSE(NetWork::readAbookChapters(catalogue->detail["data"]["group"][0]));
    ASSERT_TRUE(download_support::runUntil([] { return NetWork::lastReadChapterText().has_value(); }, 60));
    const std::string text = *NetWork::lastReadChapterText();
    EXPECT_NE(text.find("\n\r    "), std::string::npos);
    // No tag of the answer survives in the text.
    EXPECT_EQ(text.find('<'), std::string::npos);
    // A new call clears the last text first.
    EXPECT_FALSE(NetWork::readAbookChapters(catalogue->detail["data"]["group"][1]));
}

TEST_F(RedownloadTest, KeywordAndCheckTasksSendNothingUntilStarted) {
    stub().requests().clear();
    std::optional<ns::Value> keywords;
    // Building the task sends nothing; only resume below starts it.
    auto keywordTask = NetWork::getSearchKeyWordTask(
        [&](const ns::Value& list, const std::optional<net::Error>& error) {
            EXPECT_FALSE(error);
            keywords = list;
        },
        2, 30);

    const Book book = shelve(1, FixedBook::Standard);
    // With the sub count at 19 the check below is expected to report that an update is needed,
    // with no error.
    DataController::updateBookSubCount(book.row->bookPK, 19);
    std::vector<std::pair<bool, bool>> checks;  // (need update, error)
    auto checkTask = NetWork::isNeedUpdateTask(
        [&](bool needUpdate, const std::optional<net::Error>& error) {
            checks.emplace_back(needUpdate, error.has_value());
        },
        *book.row);
    ns::RunLoop::main().runFor(0.2);
    // Requests left over from setting up the book are dropped; any request in the next run could
    // only come from the two tasks not yet resumed.
    stub().requests().clear();
    ns::RunLoop::main().runFor(0.2);
    EXPECT_EQ(stub().requests().count(), 0u);

    keywordTask->resume();
    checkTask->resume();
    ASSERT_TRUE(download_support::runUntil([&] { return keywords && checks.size() == 1; }, 60));
    EXPECT_EQ(*keywords, ns::Value::array());
    EXPECT_EQ(checks[0], std::make_pair(true, false));
    const auto keywordRequest = stub().requests().last(ServiceRole::Keywords);
    ASSERT_TRUE(keywordRequest);
    // The page and size in the target are the 2 and 30 given when the task was built.
    EXPECT_EQ(keywordRequest->target, "/bookinfo/getkeyword.asp?type=0&page=2&size=30");

    // A body that is no text still answers the caller.
    stub().faults().failNext(1, {FaultKind::Garble}, ServiceRole::WebSearch);
    NetWork::isNeedUpdateTask(
        [&](bool needUpdate, const std::optional<net::Error>& error) {
            checks.emplace_back(needUpdate, error.has_value());
        },
        *book.row)
        ->resume();
    ASSERT_TRUE(download_support::runUntil([&] { return checks.size() == 2; }, 60));
    // A garbled body gives needUpdate false together with an error, and the HUD shows exactly one
    // message.
    EXPECT_EQ(checks[1], std::make_pair(false, true));
    EXPECT_EQ(hudErrorsOnceThereAre(1), std::vector<std::string>{"数据解析错误，请稍后再试"});

    NetWork::uploadSearchesRecord("刀&剑 #1");
    ASSERT_TRUE(stub().requests().waitForCount(2, std::chrono::seconds(60), ServiceRole::Keywords));
    // The &, # and space of the keyword are percent-encoded, so they cannot break the query.
    EXPECT_EQ(stub().requests().last(ServiceRole::Keywords)->target,
              "/bookinfo/addkeyword.asp?keyword=%E5%88%80%26%E5%89%91%20%231&type=0");
}

TEST_F(RedownloadTest, AFileDownloadStaysInTheLibraryFolder) {
    const std::string cover = stub().library().coverAddress(sample(5, FixedBook::Small));
    std::vector<std::pair<bool, bool>> results;
    auto record = [&](bool success, const std::optional<net::Error>& error) {
        results.emplace_back(success, error.has_value());
    };
    // A parent path, a subfolder, ".." alone and an empty name: each would leave the library
    // folder or name no file.
    for (const std::string& name :
         {std::string("../escaped.png"), std::string("a/b.png"), std::string(".."), std::string("")}) {
        NetWork::downFileWithOption(name, cover, record);
    }
    // The results are checked with no wait, so each bad name is refused before downFileWithOption
    // returns.
    EXPECT_EQ(results, (std::vector<std::pair<bool, bool>>(4, {false, true})));
    EXPECT_FALSE(fs::exists(ns::appendingPathComponent(ns::homeDirectory(), "escaped.png")));

    results.clear();
    NetWork::downFileWithOption("cover.png", cover, record);
    // A valid name goes to the network, so this one has to be waited for.
    ASSERT_TRUE(download_support::runUntil([&] { return !results.empty(); }, 60));
    EXPECT_EQ(results[0], std::make_pair(true, false));
    EXPECT_TRUE(fs::exists(ns::appendingPathComponent(ns::libraryDirectory(), "cover.png")));
}

}  // namespace
