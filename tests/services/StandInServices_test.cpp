#include "BuildPaths.h"
#include "Codec.h"
#include "support/ServicesFixture.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using services::FaultKind;
using services::FixedBook;
using services::SampleLibrary;
using services::ServiceRole;
using Json = nlohmann::json;

namespace {

// What a client here waits for an answer: these tests are not about time, and on a busy machine a
// large answer can take seconds.
constexpr int kClientTimeoutSeconds = 60;

// A client of the stand-in on `port` that neither asks for nor undoes compression unless told.
std::unique_ptr<httplib::Client> clientOf(int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_decompress(false);
    // The same generous limit covers connecting, reading and writing, so only a deliberate Delay
    // fault, against a client with a shorter read time-out, can time out.
    client->set_connection_timeout(kClientTimeoutSeconds, 0);
    client->set_read_timeout(kClientTimeoutSeconds, 0);
    client->set_write_timeout(kClientTimeoutSeconds, 0);
    return client;
}

// Writes `request` on a fresh connection and reads until the server closes it.
std::string rawExchange(int port, const std::string& request) {
    // The raw path bypasses httplib so the request bytes, header order and spelling reach the
    // server untouched, and a truncated or dropped answer is seen as it was sent.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // A failed connect gives an empty answer, which is the same result a dropped connection
        // gives, so callers cannot tell the two apart.
        return {};
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[8192];
    pollfd p{fd, POLLIN, 0};
    // Reading stops when recv returns 0 because the peer closed, when it fails, or when no byte
    // arrives within the time-out. Requests sent this way therefore carry Connection: close, or
    // the loop would wait out the full time-out.
    while (::poll(&p, 1, kClientTimeoutSeconds * 1000) > 0) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

class StandInServicesTest : public ServicesFixture {
protected:
    // A GET through httplib's client, which neither asks for nor undoes compression unless told.
    httplib::Result get(ServiceRole role, const std::string& target, httplib::Headers headers = {}) {
        // Adds the role's host name as Host. Each call builds a new client, so no connection is
        // reused between two calls of get.
        headers.emplace("Host", std::string(services::hostName(role)));
        return clientOf(stub().port(role))->Get(target, headers);
    }

    Json getJson(ServiceRole role, const std::string& target) {
        // Returns a null Json when no answer arrives, and a discarded Json when the body is not
        // JSON, so callers check is_discarded after the call.
        auto res = get(role, target);
        EXPECT_TRUE(res) << target;
        if (!res) {
            return nullptr;
        }
        EXPECT_EQ(res->status, 200) << target;
        auto body = res->body;
        // A Content-Type naming GBK marks a GB18030-encoded body, which is converted to UTF-8
        // before parsing. If the conversion fails, an empty body is parsed and comes back
        // discarded.
        if (auto type = res->get_header_value("Content-Type"); type.find("GBK") != std::string::npos) {
            auto utf8 = services::fromGb18030(body);
            EXPECT_TRUE(utf8) << target;
            body = utf8.value_or("");
        }
        // Parsing with exceptions off turns a malformed body into a discarded value instead of
        // throwing.
        return Json::parse(body, nullptr, false);
    }

    const services::SampleBook& fixed(int source, FixedBook which) {
        return stub().library().fixed(source, which);
    }
};

TEST_F(StandInServicesTest, EveryEndpointAnswersInTheFormatItsReaderExpects) {
    // The numbers 1, 3, 4, 5 and 6 are source numbers of the library; each source's Standard book
    // is reused by that source's endpoints below.
    const auto& web = fixed(1, FixedBook::Standard);
    const auto& sg = fixed(3, FixedBook::Standard);
    const auto& ys = fixed(4, FixedBook::Standard);
    const auto& zs = fixed(5, FixedBook::Standard);
    const auto& ld = fixed(6, FixedBook::Standard);
    const std::string t4 = "cid=eef_&version=002&os=ios&appverion=1024&ch=bnf1349_10388_001";
    const std::string webDetail = web.id;  // filled below through the catalogue address

    struct Case {
        ServiceRole role;
        std::string target;
        std::function<void(const Json&)> check;
    };
    // The catalogue address is a full URL; only its path is sent to the WebSearch role.
    std::string webCatalogue = stub().library().catalogueAddress(web);
    webCatalogue = webCatalogue.substr(webCatalogue.find('/', 7));
    std::string firstHref = "http://www.shuwu.test/%E5%B0%8F%E8%AF%B4/" + web.id + "/1.html";

    // Each case pairs a role and target with checks on the parsed answer; all share the same loop,
    // so a target that fails to parse stops the whole test.
    std::vector<Case> cases = {
        {ServiceRole::WebSearch, webCatalogue,
         [&](const Json& j) {
             EXPECT_EQ(j["data"]["title"], "墨页试读");
             ASSERT_EQ(j["data"]["group"].size(), 20u);
             EXPECT_EQ(j["data"]["group"][0]["index"], "1");
             // The cover address must keep its ampersand escaped as an HTML entity.
             EXPECT_NE(j["data"]["coverImage"].get<std::string>().find("&amp;"), std::string::npos);
         }},
        {ServiceRole::WebSearch,
         "/from=undefined/ssid=undefined/baiduid=7C04D2E96B1F0A8C5D3E7B2960C4F1A8/bd_page_type=1/"
         "tc?srd=1&appui=alaxs&"
         "ajax=1&gid=" +
             web.id + "&pageType=source&src=" + firstHref +
             "&cid=100001&chapterIndex=1&router=replacements&time=&skey=&id=wisenovel",
         [&](const Json& j) {
             const auto& list = j["data"]["replacements"];
             ASSERT_EQ(list.size(), 3u);  // every site but the one asked about
             EXPECT_TRUE(list[0].contains("domain"));
             // The first entry is keyed "domain" and the third "domian"; the test expects both
             // spellings as they stand.
             EXPECT_TRUE(list[2].contains("domian"));
         }},
        {ServiceRole::WebSearch,
         "/ssid=0/from=0/bd_page_type=1/uid=undefined/pu=sz@1320_1001/t=iphone/"
         "tc?srd=1&appui=alaxs&ajax=1&alals=1&src=" +
             std::string("http://www.shuwu.test/%D0%A1%CB%B5/") + web.id +
             "/2.html&cid=100002&chapterIndex=2&time=&skey=&id=wisenovel",
         [&](const Json& j) {
             EXPECT_EQ(j["data"]["title"], stub().library().chapterTitle(web, 2));
             // Chapter content arrives as HTML paragraphs, not plain text.
             EXPECT_NE(j["data"]["content"].get<std::string>().find("<p>"), std::string::npos);
         }},
        {ServiceRole::SouGou, "/api/app/menu?id=" + sg.id + "&md=" + sg.secondId,
         [&](const Json& j) {
             EXPECT_EQ(j["book"]["book"], "墨页试读");
             // The SouGou menu reports status as the number 0, not as a string.
             EXPECT_EQ(j["book"]["status"], 0);
             ASSERT_EQ(j["chapter"].size(), 20u);
             // Chapter cmd values are strings counting from "1", so index 4 holds "5".
             EXPECT_EQ(j["chapter"][4]["cmd"], "5");
         }},
        {ServiceRole::SouGou,
         "/ajax/listrecomm?from=search&id=" + sg.id + "&keyword=%E5%A2%A8&page=1&pagesize=10",
         [&](const Json& j) {
             ASSERT_TRUE(j.is_array());
             EXPECT_EQ(j.size(), 10u);
             EXPECT_TRUE(j[0].contains("bookMd"));
         }},
        {ServiceRole::YiSou, "/api/bookapp/cover.m?gid=" + ys.id + "&" + t4,
         [&](const Json& j) {
             EXPECT_EQ(j["nid"], ys.secondId);
             // The timestamp must be a whole multiple of 1000.
             EXPECT_EQ(j["last_time"].get<int64_t>() % 1000, 0);
             EXPECT_FALSE(j["rec_items"].empty());
         }},
        {ServiceRole::YiSou,
         "/api/bookapp/chapter_list.m?gid=" + ys.id + "&nid=" + ys.secondId + "&page_id=1&size=20000&" + t4,
         [&](const Json& j) {
             ASSERT_EQ(j["items"].size(), 20u);
             // Sort numbers count from 1, so the twentieth item has sort 20; the size of 20000
             // asks for more than the 20 chapters there are.
             EXPECT_EQ(j["items"][19]["sort"], 20);
         }},
        {ServiceRole::YiSou,
         "/api/bookapp/chapter.m?gid=" + ys.id + "&nid=" + ys.secondId +
             "&sort=3&gsort=3&chapter_name=x&oldNid=0&oldSort=0&cutSource=0&" + t4,
         [&](const Json& j) { EXPECT_FALSE(j["content"].get<std::string>().empty()); }},
        {ServiceRole::ZhuiShu, "/book/" + zs.id,
         [&](const Json& j) {
             EXPECT_EQ(j["title"], "墨页试读");
             EXPECT_TRUE(j["cover"].get<std::string>().starts_with("/agent/http://"));
             // In an ISO 8601 timestamp "YYYY-MM-DD" fills indices 0 to 9, so the 'T' separator
             // sits at index 10.
             EXPECT_EQ(j["updated"].get<std::string>().find('T'), 10u);
         }},
        {ServiceRole::ZhuiShu, "/mix-toc/" + zs.id,
         [&](const Json& j) {
             EXPECT_EQ(j["mixToc"]["book"], zs.id);
             EXPECT_EQ(j["mixToc"]["chapters"].size(), 20u);
         }},
        {ServiceRole::ZhuiShu, "/book/" + zs.id + "/recommend",
         [&](const Json& j) { EXPECT_FALSE(j["books"].empty()); }},
        {ServiceRole::ZhuiShu, "/ranking/gender",
         [&](const Json& j) {
             EXPECT_FALSE(j["male"].empty());
             EXPECT_TRUE(j["female"][0].contains("_id"));
         }},
        {ServiceRole::ZhuiShu, "/cats/lv2/statistics",
         [&](const Json& j) {
             EXPECT_TRUE(j["male"][0].contains("bookCount"));
             EXPECT_FALSE(j["female"].empty());
         }},
        {ServiceRole::ZhuiShu,
         "/book/by-categories?gender=male&type=hot&major=%E7%8E%84%E5%B9%BB&minor=&start=0&limit=50",
         [&](const Json& j) {
             ASSERT_FALSE(j["books"].empty());  // the fixed books are all "玄幻" on the male side
             for (const auto& b : j["books"]) {
                 EXPECT_EQ(b["majorCate"], "玄幻");
             }
         }},
        {ServiceRole::ZhuiShuChapter,
         "/chapter/http%3A%2F%2Fvip.zhuishu.test%2F" + zs.id + "%2F7.html?k=q0w9e8r7t6y5u4i3&t=1462104000",
         [&](const Json& j) { EXPECT_EQ(j["chapter"]["title"], stub().library().chapterTitle(zs, 7)); }},
        {ServiceRole::LeiDian,
         "/api/search/appNovelChapter?bid=" + ld.id + "&chapter_detail=1&from=leidan&l=5&s=0&src=leidain",
         [&](const Json& j) {
             EXPECT_TRUE(j["data"]["book"]["bid"].is_number());
             // l is the number of chapters asked for: l=5 gives five, while l=-1 below gives all
             // 20.
             EXPECT_EQ(j["data"]["chapters"].size(), 5u);
         }},
        {ServiceRole::LeiDian,
         "/api/search/appNovelChapter?bid=" + ld.id + "&chapter_detail=1&from=leidan&l=-1&s=0&src=leidain",
         [&](const Json& j) { EXPECT_EQ(j["data"]["chapters"].size(), 20u); }},
        {ServiceRole::LeiDian,
         "/api/search/appNovelList?from=list_kehuan&n=20&q=%E7%8E%84%E5%B9%BB&s=0&src=leidain",
         [&](const Json& j) { EXPECT_FALSE(j["data"].empty()); }},
        {ServiceRole::LeiDian,
         "/api/search/appNovelContent?bid=" + ld.id + "&chapter_detail=1&cidx=1&from=detail&l=1&src=leidain",
         [&](const Json& j) { EXPECT_FALSE(j["data"]["chapter"][0]["content"].get<std::string>().empty()); }},
        {ServiceRole::StoreLookup, "/lookup?id=1050000000",
         [&](const Json& j) { EXPECT_EQ(j["results"][0]["version"], "1.0.0"); }},
    };
    for (const auto& c : cases) {
        // The trace names the failing target in every failed expectation of that case's check.
        SCOPED_TRACE(c.target);
        Json j = getJson(c.role, c.target);
        // ASSERT rather than EXPECT: running the checks on a discarded value would only add noise.
        ASSERT_FALSE(j.is_discarded());
        c.check(j);
    }

    // Source-3 chapter text: GB18030, a JSON head closed by "}]}", then the text; every fifth
    // chapter in three pieces, the text closed by "}]}" and a tail.
    for (const int cmd : {2, 5}) {
        // Chapter 2 takes the plain shape, and chapter 5, a multiple of five, takes the
        // three-piece shape.
        SCOPED_TRACE(cmd);
        const std::string n = std::to_string(cmd);
        auto res = get(ServiceRole::SouGou, "/api/app/chapter?cmd=" + n + "&id=" + sg.id +
                                                "&md=" + sg.secondId + "&null=cmd=" + n + "&url=http://x/" +
                                                n + ".html&url=http://x/" + n + ".html");
        ASSERT_TRUE(res);
        // The body is GB18030 with no Content-Type check, so the conversion is done here and must
        // succeed.
        auto text = services::fromGb18030(res->body);
        ASSERT_TRUE(text);
        auto split = text->find("}]}");
        ASSERT_NE(split, std::string::npos);
        const auto close = text->find("}]}", split + 3);
        // When no second marker exists, close is npos and the minimum is the text size, so text
        // must follow the head. When one exists, text must lie between the two markers.
        EXPECT_GT(std::min(close, text->size()), split + 3);
        EXPECT_EQ(close != std::string::npos, cmd == 5);
        if (close != std::string::npos) {
            // After the closing marker comes exactly the JSON tail naming the next cmd, which for
            // cmd 5 is "6".
            EXPECT_EQ(text->substr(close + 3), R"({"nextcmd":"6"})");
        }
    }

    auto cover = get(ServiceRole::Covers, "/5/" + zs.id + ".png");
    ASSERT_TRUE(cover);
    // A cover must begin with the eight-byte PNG signature.
    EXPECT_EQ(cover->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(StandInServicesTest, UnknownBooksAndPagesAre404) {
    // Covers an unknown book id, a known id with a wrong second id, a chapter of an unknown book
    // and a path no endpoint serves.
    for (auto [role, target] : std::vector<std::pair<ServiceRole, std::string>>{
             {ServiceRole::ZhuiShu, "/book/5f00000000000000000000ff"},
             {ServiceRole::SouGou, "/api/app/menu?id=3000000020&md=wrong"},
             {ServiceRole::ZhuiShuChapter,
              "/chapter/http://vip.zhuishu.test/5f0000000000000000000020/1.html"},
             {ServiceRole::YiSou, "/nothing"}}) {
        auto res = get(role, target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
    }
}

TEST_F(StandInServicesTest, CompressesOnlyWhenTheRequestAcceptsIt) {
    // The Large book's table of contents is long and repetitive, so its compressed form is far
    // smaller than the plain one.
    std::string target = "/mix-toc/" + fixed(5, FixedBook::Large).id;
    auto plain = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(plain);
    // A request without Accept-Encoding gets the plain body.
    EXPECT_FALSE(plain->has_header("Content-Encoding"));

    for (std::string accept : {"gzip", "gzip, deflate", "deflate"}) {
        auto res = get(ServiceRole::ZhuiShu, target, {{"Accept-Encoding", accept}});
        ASSERT_TRUE(res);
        // gzip wins whenever it is offered, as in "gzip, deflate"; deflate is used only when it is
        // the sole choice.
        std::string expected = accept == "deflate" ? "deflate" : "gzip";
        EXPECT_EQ(res->get_header_value("Content-Encoding"), expected) << accept;
        // The compressed body must be under a third of the plain size, so a body merely labelled
        // as compressed fails.
        EXPECT_LT(res->body.size(), plain->body.size() / 3);
        // gunzip is expected to undo both the gzip and the deflate answers back to the plain body.
        EXPECT_EQ(services::gunzip(res->body), plain->body) << accept;
    }
}

TEST(CodecTest, EachCompressionStartsAfreshOnTheSameThread) {
    // The compressors are kept per thread: nothing of one answer may leak into the next.
    const std::string first(3000, 'a');
    const std::string second = "第二个答案，完全不同。" + std::string(500, 'z');
    for (int round = 0; round < 2; ++round) {
        // The order first, second, first, run twice, makes a state left over from a longer or
        // different text show up in the next result.
        for (const std::string* text : {&first, &second, &first}) {
            const std::string gzipped = services::gzipCompress(*text);
            ASSERT_GE(gzipped.size(), 2u);
            // 0x1f is the first byte of the gzip header, so the output is a gzip stream and not a
            // raw deflate stream.
            EXPECT_EQ(static_cast<unsigned char>(gzipped[0]), 0x1f);
            EXPECT_EQ(services::gunzip(gzipped), *text);
            EXPECT_EQ(services::gunzip(services::deflateCompress(*text)), *text);
        }
    }
    // The empty string must survive a round trip.
    EXPECT_EQ(services::gunzip(services::gzipCompress("")), "");
}

TEST_F(StandInServicesTest, SouGouDetailIsGb18030OfTheSameJson) {
    // The Special book's title and chapter names carry quotes, ampersands, hashes, pipes and a
    // carriage return, which the JSON must keep through GB18030 encoding.
    const auto& book = fixed(3, FixedBook::Special);
    auto res = get(ServiceRole::SouGou, "/api/app/menu?id=" + book.id + "&md=" + book.secondId);
    ASSERT_TRUE(res);
    // Bytes that are not valid UTF-8 show the answer really is GB18030 and not UTF-8 text labelled
    // otherwise.
    EXPECT_FALSE(services::isValidUtf8(res->body));
    auto utf8 = services::fromGb18030(res->body);
    ASSERT_TRUE(utf8);
    Json j = Json::parse(*utf8, nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["book"]["book"], "刀&剑#\"双'绝'\"");
    EXPECT_EQ(j["chapter"][2]["name"], "第3章 甲|||乙\r丙");
}

TEST_F(StandInServicesTest, RecordsHeaderFieldsInArrivalOrderAsSpelt) {
    // Sent raw because httplib would reorder, add or respell header fields; "content-Type" keeps
    // its odd case on purpose.
    std::string request = "GET /book/" + fixed(5, FixedBook::Small).id +
                          " HTTP/1.1\r\n"
                          "Host: api.zhuishu.test\r\n"
                          "Accept-Encoding: gzip\r\n"
                          "X-User-Agent: ZhuiShuShenQi/3.58\r\n"
                          "User-Agent: ZhuiShuShenQi/3.58\r\n"
                          "content-Type: text/plain; charset=GBK\r\n"
                          "Connection: close\r\n"
                          "Accept: */*\r\n\r\n";
    std::string answer = rawExchange(stub().port(ServiceRole::ZhuiShu), request);
    // Connection: close in the request lets rawExchange end when the server closes.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n"));

    auto sent = stub().requests().last(ServiceRole::ZhuiShu);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->target, "/book/" + fixed(5, FixedBook::Small).id);
    std::vector<std::string> names = {"Host",         "Accept-Encoding", "X-User-Agent", "User-Agent",
                                      "content-Type", "Connection",      "Accept"};
    // The log keeps names in arrival order and with the spelling the client used.
    EXPECT_EQ(sent->headerNames(), names);
    // Lookup by name ignores case, so "CONTENT-TYPE" finds "content-Type".
    EXPECT_EQ(sent->header("CONTENT-TYPE"), "text/plain; charset=GBK");
}

TEST_F(StandInServicesTest, EachFaultKindReachesTheWire) {
    const std::string target = "/book/" + fixed(5, FixedBook::Standard).id;
    // Each failNext below arms one fault for the next request only; the final count checks that
    // every one was used up.
    auto& faults = stub().faults();
    const int port = stub().port(ServiceRole::ZhuiShu);
    const std::string raw =
        "GET " + target + " HTTP/1.1\r\nHost: api.zhuishu.test\r\nConnection: close\r\n\r\n";

    // The Status fault answers with the given status.
    faults.failNext(1, {FaultKind::Status, 404});
    auto res = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);

    // The Html fault answers 200 with an HTML page in place of the expected JSON.
    faults.failNext(1, {FaultKind::Html});
    res = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(res->body.starts_with("<!DOCTYPE html>"));

    // Garble gives bytes that are neither valid UTF-8, nor GB18030, nor JSON.
    faults.failNext(1, {FaultKind::Garble});
    res = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(res);
    EXPECT_FALSE(services::isValidUtf8(res->body));
    EXPECT_FALSE(services::fromGb18030(res->body));
    EXPECT_TRUE(Json::parse(res->body, nullptr, false).is_discarded());

    // Truncate with 10 sends only 10 body bytes after the head. The head must not announce a
    // length of 10, so the reader sees a body cut short.
    faults.failNext(1, {FaultKind::Truncate, 200, 0, 10});
    std::string truncated = rawExchange(port, raw);
    auto headEnd = truncated.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // The body length is the answer size minus the head and the 4 bytes of the blank line ending
    // it.
    EXPECT_EQ(truncated.size() - headEnd - 4, 10u);
    EXPECT_EQ(truncated.find("Content-Length: 10\r\n"), std::string::npos);

    faults.failNext(1, {FaultKind::Drop});
    // Drop closes the connection without sending a byte.
    EXPECT_EQ(rawExchange(port, raw), "");

    // A delay longer than the client waits shows as the client's time-out. (The stand-in's stop
    // cuts the delay short.)
    faults.failNext(1, {FaultKind::Delay, 200, 30.0});
    httplib::Client slow("127.0.0.1", port);
    // A read time-out of 200000 microseconds (0.2 s) is far shorter than the armed delay, so the
    // Get fails.
    slow.set_read_timeout(0, 200000);
    EXPECT_FALSE(slow.Get(target));

    // Every fault was used up: the next request is answered normally.
    EXPECT_EQ(faults.pending(), 0u);
    res = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Seven requests were sent and all seven are logged, including the dropped and the timed-out
    // ones.
    EXPECT_EQ(stub().requests().forRole(ServiceRole::ZhuiShu).size(), 7u);
}

// The faults that a reader could take for good answers: the real body under a failing status, a
// replaced body under any status, and a compressed body cut short in an answer that is otherwise
// well formed (its Content-Length matches, the connection stays open for the next request).
TEST_F(StandInServicesTest, FaultsThatLookLikeGoodAnswers) {
    const std::string target = "/book/" + fixed(5, FixedBook::Standard).id;
    auto& faults = stub().faults();
    const httplib::Headers gzip = {{"Accept-Encoding", "gzip"}};
    // The real gzip answer, taken before any fault is armed, is the reference for the faults
    // below.
    auto real = get(ServiceRole::ZhuiShu, target, gzip);
    ASSERT_TRUE(real);
    const std::optional<std::string> realText = services::gunzip(real->body);
    ASSERT_TRUE(realText);

    faults.failNext(1, {.kind = FaultKind::WrongStatus, .status = 503});
    auto res = get(ServiceRole::ZhuiShu, target, gzip);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    // WrongStatus keeps the real body under the failing status, so gunzip gives back the real
    // text.
    EXPECT_EQ(services::gunzip(res->body), realText);

    // The Body fault replaces the body and the status together.
    faults.failNext(1, {.kind = FaultKind::Body, .status = 502, .body = R"({"ok":true})"});
    res = get(ServiceRole::ZhuiShu, target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
    EXPECT_EQ(res->body, R"({"ok":true})");

    auto client = clientOf(stub().port(ServiceRole::ZhuiShu));
    // Keep-alive lets the next Get reuse the connection, showing that the cut answer left it in a
    // usable state.
    client->set_keep_alive(true);
    httplib::Headers headers = gzip;
    headers.emplace("Host", std::string(services::hostName(ServiceRole::ZhuiShu)));
    // Cut keeps the first 20 bytes of the compressed body and sets Content-Length to match, so the
    // answer parses as complete while its gzip stream is broken.
    faults.failNext(1, {.kind = FaultKind::Cut, .keepBytes = 20});
    res = client->Get(target, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, real->body.substr(0, 20));
    EXPECT_EQ(res->get_header_value("Content-Length"), "20");
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
    // The fault was used up, so the same connection now carries the whole real body.
    res = client->Get(target, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, real->body);

    // Without content encoding, whatever the request accepts, the cut shortens the text itself.
    faults.failNext(1, {.kind = FaultKind::Cut, .keepBytes = 20, .uncompressed = true});
    res = client->Get(target, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, realText->substr(0, 20));
    EXPECT_EQ(res->get_header_value("Content-Length"), "20");
    EXPECT_FALSE(res->has_header("Content-Encoding"));
    EXPECT_EQ(faults.pending(), 0u);
}

TEST_F(StandInServicesTest, FaultRulesMatchPathRoleAndCount) {
    auto& faults = stub().faults();
    const std::string toc = "/mix-toc/" + fixed(5, FixedBook::Small).id;
    const std::string info = "/book/" + fixed(5, FixedBook::Small).id;
    // A rule for path prefix "/mix-toc/" on the ZhuiShu role; with -1 as the count it held for all
    // three requests below.
    faults.failPath("/mix-toc/", {FaultKind::Status, 503}, -1, ServiceRole::ZhuiShu);
    // Two 500s limited to LeiDian: the ZhuiShu requests in between do not use them up.
    faults.failNext(2, {FaultKind::Status, 500}, ServiceRole::LeiDian);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get(ServiceRole::ZhuiShu, toc)->status, 503);
        // Only targets under the prefix fail; "/book/" on the same role answers normally.
        EXPECT_EQ(get(ServiceRole::ZhuiShu, info)->status, 200);
    }
    std::string leiDian = "/api/search/appNovelChapter?bid=" + fixed(6, FixedBook::Small).id + "&l=5&s=0";
    EXPECT_EQ(get(ServiceRole::LeiDian, leiDian)->status, 500);
    EXPECT_EQ(get(ServiceRole::LeiDian, leiDian)->status, 500);
    // The third LeiDian request, after two were used, gets the normal answer.
    EXPECT_EQ(get(ServiceRole::LeiDian, leiDian)->status, 200);

    // clear removes the path rule, which would otherwise never run out.
    faults.clear();
    EXPECT_EQ(get(ServiceRole::ZhuiShu, toc)->status, 200);
}

TEST_F(StandInServicesTest, ControlEndpointDrivesFaultsGrowthAndTheRequestLog) {
    const auto& growing = fixed(5, FixedBook::Growing);
    // Control answers are plain JSON; a failed call gives a null Json so the expectations after it
    // fail without crashing.
    auto control = [&](const std::string& target) {
        auto res = get(ServiceRole::Control, target);
        EXPECT_TRUE(res && res->status == 200) << target;
        return res ? Json::parse(res->body, nullptr, false) : Json();
    };

    // The Growing book starts with 10 chapters, as the reset check at the end confirms; growing by
    // 3 gives 13.
    EXPECT_EQ(control("/books/grow?source=5&id=" + growing.id + "&by=3")["chapters"], 13);
    // Growth shows at once in the served table of contents.
    EXPECT_EQ(getJson(ServiceRole::ZhuiShu, "/mix-toc/" + growing.id)["mixToc"]["chapters"].size(), 13u);

    // Fault rules can be added over HTTP with kind, status, role, path prefix and count.
    control("/faults/add?kind=status&status=404&role=zhuishu&path=/mix-toc/&times=1");
    EXPECT_EQ(get(ServiceRole::ZhuiShu, "/mix-toc/" + growing.id)->status, 404);

    control("/store/version?set=2.1.0");
    EXPECT_EQ(getJson(ServiceRole::StoreLookup, "/lookup?id=1")["results"][0]["version"], "2.1.0");

    // The log holds the two ZhuiShu requests made so far; the faulted 404 one, at index 1, is
    // logged too.
    Json log = control("/requests?role=zhuishu");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["target"], "/mix-toc/" + growing.id);
    // Headers are logged as [name, value] pairs.
    EXPECT_NE(std::find(log[1]["headers"].begin(), log[1]["headers"].end(),
                        Json::array({"Host", "api.zhuishu.test"})),
              log[1]["headers"].end());

    // keep=5 and uncompressed=1 mirror keepBytes and uncompressed of a Cut fault; without times
    // the rule holds for every matching request.
    control("/faults/add?kind=cut&keep=5&uncompressed=1&role=zhuishu&path=/book/");
    const auto cut = get(ServiceRole::ZhuiShu, "/book/" + growing.id, {{"Accept-Encoding", "gzip"}});
    const auto whole = get(ServiceRole::ZhuiShu, "/book/" + growing.id);
    ASSERT_TRUE(cut && whole);
    // Even a request that accepts gzip gets the first 5 bytes of the plain text. The plain request
    // is cut the same way, so both bodies hold those same 5 bytes.
    EXPECT_EQ(cut->body, whole->body.substr(0, 5));

    // Reset clears the log, the growth and the stored version together.
    control("/reset");
    EXPECT_EQ(stub().requests().count(), 0u);
    EXPECT_EQ(stub().library().chapterCount(growing), 10);
    EXPECT_EQ(stub().answers().storeVersion(), "1.0.0");
}

TEST_F(StandInServicesTest, HostsFileMapsEveryOutsideHostAndIsInTheEnvironment) {
    const char* env = std::getenv("MOYE_HOSTS");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(std::string(env), hostsPath());
    std::string plist = stub().hostsPlist();
    for (ServiceRole role : services::kAllRoles) {
        // Each entry must match byte for byte, tab indent included, mapping the role's host name
        // to the loopback address and that role's port.
        std::string entry = "<key>" + std::string(services::hostName(role)) +
                            "</key>\n\t<string>127.0.0.1:" + std::to_string(stub().port(role)) + "</string>";
        EXPECT_NE(plist.find(entry), std::string::npos) << services::roleName(role);
    }
    EXPECT_EQ(url(ServiceRole::LeiDian, "/x"), "http://api.leidian.test/x");
}

TEST(HostsFileTest, TheBundledHostsFileIsTheDefaultStandIns) {
    // The application reads resources/Hosts.plist when $MOYE_HOSTS is unset; moye-services with its
    // default port base must serve exactly those addresses under exactly those names.
    std::ifstream in(std::string(MOYE_SOURCE_DIR) + "/resources/Hosts.plist", std::ios::binary);
    std::stringstream bundled;
    bundled << in.rdbuf();
    // Exact equality: any change to the roles, names or default port base must also be made in the
    // bundled file.
    EXPECT_EQ(bundled.str(), services::StandInServices::hostsPlistFor(services::kDefaultPortBase));
}

TEST(SampleLibraryTest, SameSeedSameBooksAndFixedBooksOnEverySource) {
    // Two libraries built the same way must hold the same books; one built with seed 7 must
    // differ.
    SampleLibrary a;
    SampleLibrary b;
    SampleLibrary other(7);
    ASSERT_EQ(a.books().size(), b.books().size());
    for (size_t i = 0; i < a.books().size(); ++i) {
        EXPECT_EQ(a.books()[i].id, b.books()[i].id);
        EXPECT_EQ(a.chapterTitle(a.books()[i], 1), b.chapterTitle(b.books()[i], 1));
    }
    // Only the last book is compared, as a generated one that the seed should change.
    EXPECT_NE(a.books().back().id, other.books().back().id);

    int largest = 0;
    int smallest = 1 << 30;
    // Every source has its Large book of 3000 chapters and its Small book with the same title.
    for (int source : services::kSources) {
        EXPECT_EQ(a.fixed(source, FixedBook::Large).baseChapters, 3000);
        EXPECT_EQ(a.fixed(source, FixedBook::Small).title, "三章小书");
        for (const auto* book : a.booksOfSource(source)) {
            largest = std::max(largest, book->baseChapters);
            smallest = std::min(smallest, book->baseChapters);
        }
    }
    EXPECT_EQ(largest, 3000);
    // Across all sources no book has more than 3000 or fewer than 1 chapter.
    EXPECT_EQ(smallest, 1);
    // Chapter text carries watermark lines for the cleaner.
    bool advertising = false;
    // At least one paragraph of the first chapter must be flagged as advertising.
    for (const auto& p : a.chapterParagraphs(a.fixed(1, FixedBook::Standard), 1)) {
        advertising = advertising || p.advertising;
    }
    EXPECT_TRUE(advertising);
}

TEST(SampleLibraryTest, LongChaptersForOneBookUntilReset) {
    SampleLibrary library;
    const auto& book = library.fixed(1, FixedBook::Large);
    const auto& other = library.fixed(5, FixedBook::Large);
    const auto textOf = [&](const services::SampleBook& b, int chapter) {
        std::string text;
        for (const auto& p : library.chapterParagraphs(b, chapter)) {
            // Advertising paragraphs are marked "ad:" so a change in which paragraphs are flagged
            // also changes the text compared.
            text += (p.advertising ? "ad:" : "") + p.text + "\n";
        }
        return text;
    };
    const auto textBytes = [&](const services::SampleBook& b, int chapter) {
        std::size_t bytes = 0;
        for (const auto& p : library.chapterParagraphs(b, chapter)) {
            // Only non-advertising text counts toward the chapter size.
            bytes += p.advertising ? 0 : p.text.size();
        }
        return bytes;
    };
    const std::string generated = textOf(book, 7);
    const std::size_t otherBytes = textBytes(other, 7);
    // Before the size is set, a chapter holds under 3000 bytes of text, so the 5000 below is a
    // real change.
    ASSERT_LT(textBytes(book, 7), 3000u);

    library.setChapterBytes(book, 5000);
    // The first, a middle and the last of the 3000 chapters all reach the new size.
    for (int chapter : {1, 7, 3000}) {
        EXPECT_GE(textBytes(book, chapter), 5000u) << chapter;
    }
    // The same on every request, and only for that book.
    EXPECT_EQ(textOf(book, 7), textOf(book, 7));
    EXPECT_NE(textOf(book, 7), generated);
    // Setting the size for one book leaves the other Large book's chapter unchanged.
    EXPECT_EQ(textBytes(other, 7), otherBytes);

    library.resetGrowth();
    // resetGrowth brings back exactly the text first generated.
    EXPECT_EQ(textOf(book, 7), generated);
}

}  // namespace

