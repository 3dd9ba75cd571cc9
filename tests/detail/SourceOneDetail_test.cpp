// The first service's detail screen: what one answer shows, the covers, the latest chapter and the
// failed loads, against the stand-in service.
#include "CoverImage.h"
#include "DetailFixture.h"
#include "core/MainStoryboard.h"
#include "detail/BookDetailViewController.h"
#include "platform/foundation/Json.h"
#include "platform/kit/ImageLoader.h"
#include "sources/text/HtmlText.h"

using services::Fault;
using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

class SourceOneDetailTest : public DetailFixture {
protected:
    void SetUp() override {
        DetailFixture::SetUp();
        m_book = stub().library().find(1, services::SampleLibrary::fixedId(1, FixedBook::Standard));
        ASSERT_TRUE(m_book);
        kit::ImageLoader::shared().clearMemory();
    }

    std::shared_ptr<BookDetailViewController> openScreen(const std::string& name = "墨页试读") {
        auto screen = std::dynamic_pointer_cast<BookDetailViewController>(
            mainStoryboard().instantiate(BookDetailViewController::kSceneIdentifier));
        EXPECT_TRUE(screen);
        screen->bookName = name;
        screen->detailListUrl = stub().library().catalogueAddress(*m_book);
        kit::HUD::clearHistory();
        navigation().pushViewController(screen, false);
        ui().pump();
        waitLoaded([&] { return screen->isShown() || screen->isFailed(); });
        return screen;
    }
    // Answers the next detail request with `body`.
    void answerDetailWith(const std::string& body) {
        stub().faults().failPath("gid=", Fault{FaultKind::Body, 200, 0, {}, body}, 1, ServiceRole::WebSearch);
    }

    const services::SampleBook* m_book = nullptr;
};

