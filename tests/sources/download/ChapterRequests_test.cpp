/*
 * Checks that ChapterRequests builds the first-chapter request each source expects and that the
 * stub services answer with text that ChapterText can find. Each test runs on ServicesFixture with
 * an AppDelegate installed. sendFirstChapter fetches a sample book's catalogue, builds a BookModel
 * task, asks ChapterRequests::forTask for the requests, and sends the first one through
 * net::RequestOperation. Recorded requests are cleared just before sending, so the last recorded
 * request is the one under test. Other tests call the per-source builders directly to check
 * escaping, or send an address that cannot be formed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
// GCC 12 warns inside its own <regex> (a moved std::function it thinks uninitialised).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/net/RequestOperation.h"
#include "platform/ui/Application.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/text/ChapterText.h"
#include "support/DownloadBooks.h"
#include "support/ServicesFixture.h"

namespace {

using download_support::runUntil;
using services::FixedBook;
using services::ServiceRole;

// Collects one request's outcome: either a body or an error, with finished set by whichever
// callback runs.
struct Sent {
    bool finished = false;
    std::optional<net::Error> error;
    std::string body;
};

// Sends the request as the engines do and waits for its answer.
Sent send(const net::HttpRequest& request) {
    // Held by shared_ptr because both callbacks capture it and may run after the operation is
    // started; the caller gets a copy once the wait ends.
    auto result = std::make_shared<Sent>();
    auto operation = net::RequestOperation::make(request);
    operation->setCompletionBlockWithSuccess(
        [result](net::RequestOperation&, const std::string& data) {
            result->body = data;
            result->finished = true;
        },
        [result](net::RequestOperation&, const net::Error& error) {
            result->error = error;
            result->finished = true;
        });
    operation->start();
    // Pumps the run loop until a callback has fired or the limit of 60 passes; on timeout the
    // result comes back with finished still false.
    runUntil([&] { return result->finished; }, 60);
    return *result;
}

class ChapterRequestsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Installed after the base setup and cleared before the base teardown, the reverse of
        // SetUp.
        ui::Application::shared().setDelegate(std::make_shared<AppDelegate>());
    }
    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        ServicesFixture::TearDown();
    }

    const services::SampleBook& book(int source, FixedBook which) {
        return stub().library().fixed(source, which);
    }

    download_support::Catalogue catalogue(int source, FixedBook which) {
        auto fetched = download_support::fetchCatalogue(book(source, which));
        EXPECT_TRUE(fetched);
        return fetched.value_or(download_support::Catalogue{});
    }

    // The first chapter of the book in each source, its request sent, with what arrived.
    services::RecordedRequest sendFirstChapter(int source, FixedBook which, std::string* text = nullptr) {
        const services::SampleBook& b = book(source, which);
        auto task = std::make_shared<BookModel>();
        task->bookName = b.title;
        task->BookAuthor = b.author;
        task->bookSource = source;
        task->souGouBookID = b.id;
        // Sources whose sample book has no second id reuse the first id as the second value.
        task->souGouBookMD = b.secondId.empty() ? b.id : b.secondId;
        const auto fetched = catalogue(source, which);
        task->arrayOfChapterDetail = fetched.entries;
        // Only source 1 builds its requests from the catalogue detail; the others get an empty
        // value and work from the task's chapter list.
        const auto requests = ChapterRequests::forTask(source == 1 ? fetched.detail : ns::Value(), task);
        EXPECT_TRUE(requests);
        EXPECT_EQ(requests->count(), fetched.count());
        // Clearing here drops the catalogue fetch, so last() below is the chapter request itself.
        stub().requests().clear();
        const Sent sent = send(requests->request(0));
        EXPECT_FALSE(sent.error) << source;
        if (text) {
            *text = ChapterText::locate(sent.body, source).text.value_or("<missing>");
        }
        auto last = stub().requests().last();
        EXPECT_TRUE(last);
        return last.value_or(services::RecordedRequest{});
    }
};

TEST_F(ChapterRequestsTest, EachSourceAsksItsServiceAndFindsTheChapterInTheAnswer) {
    const services::SampleBook& sougou = book(3, FixedBook::Standard);
    const services::SampleBook& yisou = book(4, FixedBook::Standard);
    const services::SampleBook& leidian = book(6, FixedBook::Standard);
    struct Case {
        int source;
        ServiceRole role;
        std::string target;  // a regular expression over the target as sent
    };
    // Targets are matched whole by regex_match, so dots and "?" are escaped. Parts that vary with
    // the stub, such as host names, chapter ids, keys and times, are character classes.
    const std::vector<Case> cases = {
        {1, ServiceRole::WebSearch,
         "/ssid=0/from=0/bd_page_type=1/uid=undefined/pu=sz@1320_1001/t=iphone/tc\\?srd=1&appui=alaxs&ajax=1"
         "&alals=1&src=http://[^&]+/%D0%A1%CB%B5/1000000020/1\\.html&cid=[0-9]+&chapterIndex=1&time=&skey="
         "&id=wisenovel"},
        {3, ServiceRole::SouGou,
         "/api/app/chapter\\?cmd=1&id=" + sougou.id + "&md=" + sougou.secondId +
             "&null=cmd=1&url=http://[^&]+/" + sougou.id + "/1\\.html&url=http://[^&]+/" + sougou.id +
             "/1\\.html"},
        {4, ServiceRole::YiSou,
         "/api/bookapp/chapter\\.m\\?gid=" + yisou.id + "&nid=" + yisou.secondId +
             "&sort=1&gsort=1&chapter_name=%E7%AC%AC1%E7%AB%A0%20(%[0-9A-F]{2})+&oldNid=0&oldSort=0&"
             "cutSource=0"
             "&cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001"},
        {5, ServiceRole::ZhuiShuChapter,
         "/chapter/"
         "http%3A%2F%2Fvip\\.zhuishu\\.test%2F5f0000000000000000000020%2F1\\.html\\?k=[a-z0-9]{16}&t=[0-9]+"},
        {6, ServiceRole::LeiDian,
         "/api/search/appNovelContent\\?bid=" + leidian.id +
             "&chapter_detail=1&cidx=1&from=detail&l=1&src=leidain"},
    };
    for (const Case& c : cases) {
        std::string text;
        const services::RecordedRequest sent = sendFirstChapter(c.source, FixedBook::Standard, &text);
        EXPECT_EQ(sent.role, c.role) << c.source;
        EXPECT_EQ(sent.method, "GET");
        EXPECT_TRUE(std::regex_match(sent.target, std::regex(c.target))) << c.source << "\n" << sent.target;
        EXPECT_NE(text, "<missing>") << c.source;
        EXPECT_FALSE(text.empty()) << c.source;
    }
}

TEST_F(ChapterRequestsTest, OnlyLeiDianSendsAHeaderSetOfItsOwn) {
    const services::RecordedRequest leidian = sendFirstChapter(6, FixedBook::Small);
    std::vector<std::pair<std::string, std::string>> fields;
    // Only these five headers are compared, as name and value pairs in the order the request holds
    // them.
    for (const auto& [name, value] : leidian.headers) {
        if (name == "User-Agent" || name == "Accept" || name == "Accept-Language" || name == "Connection" ||
            name == "Accept-Encoding") {
            fields.emplace_back(name, value);
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"User-Agent", "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)"},
        {"Accept", "*/*"},
        {"Accept-Language", "zh-Hans-CN;q=1"},
        {"Connection", "keep-alive"},
        {"Accept-Encoding", "gzip, deflate"},
    };
    EXPECT_EQ(fields, expected);

    // Every other source must send a different User-Agent and must not send this Accept-Language
    // value.
    for (int source : {1, 3, 4, 5}) {
        const services::RecordedRequest sent = sendFirstChapter(source, FixedBook::Small);
        EXPECT_NE(sent.header("User-Agent"), expected[0].second) << source;
        EXPECT_NE(sent.header("Accept-Language"), std::optional<std::string>("zh-Hans-CN;q=1")) << source;
    }
}