namespace {

// Escapes every byte, even ASCII letters, as % and two upper-case hex digits; "a" gives "%61". The
// buffer holds those three characters and the terminating NUL.
std::string percentEscaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
    }
    return out;
}

}  // namespace

// One hit list per source: a filtered title after every second book, pages that tile it, and the
// shapes the application's search results read.
TEST_F(StandInServicesTest, SearchesPageTheSameHitsWithFilteredTitlesBetween) {
    const std::string xianxia = "%E4%BB%99%E4%BE%A0";  // 仙侠
    const std::string xiuzhen = "%E4%BF%AE%E7%9C%9F";  // 修真, a genre word for 仙侠
    auto zhuiShu = [&](const std::string& q, int start) {
        return getJson(ServiceRole::ZhuiShu,
                       "/book/fuzzy-search?query=" + q + "&limit=20&start=" + std::to_string(start))["books"];
    };
    // The query by category name must give at least one group of three, so that the filtered slot
    // at index 2 exists.
    Json byCategory = zhuiShu(xianxia, 0);
    ASSERT_GE(byCategory.size(), 3u);
    Json byGenreWord = zhuiShu(xiuzhen, 0);
    // The genre word must give the same hits in the same order as the category name.
    ASSERT_EQ(byGenreWord.size(), byCategory.size());
    for (size_t i = 0; i < byCategory.size(); ++i) {
        EXPECT_EQ(byGenreWord[i]["_id"], byCategory[i]["_id"]);
    }
    for (size_t i = 0; i < byCategory.size(); ++i) {
        std::string title = byCategory[i]["title"];
        // Indices 2, 5, 8 and so on hold the filtered titles, and no other index does.
        EXPECT_EQ(i % 3 == 2, title.find("艳史") != std::string::npos) << i << " " << title;
    }
    EXPECT_TRUE(zhuiShu("%E6%97%A0%E6%AD%A4%E4%B9%A6", 0).empty());  // 无此书
    // Starting at 200, ten pages of 20 in, lies past the last hit and gives nothing.
    EXPECT_TRUE(zhuiShu(xianxia, 20 * 10).empty());

    // A third of the generated books come with the bare cover address.
    int bare = 0;
    for (const services::SampleBook* b : stub().library().booksOfSource(5)) {
        // Skips the fixed books and keeps the generated ones whose id hash is divisible by 3, the
        // third expected to carry the bare cover address.
        if (SampleLibrary::isFixed(*b) || services::hashOf(b->id) % 3 != 0) {
            continue;
        }
        // Each chosen book is searched by its own title, escaped byte by byte.
        for (const auto& hit : zhuiShu(percentEscaped(b->title), 0)) {
            if (hit["_id"] == b->id) {
                EXPECT_EQ(hit["cover"], stub().library().coverAddress(*b));
                ++bare;
            }
        }
    }
    EXPECT_GT(bare, 0);

    Json yiSou =
        getJson(ServiceRole::YiSou, "/api/bookapp/search.m?word=" + xianxia +
                                        "&type=0&sort_type=0&page_id=1&count=2&cid=eef_")["all_book_items"];
    Json yiSou2 =
        getJson(ServiceRole::YiSou, "/api/bookapp/search.m?word=" + xianxia +
                                        "&type=0&sort_type=0&page_id=2&count=2&cid=eef_")["all_book_items"];
    ASSERT_EQ(yiSou.size(), 2u);
    ASSERT_FALSE(yiSou2.empty());
    // Page 2 must start with a book other than page 1's first.
    EXPECT_NE(yiSou[0]["gid"], yiSou2[0]["gid"]);
    EXPECT_TRUE(yiSou[0]["status"] == "完本" || yiSou[0]["status"] == "连载");

    Json leiDian = getJson(ServiceRole::LeiDian,
                           "/api/search/appNovelList?from=main&n=10&q=%E7%AB%A0"  // 章
                           "&s=0&src=leidain")["data"];
    ASSERT_GE(leiDian.size(), 2u);
    // LeiDian hit names carry <em> highlighting around the query.
    EXPECT_NE(std::string(leiDian[0]["name"]).find("<em>"), std::string::npos);
    EXPECT_TRUE(leiDian[0]["status"].is_number());
    // The first hit's status is a number and the second's a string, so the reader must take both
    // shapes.
    EXPECT_TRUE(leiDian[1]["status"].is_string());

    Json souGou = getJson(ServiceRole::SouGou, "/ajax/search?keyword=" + xianxia + "&json=1&p=1");
    ASSERT_TRUE(souGou.is_array());
    ASSERT_FALSE(souGou.empty());
    // The bookMd of a SouGou hit must equal the second id the library derives for source 3 from
    // the hit's id.
    EXPECT_EQ(souGou[0]["bookMd"], SampleLibrary::secondIdFor(3, std::string(souGou[0]["id"])));
}
