/*
 * Exercises the NetWork request functions against the stub services set up by ServicesFixture.
 * Each test starts requests whose completion writes into a Reply and then spins the run loop until
 * that completion has run. It then checks either what the stub recorded (the header list in order,
 * the request target) or the value handed back. The fixture installs an AppDelegate carrying the
 * user agents on the shared Application for each test and removes it afterwards. Faults are armed
 * on the stub before the request they should hit is made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/RequestOperation.h"
#include "platform/net/RequestSerializer.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"

namespace {

using services::FaultKind;
using services::FixedBook;
using services::SampleLibrary;
using services::ServiceRole;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The agent that the browser XHR header set is expected to send.
constexpr const char* kBrowserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) Version/8.0.2 "
    "Safari/600.2.5";
// The agent expected from both LeiDian header sets.
constexpr const char* kLeiDianAgent = "VavozUzadod/1.20 (iPhone; iOS 9.3.1; Scale/2.00)";
// The category request is expected to send this agent twice, as X-User-Agent and as User-Agent.
constexpr const char* kCategoryAgent = "YouShaQi/2.25.2 (iPhone; iOS 9.3.1; Scale/2.00)";

// Holds what one completion received. result and error are kept apart so a test can tell "nothing
// parsed and no error" from "an empty value with an error". onMainThread records the thread the
// completion ran on, not the thread the request was made from.
struct Reply {
    bool called = false;
    bool onMainThread = false;
    std::optional<ns::Value> result;
    std::optional<net::Error> error;
};

// The lambda captures the Reply by reference, so the Reply has to outlive the request until wait
// has returned. Every test keeps its Replies as locals and waits on them before leaving scope.
// Each call overwrites all four fields.
NetWorkCompletion into(Reply& reply) {
    return [&reply](const std::optional<ns::Value>& result, const std::optional<net::Error>& error) {
        reply.called = true;
        reply.onMainThread = ns::isMainThread();
        reply.result = result;
        reply.error = error;
    };
}

using testsupport::runUntil;

// Spins the run loop through runUntil until the completion has set called. Tests assert on the
// returned bool before they read any other field.
bool wait(const Reply& reply) {
    return runUntil([&] { return reply.called; });
}

class NetWorkTest : public ServicesFixture {
protected:
    // The base fixture is set up first, so the stub exists before anything else. The agents set
    // here are the exact strings the header cases expect, so NetWork has to find them through this
    // delegate on the shared Application.
    void SetUp() override {
        ServicesFixture::SetUp();
        delegate = std::make_shared<AppDelegate>();
        delegate->setSouGouUserAgent("SouGouAgent/1.0");
        delegate->setZhuiShuUserAgent("ZhuiShuAgent/1.0");
        ui::Application::shared().setDelegate(delegate);
    }
    // Runs SetUp's steps in reverse: the delegate is detached before the base fixture is torn
    // down.
    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        ServicesFixture::TearDown();
    }

    // The fixed sample id for a numbered source; secondId derives the companion id from it through
    // the sample library.
    std::string id(int source, FixedBook which = FixedBook::Standard) {
        return SampleLibrary::fixedId(source, which);
    }
    std::string secondId(int source, FixedBook which = FixedBook::Standard) {
        return SampleLibrary::secondIdFor(source, id(source, which));
    }
    // The last request one service received.
    services::RecordedRequest last(ServiceRole role) {
        // A missing request is reported as a test failure but does not stop the test. The
        // default-constructed request that comes back has empty headers and target, so the
        // following comparison fails instead of crashing.
        auto request = stub().requests().last(role);
        EXPECT_TRUE(request);
        return request.value_or(services::RecordedRequest{});
    }

    // Kept on the fixture so a test can change the agents while requests are still being made.
    std::shared_ptr<AppDelegate> delegate;
};

// Each case gives the complete header list in the order it must arrive. Spelling and letter case
// count too, as in "content-Type" for the SouGou detail and "keep-alive" for the lower-case set.
TEST_F(NetWorkTest, EachHeaderSetArrivesInItsOrder) {
    // These are read from the serializer rather than written out, so the cases without custom
    // headers follow whatever the serializer sends by default.
    const std::string defaultLanguage = net::RequestSerializer::defaultAcceptLanguage();
    const std::string defaultAgent = net::RequestSerializer::defaultUserAgent();
    struct Case {
        const char* set;
        std::function<net::RequestOperation::Ptr(NetWorkCompletion)> call;
        ServiceRole role;
        Fields expected;
    };
    const Case cases[] = {
        {"browser XHR",
         [&](NetWorkCompletion c) {
             return NetWork::getChangeSourceUrl(c, "http://s.test/1.html", id(1), "1", "1");
         },
         ServiceRole::WebSearch,
         {{"Host", "m.wisenovel.test"},
          {"Accept-Encoding", "gzip, deflate"},
          {"DNT", "1"},
          {"User-Agent", kBrowserAgent},
          {"Connection", "Keep-Alive"},
          {"Accept", "application/json"},
          {"Accept-Language", "zh-CN"},
          {"X-Requested-With", "XMLHttpRequest"}}},
        {"SouGou detail",
         [&](NetWorkCompletion c) { return NetWork::getSouGouBookDetail(c, id(3), secondId(3)); },
         ServiceRole::SouGou,
         {{"Host", "api.sougou.test"},
          {"Accept-Encoding", "gzip, deflate"},
          {"User-Agent", "SouGouAgent/1.0"},
          {"Connection", "Keep-Alive"},
          {"Accept", "*/*"},
          {"content-Type", "text/plain; charset=GBK"},
          {"Accept-Language", "en-US;q=1, zh-Hans-US;q=0.9"}}},
        {"SouGou XHR",
         [&](NetWorkCompletion c) { return NetWork::getSouGouBookTuiJianList(c, id(3), "墨页试读"); },
         ServiceRole::SouGou,
         {{"Host", "api.sougou.test"},
          {"Accept-Encoding", "gzip, deflate"},
          {"DNT", "1"},
          {"User-Agent", "SouGouAgent/1.0"},
          {"Connection", "Keep-Alive"},
          {"Accept", "application/json"},
          {"Accept-Language", "zh-CN"},
          {"X-Requested-With", "XMLHttpRequest"}}},
        {"ZhuiShu app",
         [&](NetWorkCompletion c) { return NetWork::getZhuiShuBookInFo(c, id(5)); },
         ServiceRole::ZhuiShu,
         {{"Host", "api.zhuishu.test"},
          {"Accept-Encoding", "gzip"},
          {"X-User-Agent", "ZhuiShuAgent/1.0"},
          {"User-Agent", "ZhuiShuAgent/1.0"},
          {"Connection", "Keep-Alive"},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-Hans-CN;q=1"}}},
        {"ZhuiShu plain",
         [&](NetWorkCompletion c) { return NetWork::getZhuiShuRankList(c); },
         ServiceRole::ZhuiShu,
         {{"Host", "api.zhuishu.test"},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "Keep-Alive"},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-Hans-CN;q=1"},
          {"User-Agent", defaultAgent}}},
        {"ZhuiShu category",
         [&](NetWorkCompletion c) { return NetWork::getZhuiShuCateList(c); },
         ServiceRole::ZhuiShu,
         {{"Host", "api.zhuishu.test"},
          {"X-User-Agent", kCategoryAgent},
          {"User-Agent", kCategoryAgent},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "Keep-Alive"},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-cn"}}},
        {"LeiDian app",
         [&](NetWorkCompletion c) { return NetWork::getLeiDianBookInFo(c, id(6)); },
         ServiceRole::LeiDian,
         {{"Host", "api.leidian.test"},
          {"Accept-Encoding", "gzip, deflate"},
          {"User-Agent", kLeiDianAgent},
          {"Connection", "Keep-Alive"},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-Hans-CN;q=1"}}},
        {"LeiDian lower case",
         [&](NetWorkCompletion c) {
             // No NetWork getter is used here. The request is built directly with the
             // LeiDianLowerCase header set, wrapped in an operation and started by hand, so that
             // header set can be checked on its own.
             auto operation = net::RequestOperation::make(NetWork::requestWithHeaderSet(
                 NetWork::baseAddress(NetWork::Host::LeiDian) + "/api/search/appNovelContent?bid=" + id(6) +
                     "&chapter_detail=1&cidx=1&from=detail&l=1&src=leidain",
                 NetWork::HeaderSet::LeiDianLowerCase));
             // Success ignores the body and reports no value; failure forwards only the error.
             // Either way the completion runs, so wait can return.
             operation->setCompletionBlockWithSuccess(
                 [c](net::RequestOperation&, const std::string&) { c({}, {}); },
                 [c](net::RequestOperation&, const net::Error& e) { c({}, e); });
             // The operation does nothing until start is called. It is returned so the case has
             // the same shape as the NetWork getters.
             operation->start();
             return operation;
         },
         ServiceRole::LeiDian,
         {{"Host", "api.leidian.test"},
          {"User-Agent", kLeiDianAgent},
          {"Accept", "*/*"},
          {"Accept-Language", "zh-Hans-CN;q=1"},
          {"Connection", "keep-alive"},
          {"Accept-Encoding", "gzip, deflate"}}},
        {"no custom headers (source 1)",
         [&](NetWorkCompletion c) {
             // Asks for the catalogue address of the source-1 standard book. Only the serializer
             // defaults are expected there.
             return NetWork::getBookDetailTask(
                 c, stub().library().catalogueAddress(stub().library().fixed(1, FixedBook::Standard)));
         },
         ServiceRole::WebSearch,
         {{"Host", "m.wisenovel.test"},
          {"Accept-Language", defaultLanguage},
          {"User-Agent", defaultAgent},
          {"Accept", "*/*"},
          {"Accept-Encoding", "gzip, deflate"}}},
        {"no custom headers",
         [&](NetWorkCompletion c) { return NetWork::getYiSouBookDetail(c, id(4)); },
         ServiceRole::YiSou,
         {{"Host", "api.yisou.test"},
          {"Accept-Language", defaultLanguage},
          {"User-Agent", defaultAgent},
          {"Accept", "*/*"},
          {"Accept-Encoding", "gzip, deflate"}}},
    };
    // SCOPED_TRACE tags any failure with the case name. Each request is awaited before last(role)
    // is read, so the recorded request belongs to this case and not an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Reply reply;
        c.call(into(reply));
        ASSERT_TRUE(wait(reply));
        EXPECT_FALSE(reply.error);
        // Comparing the vectors of pairs checks order and count as well, so an extra or reordered
        // header fails.
        EXPECT_EQ(last(c.role).headers, c.expected);
    }
}

// After the delegate's agents change, the next requests must carry the new values, so the agents
// cannot have been captured once when the program started.
TEST_F(NetWorkTest, StoredUserAgentsAreReadForEveryRequest) {
    Reply first;
    NetWork::getZhuiShuBookInFo(into(first), id(5));
    ASSERT_TRUE(wait(first));
    EXPECT_EQ(last(ServiceRole::ZhuiShu).header("X-User-Agent"), "ZhuiShuAgent/1.0");

    // The online parameters replace the agents while the program runs.
    delegate->setZhuiShuUserAgent("ZhuiShuAgent/2.0");
    // Both agents are changed before either of the next requests is made.
    delegate->setSouGouUserAgent("SouGouAgent/2.0");
    Reply second;
    Reply souGou;
    NetWork::getZhuiShuBookInFo(into(second), id(5));
    NetWork::getSouGouBookDetail(into(souGou), id(3), secondId(3));
    // The && stops at the first wait that fails, but the ASSERT fails the test in that case
    // anyway.
    ASSERT_TRUE(wait(second) && wait(souGou));
    const auto zhuiShu = last(ServiceRole::ZhuiShu);
    EXPECT_EQ(zhuiShu.header("X-User-Agent"), "ZhuiShuAgent/2.0");
    EXPECT_EQ(zhuiShu.header("User-Agent"), "ZhuiShuAgent/2.0");
    EXPECT_EQ(last(ServiceRole::SouGou).header("User-Agent"), "SouGouAgent/2.0");
}

// Four requests are in flight at once, and all of them are awaited before any result is read.
TEST_F(NetWorkTest, AnswersArriveParsedOnTheMainThread) {
    const auto& library = stub().library();
    Reply souGou;
    Reply recommendations;
    Reply leiDian;
    Reply catalogue;
    NetWork::getSouGouBookDetail(into(souGou), id(3), secondId(3));
    NetWork::getSouGouBookTuiJianList(into(recommendations), id(3), "墨页试读");
    NetWork::getLeiDianBookInFo(into(leiDian), id(6));
    NetWork::getZhuiShuBookMuLu(into(catalogue), id(5, FixedBook::Large));
    ASSERT_TRUE(wait(souGou) && wait(recommendations) && wait(leiDian) && wait(catalogue));
    // The ASSERT inside the loop stops the test at the first missing result, before the
    // dereferences below.
    for (const Reply* reply : {&souGou, &recommendations, &leiDian, &catalogue}) {
        EXPECT_TRUE(reply->onMainThread);
        EXPECT_FALSE(reply->error);
        ASSERT_TRUE(reply->result);
    }

    // The SouGou detail travels as GB18030 and reads as the same text as the library's UTF-8.
    const services::SampleBook& book = library.fixed(3, FixedBook::Standard);
    // The second constructor argument is 1 here and 0 for the recommendation entries further down.
    const BookDetailModel detail((*souGou.result)["book"], 1);
    EXPECT_EQ(detail.bookName, "墨页试读");
    EXPECT_EQ(detail.bookAuthor, book.author);
    EXPECT_EQ(detail.bookID, id(3));
    const ns::Value& chapters = (*souGou.result)["chapter"];
    // There are 20 chapters. Entry i is compared with the library title for chapter i + 1, so
    // entry 0 matches chapter 1.
    ASSERT_EQ(chapters.count(), 20u);
    for (std::size_t i = 0; i < chapters.count(); ++i) {
        EXPECT_EQ(ChapterModel(chapters[i]).chapterName, library.chapterTitle(book, static_cast<int>(i) + 1));
    }

    // The recommendations come back as an array of 10 entries, not a dictionary.
    ASSERT_TRUE(recommendations.result->isArray());
    EXPECT_EQ(recommendations.result->count(), 10u);
    EXPECT_NE(BookDetailModel((*recommendations.result)[0], 0).bookName, "暂无");
    EXPECT_EQ(LeiDianDetailModel((*leiDian.result)["data"]["book"]).bookName, "墨页试读");
    // The Large sample book yields a catalogue of 3000 chapters.
    EXPECT_EQ((*catalogue.result)["mixToc"]["chapters"].count(), 3000u);
}

// replacementDomain takes "domain" first, falls back to "domian", and gives "" when neither key is
// present. mixTocBookID prefers mixToc.book over a top-level book, turns a number such as 12 into
// "12", and gives nothing when mixToc has no book.
TEST_F(NetWorkTest, OtherSitesAndMixedCatalogueAreReadEitherWay) {
    Reply sites;
    Reply catalogue;
    NetWork::getChangeSourceUrl(into(sites), "http://s.test/1.html", id(1), "1", "1");
    NetWork::getZhuiShuBookMuLu(into(catalogue), id(5));
    ASSERT_TRUE(wait(sites) && wait(catalogue));
    const ns::Value& replacements = (*sites.result)["data"]["replacements"];
    // More than one site is required, so the loop checks several entries.
    ASSERT_GT(replacements.count(), 1u);
    for (const ns::Value& site : replacements.elements()) {
        EXPECT_FALSE(NetWork::replacementDomain(site).empty()) << site.description();
    }
    EXPECT_EQ(NetWork::mixTocBookID(*catalogue.result), id(5));

    // With both keys present, "domain" wins.
    EXPECT_EQ(NetWork::replacementDomain(ns::Value::dictionary({{"domain", "a.test"}, {"domian", "b.test"}})),
              "a.test");
    EXPECT_EQ(NetWork::replacementDomain(ns::Value::dictionary({{"domian", "b.test"}})), "b.test");
    EXPECT_EQ(NetWork::replacementDomain(ns::Value::dictionary()), "");
    EXPECT_EQ(NetWork::mixTocBookID(ns::Value::dictionary({{"book", 12}})), "12");
    EXPECT_EQ(NetWork::mixTocBookID(ns::Value::dictionary(
                  {{"mixToc", ns::Value::dictionary({{"book", "inner"}})}, {"book", "outer"}})),
              "inner");
    // A mixToc without a book yields an empty result.
    EXPECT_FALSE(NetWork::mixTocBookID(ns::Value::dictionary({{"mixToc", ns::Value::dictionary()}})));
}

// On an HTTP failure the completion still gets a value: an empty dictionary, or an empty array for
// the SouGou recommendations. The error carries BadServerResponse and the 404 status, and the
// completion runs on the main thread.
TEST_F(NetWorkTest, FailedRequestsGiveAnEmptyValueAndTheError) {
    struct Case {
        const char* what;
        std::function<void(NetWorkCompletion)> call;
        ServiceRole role;
        bool emptyArray;
    };
    const Case cases[] = {
        {"ZhuiShu info", [&](NetWorkCompletion c) { NetWork::getZhuiShuBookInFo(c, id(5)); },
         ServiceRole::ZhuiShu, false},
        {"LeiDian catalogue", [&](NetWorkCompletion c) { NetWork::getLeiDianBookMuLu(c, id(6)); },
         ServiceRole::LeiDian, false},
        {"YiSou detail", [&](NetWorkCompletion c) { NetWork::getYiSouBookDetail(c, id(4)); },
         ServiceRole::YiSou, false},
        {"SouGou detail", [&](NetWorkCompletion c) { NetWork::getSouGouBookDetail(c, id(3), secondId(3)); },
         ServiceRole::SouGou, false},
        {"SouGou recommendations",
         [&](NetWorkCompletion c) { NetWork::getSouGouBookTuiJianList(c, id(3), "墨页试读"); },
         ServiceRole::SouGou, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault covers only the next request to this role, so each case sees exactly one 404
        // and later cases are not affected.
        stub().faults().failNext(1, {.kind = FaultKind::Status, .status = 404}, c.role);
        Reply reply;
        c.call(into(reply));
        ASSERT_TRUE(wait(reply));
        ASSERT_TRUE(reply.result);
        EXPECT_EQ(*reply.result, c.emptyArray ? ns::Value::array() : ns::Value::dictionary());
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, net::ErrorCode::BadServerResponse);
        EXPECT_EQ(reply.error->statusCode, 404);
        EXPECT_TRUE(reply.onMainThread);
    }

    // A dropped connection is a failure of the same shape. (A request that meets a closed
    // keep-alive connection is sent once more on a new one, so the service drops every time.)
    stub().faults().failPath("/ranking/gender", {.kind = FaultKind::Drop}, -1, ServiceRole::ZhuiShu);
    Reply dropped;
    NetWork::getZhuiShuRankList(into(dropped));
    ASSERT_TRUE(wait(dropped));
    // The optional is compared with the value directly, so an empty optional also fails here.
    EXPECT_EQ(dropped.result, ns::Value::dictionary());
    ASSERT_TRUE(dropped.error);
    EXPECT_EQ(dropped.error->code, net::ErrorCode::NetworkConnectionLost);
}

// When the body cannot be read as a value, the completion gets neither a result nor an error. This
// is a different outcome from an HTTP failure, which gives an empty value plus an error.
TEST_F(NetWorkTest, AnswersThatDoNotParseGiveNoResultAndNoError) {
    struct Case {
        const char* what;
        FaultKind fault;
        std::function<void(NetWorkCompletion)> call;
        ServiceRole role;
        // Used only by the Body fault, which answers with exactly this text.
        std::string body = {};
    };
    const Case cases[] = {
        {"HTML page", FaultKind::Html, [&](NetWorkCompletion c) { NetWork::getZhuiShuBookInFo(c, id(5)); },
         ServiceRole::ZhuiShu},
        {"bare null", FaultKind::Body, [&](NetWorkCompletion c) { NetWork::getZhuiShuBookInFo(c, id(5)); },
         ServiceRole::ZhuiShu, "null"},
        {"bare number", FaultKind::Body, [&](NetWorkCompletion c) { NetWork::getLeiDianBookInFo(c, id(6)); },
         ServiceRole::LeiDian, "123"},
        {"HTML page for a list", FaultKind::Html,
         [&](NetWorkCompletion c) { NetWork::getSouGouBookTuiJianList(c, id(3), "墨页试读"); },
         ServiceRole::SouGou},
        {"GB18030 that does not decode", FaultKind::Garble,
         [&](NetWorkCompletion c) { NetWork::getSouGouBookDetail(c, id(3), secondId(3)); },
         ServiceRole::SouGou},
        {"garbled JSON", FaultKind::Garble,
         [&](NetWorkCompletion c) { NetWork::getLeiDianBookInFo(c, id(6)); }, ServiceRole::LeiDian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault replaces only the next answer from this role.
        stub().faults().failNext(1, {.kind = c.fault, .body = c.body}, c.role);
        Reply reply;
        c.call(into(reply));
        ASSERT_TRUE(wait(reply));
        EXPECT_FALSE(reply.result);
        EXPECT_FALSE(reply.error);
    }
}

// Each case compares the whole recorded target, path plus query, with the expected string. The
// field order and escaping must match exactly.
TEST_F(NetWorkTest, AddressesAreBuiltFromTheirTemplates) {
    struct Case {
        const char* what;
        std::function<void(NetWorkCompletion)> call;
        ServiceRole role;
        std::string target;
    };
    // The query suffix shared by the YiSou detail and catalogue addresses.
    const std::string yiSouQuery = "cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";
    const Case cases[] = {
        {"a category page counts from 1 in steps of 50, female when the source is not 0",
         [](NetWorkCompletion c) { NetWork::getZhuiShuCateContentListTask(c, "玄幻", 3, 1); },
         ServiceRole::ZhuiShu,
         "/book/by-categories?gender=female&type=hot&major=%E7%8E%84%E5%B9%BB&minor=&start=100&limit=50"},
        {"the male list for source 0",
         [](NetWorkCompletion c) { NetWork::getZhuiShuCateContentListTask(c, "玄幻", 1, 0); },
         ServiceRole::ZhuiShu,
         "/book/by-categories?gender=male&type=hot&major=%E7%8E%84%E5%B9%BB&minor=&start=0&limit=50"},
        {"a Chinese name in the SouGou recommendations",
         [&](NetWorkCompletion c) { NetWork::getSouGouBookTuiJianList(c, id(3), "墨页试读"); },
         ServiceRole::SouGou,
         "/ajax/listrecomm?from=search&id=" + id(3) +
             "&keyword=%E5%A2%A8%E9%A1%B5%E8%AF%95%E8%AF%BB&page=1&pagesize=10"},
        {"a name holding query characters cannot cut the query",
         [&](NetWorkCompletion c) { NetWork::getSouGouBookTuiJianList(c, id(3), "刀&剑#\"双'绝'\""); },
         ServiceRole::SouGou,
         "/ajax/listrecomm?from=search&id=" + id(3) +
             "&keyword=%E5%88%80%26%E5%89%91%23%22%E5%8F%8C'%E7%BB%9D'%22&page=1&pagesize=10"},
        {"a Chinese category word for LeiDian",
         [](NetWorkCompletion c) { NetWork::getLeiDianBookRecommend(c, "玄幻"); }, ServiceRole::LeiDian,
         "/api/search/appNovelList?from=list_kehuan&n=20&q=%E7%8E%84%E5%B9%BB&s=0&src=leidain"},
        {"the other sites: gid first, src second",
         [&](NetWorkCompletion c) {
             // The space in the src address is sent as %20 while its colon and slashes stay as
             // they are. The last two arguments appear as cid=7 and chapterIndex=3.
             NetWork::getChangeSourceUrl(c, "http://s.test/a b.html", id(1), "7", "3");
         },
         ServiceRole::WebSearch,
         "/from=undefined/ssid=undefined/baiduid=7C04D2E96B1F0A8C5D3E7B2960C4F1A8/bd_page_type=1/"
         "tc?srd=1&appui=alaxs"
         "&ajax=1&gid=" +
             id(1) +
             "&pageType=source&src=http://s.test/"
             "a%20b.html&cid=7&chapterIndex=3&router=replacements&time=&skey="
             "&id=wisenovel"},
        {"the YiSou detail: gid as it is",
         [&](NetWorkCompletion c) { NetWork::getYiSouBookDetail(c, id(4)); }, ServiceRole::YiSou,
         "/api/bookapp/cover.m?gid=" + id(4) + "&" + yiSouQuery},
        {"the YiSou catalogue",
         [&](NetWorkCompletion c) { NetWork::getYiSouBookMuLuList(c, id(4), secondId(4)); },
         ServiceRole::YiSou,
         "/api/bookapp/chapter_list.m?gid=" + id(4) + "&nid=" + secondId(4) + "&page_id=1&size=20000&" +
             yiSouQuery},
        {"the ZhuiShu catalogue", [&](NetWorkCompletion c) { NetWork::getZhuiShuBookMuLu(c, id(5)); },
         ServiceRole::ZhuiShu, "/mix-toc/" + id(5)},
        {"the ZhuiShu recommendations",
         [&](NetWorkCompletion c) { NetWork::getZhuiShuBookRecommend(c, id(5)); }, ServiceRole::ZhuiShu,
         "/book/" + id(5) + "/recommend"},
        {"the LeiDian catalogue", [&](NetWorkCompletion c) { NetWork::getLeiDianBookMuLu(c, id(6)); },
         ServiceRole::LeiDian,
         "/api/search/appNovelChapter?bid=" + id(6) + "&chapter_detail=1&from=leidan&l=-1&s=0&src=leidain"},
        {"a source-1 chapter, escaped in GB18030",
         [](NetWorkCompletion c) {
             // The non-ASCII character in href is escaped in GB18030, as the case name says, not
             // in UTF-8. The numeric index 2 is written as chapterIndex=2.
             NetWork::downLoadSingleBookTask(
                 c, ns::Value::dictionary({{"href", "http://s.test/书/1.html"}, {"cid", "9"}, {"index", 2}}),
                 "", 0);
         },
         ServiceRole::WebSearch,
         "/ssid=0/from=0/bd_page_type=1/uid=undefined/pu=sz@1320_1001/t=iphone/"
         "tc?srd=1&appui=alaxs&ajax=1&alals=1"
         "&src=http://s.test/%CA%E9/1.html&cid=9&chapterIndex=2&time=&skey=&id=wisenovel"},
        {"a missing chapter value",
         [](NetWorkCompletion c) {
             // Without an index value the address carries the literal text "(null)" as
             // chapterIndex.
             NetWork::downLoadSingleBookTask(c, ns::Value::dictionary({{"href", "h"}, {"cid", "9"}}), "", 0);
         },
         ServiceRole::WebSearch,
         "/ssid=0/from=0/bd_page_type=1/uid=undefined/pu=sz@1320_1001/t=iphone/"
         "tc?srd=1&appui=alaxs&ajax=1&alals=1"
         "&src=h&cid=9&chapterIndex=(null)&time=&skey=&id=wisenovel"},
    };
    // Each case awaits its own reply before reading last(role), so the recorded target belongs to
    // that case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply;
        c.call(into(reply));
        ASSERT_TRUE(wait(reply));
        EXPECT_EQ(last(c.role).target, c.target);
    }
    // The start is (page - 1) * 50: page 1 gives 0, page 2 gives 50, page 3 gives 100. These are
    // the same numbers as the start=0 and start=100 in the category cases above.
    EXPECT_EQ(NetWork::categoryPageStart(1), 0);
    EXPECT_EQ(NetWork::categoryPageStart(2), 50);
    EXPECT_EQ(NetWork::categoryPageStart(3), 100);
}

// An id containing a space makes the address invalid. The completion gets an empty dictionary and
// BadURL, and the stub records no request at all.
TEST_F(NetWorkTest, AnIdThatCannotStandInAnAddressFailsWithoutBeingSent) {
    Reply reply;
    NetWork::getZhuiShuBookInFo(into(reply), "5f 1");
    ASSERT_TRUE(wait(reply));
    EXPECT_EQ(reply.result, ns::Value::dictionary());
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, net::ErrorCode::BadURL);
    EXPECT_EQ(stub().requests().count(), 0u);
}

// A null completion must not stop the request: the operation is still returned and the request
// still reaches the service.
TEST_F(NetWorkTest, RequestWithoutCompletionStillRuns) {
    auto operation = NetWork::getZhuiShuRankList(nullptr);
    // Waits on the operation itself, since there is no Reply to poll.
    ASSERT_TRUE(runUntil([&] { return operation->isFinished(); }));
    // Drains any work posted to the main run loop after finishing, so whatever is dispatched there
    // with the null completion also runs before the checks.
    ns::RunLoop::main().runUntilIdle();
    // Exactly one ZhuiShu request arrives, so the operation was sent once and not repeated.
    EXPECT_EQ(stub().requests().forRole(ServiceRole::ZhuiShu).size(), 1u);
    EXPECT_FALSE(operation->error());
}

}  // namespace