TEST_F(ChapterRequestsTest, TitlesAndValuesAreEscapedAsEachServiceExpects) {
    // YiSou: Chinese and spaces as UTF-8 escapes; a "&" or "#" in a title stays inside its value.
    YiSouChapterModel yisou;
    // "&" and "#" must be percent-escaped inside chapter_name, or the title would end at "&" and
    // the rest would read as another parameter or a fragment.
    yisou.chapterSort = "3";
    yisou.chapterName = "第3章 刀&剑 #终#";
    const auto yisouRequest = ChapterRequests::yiSouRequest(yisou, "4000000007", "94000000007");
    ASSERT_TRUE(yisouRequest.url());
    EXPECT_NE(yisouRequest.url()->text().find(
                  "&chapter_name=%E7%AC%AC3%E7%AB%A0%20%E5%88%80%26%E5%89%91%20%23%E7%BB%88%23&oldNid=0"),
              std::string::npos)
        << yisouRequest.url()->text();

    // Source 1: Chinese in a value travels as GB18030 escapes; a missing value reads "(null)".
    const ns::Value chapter = ns::Value::dictionary(
        {{"href", ns::Value("http://www.shuwu.test/小说/1/1.html")}, {"index", ns::Value("1")}});
    const auto webRequest = ChapterRequests::webSearchRequest(chapter);
    ASSERT_TRUE(webRequest.url());
    EXPECT_NE(webRequest.url()->text().find(
                  "src=http://www.shuwu.test/%D0%A1%CB%B5/1/1.html&cid=(null)&chapterIndex=1"),
              std::string::npos)
        << webRequest.url()->text();

    // ZhuiShu: the link is one escaped segment; the key and time are made for each request.
    ZhuiShuChapterModel zhuishu;
    // The whole link, with its own query, becomes one escaped path segment, so "?", "=" and "&"
    // inside it become %3F, %3D and %26.
    zhuishu.chapterUrl = "http://vip.zhuishu.test/5f/1.html?x=1&y=2";
    const auto zhuishuRequest = ChapterRequests::zhuiShuRequest(zhuishu);
    ASSERT_TRUE(zhuishuRequest.url());
    EXPECT_TRUE(std::regex_match(
        zhuishuRequest.url()->pathAndQuery(),
        std::regex("/chapter/http%3A%2F%2Fvip\\.zhuishu\\.test%2F5f%2F1\\.html%3Fx%3D1%26y%3D2"
                   "\\?k=[a-z0-9]{16}&t=[0-9]{10}")))
        << zhuishuRequest.url()->pathAndQuery();

    // SouGou and LeiDian insert their values as they are.
    ChapterModel sougou;
    sougou.chapterCmd = "7";
    sougou.chapterUrl = "http://site.test/a/7.html";
    // Compared as whole strings because these two builders insert values without escaping.
    EXPECT_EQ(ChapterRequests::souGouAddress(sougou, "3000000007", "md"),
              "http://api.sougou.test/api/app/chapter?cmd=7&id=3000000007&md=md&null=cmd=7"
              "&url=http://site.test/a/7.html&url=http://site.test/a/7.html");
    LeiDianChapterModel leidian;
    leidian.chapterCidx = "12";
    EXPECT_EQ(ChapterRequests::leiDianAddress(leidian, "6000000007"),
              "http://api.leidian.test/api/search/appNovelContent?bid=6000000007&chapter_detail=1&cidx=12"
              "&from=detail&l=1&src=leidain");
}

TEST_F(ChapterRequestsTest, AnAddressThatCannotBeFormedSendsNothing) {
    ChapterModel sougou;
    sougou.chapterCmd = "1";
    // The space makes the address unparseable, so the request carries no URL.
    sougou.chapterUrl = "http://site.test/a b/1.html";
    const net::HttpRequest request = ChapterRequests::souGouRequest(sougou, "3000000020", "md");
    EXPECT_FALSE(request.url());
    stub().requests().clear();
    const Sent sent = send(request);
    ASSERT_TRUE(sent.error);
    EXPECT_EQ(sent.error->code, net::ErrorCode::BadURL);
    // Sending it fails at once with BadURL, and the stub records no request at all.
    EXPECT_EQ(stub().requests().count(), 0u);
}

}  // namespace