TEST_F(SourceOneDetailTest, TheAnswerFillsTheScreenAndMissingValuesShowTheirStandIns) {
    const std::string group =
        R"([{"text":"第一章","href":"http://www.shuwu.test/1.html","cid":"1","index":"1"},)"
        R"({"text":"末章","href":"http://www.shuwu.test/2.html","cid":"2","index":"2"}])";
    struct Case {
        const char* name;
        std::optional<std::string> body;  // nothing: the stand-in's own answer
        const char* author;
        const char* category;
        const char* source;
        const char* latest;
        std::optional<std::string> summary;
    };
    const std::string host = "来源：" + ServiceHosts::hostName(ServiceHosts::Host::WebSearch);
    const std::vector<Case> cases = {
        {"missing keys", R"({"data":{"title":"t","group":)" + group + "}}", "作者：未知", "未知 | 未知",
         host.c_str(), "末章", "暂无"},
        {"null and numbers where text is expected",
         R"({"data":{"author":null,"category":5,"status":"","site":"","summary":null,)"
         R"("last_chapter_title":null,"group":)" +
             group + "}}",
         "作者：未知", "未知 | 未知", host.c_str(), "末章", "暂无"},
        {"every value",
         R"({"data":{"author":"甲","category":"玄幻","status":"连载","site":"m.site.test",)"
         R"("summary":"<p>一&amp;二</p>","last_chapter_title":"第二章 终","group":)" +
             group + "}}",
         "作者：甲", "玄幻 | 连载", "来源：m.site.test", "第二章 终", "<p>一&amp;二</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body) {
            answerDetailWith(*c.body);
        }
        auto screen = openScreen("开书名");
        ASSERT_TRUE(screen->isShown());
        EXPECT_EQ(screen->title(), "图书详情");
        EXPECT_EQ(screen->booksName->text(), "开书名");
        EXPECT_EQ(screen->booksAuthor->text(), c.author);
        EXPECT_EQ(screen->booksCategory->text(), c.category);
        EXPECT_EQ(screen->booksStatus->text(), c.source);
        EXPECT_EQ(screen->zuiXinhapterLabel->text(), c.latest);
        EXPECT_EQ(screen->booksSummary->text(),
                  *c.summary == "暂无" ? *c.summary : HtmlText::plainText(*c.summary));
        EXPECT_EQ(screen->btnHuanCunload->currentTitle(), "缓存全本");
        EXPECT_TRUE(screen->btnReadBook->isUserInteractionEnabled());
        EXPECT_TRUE(screen->middleView->isUserInteractionEnabled());
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST_F(SourceOneDetailTest, FailedLoadsGreyAndDisableTheButtons) {
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        const char* message;
    };
    auto body = [](std::string text) { return Fault{FaultKind::Body, 200, 0, {}, std::move(text)}; };
    const Case cases[] = {
        {"not UTF-8", body("{\"data\":{\"title\":\"\xff\xfe\",\"group\":[{\"text\":\"a\"}]}}"),
         BookDetailViewController::kLoadFailed},
        {"not JSON", body("<html></html>"), BookDetailViewController::kLoadFailed},
        {"empty object", body("{}"), BookDetailViewController::kLoadFailed},
        {"root is an array", body("[1]"), BookDetailViewController::kLoadFailed},
        {"data is an array", body(R"({"data":[{"group":[1]}]})"), BookDetailViewController::kLoadFailed},
        {"null group", body(R"({"data":{"group":null}})"), BookDetailViewController::kLoadFailed},
        {"empty group", body(R"({"data":{"group":[]}})"), BookDetailViewController::kLoadFailed},
        {"dropped", Fault{FaultKind::Drop}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub().faults().failPath("gid=", *c.fault, -1, ServiceRole::WebSearch);
        auto screen = openScreen();
        stub().faults().clear();
        ASSERT_TRUE(screen->isFailed());
        const auto shown = kit::HUD::history();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().kind, kit::HUDKind::Error);
        if (c.message) {
            EXPECT_EQ(shown.back().text, c.message);
        } else {
            EXPECT_TRUE(shown.back().text == "详情加载失败" || shown.back().text == "请检查您的网络")
                << shown.back().text;
        }
        for (ui::Button* button :
             {screen->btnReadBook, screen->btnHuanCunload, screen->btnMuluButton, screen->btnShareButton}) {
            EXPECT_FALSE(button->isEnabled());
        }
        EXPECT_FALSE(screen->middleView->isUserInteractionEnabled());
        // The buttons are drawn grey.
        ui().wait(1.2);
        const gfx::ImagePtr shot = ui().screenshot();
        const gfx::Rect r =
            screen->btnHuanCunload->convertRectToView(screen->btnHuanCunload->bounds(), nullptr);
        EXPECT_TRUE(
            UiDriver::near(UiDriver::pixelAt(shot, {r.x() + 4, r.midY()}), gfx::Color::gray(0.5), 0.05));
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST_F(SourceOneDetailTest, CoversAreAskedWithPlainAmpersandsAndTinyOnesAreNoCover) {
    // The stand-in's own answer writes its cover address with "&amp;".
    auto screen = openScreen();
    ASSERT_TRUE(
        testsupport::runUntil([&] { return !stub().requests().forRole(ServiceRole::Covers).empty(); }));
    const std::string asked = stub().requests().forRole(ServiceRole::Covers).back().target;
    EXPECT_EQ(asked.find("&amp;"), std::string::npos) << asked;
    EXPECT_NE(asked.find("&h=160"), std::string::npos) << asked;
    navigation().popViewController(false);
    ui().pump();

    const gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    int round = 0;
    for (auto [width, height, real] :
         {std::tuple{10, 10, false}, std::tuple{11, 1, true}, std::tuple{90, 120, true}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // A cover address of its own each time, so that nothing is taken from a cache.
        const std::string cover =
            stub().library().coverAddress(*m_book) + "?round=" + std::to_string(++round);
        answerDetailWith(R"({"data":{"title":"t","coverImage":")" + cover +
                         R"(","group":[{"text":"a","href":"http://x.test/1.html","cid":"1","index":"1"}]}})");
        stub().faults().failPath(
            "round=", Fault{FaultKind::Body, 200, 0, {}, services::coverPng(7, width, height)}, 1,
            ServiceRole::Covers);
        const std::size_t before = stub().requests().forRole(ServiceRole::Covers).size();
        auto shown = openScreen();
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return stub().requests().forRole(ServiceRole::Covers).size() > before; }));
        ui().wait(0.5);
        testsupport::runUntil([&] { return shown->bookCoverImageView->image() != placeholder; },
                              real ? 5 : 0.5);
        const gfx::ImagePtr image = shown->bookCoverImageView->image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image == placeholder, !real);
        if (real) {
            EXPECT_EQ(image->size().width, width);
            EXPECT_EQ(image->size().height, height);
        }
        navigation().popViewController(false);
        ui().pump();
    }
}

TEST(SourceOneDetail, LatestChapterAndAddressKey) {
    struct Latest {
        ns::Value index;
        std::size_t count;
        std::size_t chapter;
    };
    const Latest latest[] = {
        {ns::Value("57"), 40, 39},    {ns::Value(57), 40, 39},  {ns::Value("57"), 100, 57},
        {ns::Value(57), 100, 57},     {ns::Value(), 100, 99},   {ns::Value("x12"), 100, 0},
        {ns::Value("12章"), 100, 12}, {ns::Value(-3), 100, 99}, {ns::Value("0"), 1, 0},
    };
    for (const Latest& c : latest) {
        EXPECT_EQ(BookDetailViewController::latestChapter(c.index, c.count), c.chapter)
            << c.index.description() << " of " << c.count;
    }
    const std::pair<const char*, const char*> keys[] = {
        {"http://m.search.test/tc?gid=1", "m.search.test"},
        {"https://m.search.test/tc?gid=1", "https:"},
        {"plain", "plain"},
        {"see http://a.test/b", "p:"},
        {"http://only.test", "only.test"},
    };
    for (const auto& [path, key] : keys) {
        EXPECT_EQ(BookDetailViewController::interceptionLink(path), key) << path;
    }
}
