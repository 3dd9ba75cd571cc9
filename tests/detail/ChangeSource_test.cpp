// The change-of-source list over the stand-in first service: what it asks, what it lists, and what
// a choice hands back to the reading screen.
#include <filesystem>

#include "DetailFixture.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/MainStoryboard.h"
#include "detail/ChangeBookSourceTableViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "support/DownloadBooks.h"

using services::Fault;
using services::FaultKind;
using services::FixedBook;
using services::ServiceRole;

namespace {

// Stands in for the reading screen: presents the list and records what it is handed.
class ReaderStandIn : public ui::ViewController, public ChangeSourceLookBookDelegate {
public:
    // Keeps every chapter record handed back, in arrival order, so a test can check both how many
    // choices reached the reading screen and what each one held.
    void changeSourceData(const ns::Value& chapter) override { received.push_back(chapter); }
    std::vector<ns::Value> received;
};

// Site names of the sample library; the tests take index 0 as the book's own site, named on the
// recommended row, and indices 1 to 3 as the other sites listed after it.
const std::vector<std::string>& sites() {
    return services::SampleLibrary::webSites();
}

}  // namespace

class ChangeSourceTest : public DetailFixture {
protected:
    // Looks up the standard fixed book of service 1 and stops the test if it is missing, since
    // every helper dereferences m_book. The already-chosen list is then emptied so a site marked
    // as tried by an earlier test does not come back grey here.
    void SetUp() override {
        DetailFixture::SetUp();
        m_book = stub().library().find(1, services::SampleLibrary::fixedId(1, FixedBook::Standard));
        ASSERT_TRUE(m_book);
        // There may be no current app state; the reset then has nothing to clear.
        if (AppState* state = AppState::current()) {
            state->session().setAlreadyChooeseSourceArry(ns::Value::array());
        }
    }

    // The catalogue entry of chapter n (from 1) as the first service lists it.
    ns::Value entry(int n) {
        // Fetches the catalogue anew on each call; n counts from 1, so entry(5) is element 4 of
        // data.group. A failed fetch records a failure and yields an empty value.
        const auto catalogue = download_support::fetchCatalogue(*m_book);
        EXPECT_TRUE(catalogue);
        return catalogue ? catalogue->detail["data"]["group"][n - 1] : ns::Value();
    }
    // The same chapter at another site, as a change-of-source record holds it.
    ns::Value atSite(int n, size_t site) {
        // Only href, cid, index and text are set; cid is fixed at "77" and index is n as text, so
        // atSite(5, 2) holds index "5" and the chapter's address at sites()[2].
        return ns::Value::dictionary(
            {{"href", ns::Value(stub().library().webChapterAddress(*m_book, n, sites()[site]))},
             {"cid", ns::Value("77")},
             {"index", ns::Value(std::to_string(n))},
             {"text", ns::Value(stub().library().chapterTitle(*m_book, n))}});
    }
    // Source 1 with the catalogue address is what open hands the list when the caller passes no
    // book.
    std::shared_ptr<BookModel> onlineBook() {
        auto book = std::make_shared<BookModel>();
        book->bookName = m_book->title;
        book->BookAuthor = m_book->author;
        book->bookSource = 1;
        book->bookDownloadWebPath = stub().library().catalogueAddress(*m_book);
        return book;
    }

    // Opens the list for chapter n as the reading screen does and waits until it has loaded.
    std::shared_ptr<ChangeBookSourceTableViewController> open(int contentType,
                                                              int n,
                                                              std::optional<ns::Value> record,
                                                              std::shared_ptr<BookModel> book = nullptr) {
        // One reader is pushed per test and reused by later opens; the list is presented from it,
        // and listClosed later inspects that presentation.
        if (!m_reader) {
            m_reader = std::make_shared<ReaderStandIn>();
            navigation().pushViewController(m_reader, false);
            ui().pump();
        }
        ChangeSourceOpening opening;
        opening.delegate = m_reader;
        opening.current_ChaptetName = stub().library().chapterTitle(*m_book, n);
        // The list is told a zero-based chapter: n = 5 sends 4, while the requests checked in the
        // first test still carry chapterIndex=5.
        opening.current_Chapter = n - 1;
        opening.contentType = contentType;
        opening.current_ChapterDic = record;
        // The record flag follows whether a record was given, so std::nullopt opens the list as
        // having none.
        opening.isHaveBookSourceRecored = record.has_value();
        opening.bookModel = book ? book : onlineBook();
        auto list = std::dynamic_pointer_cast<ChangeBookSourceTableViewController>(
            mainStoryboard().instantiate(ChangeSourceListScreen::kSceneIdentifier));
        EXPECT_TRUE(list);
        list->setOpening(opening);
        m_reader->presentViewController(std::make_shared<ui::NavigationController>(list), false);
        ui().pump();
        // Loading counts as finished once the list's hud is gone; the wait is bounded at 60, and
        // the pump afterwards lets the table lay out the loaded rows.
        EXPECT_TRUE(testsupport::runUntil([&] { return !list->hud; }, 60));
        ui().pump();
        return list;
    }

    // Yields "<no cell>" when the row has no visible cell of this type, so a wrong layout fails
    // the comparison instead of dereferencing null.
    std::string text(ChangeBookSourceTableViewController& list, int section, int row) {
        auto* cell = dynamic_cast<BookSourcesTableViewCell*>(list.tableView().cellForRow({section, row}));
        return cell ? cell->sourceLabel->text() : "<no cell>";
    }
    // A missing cell gives clear, which none of the colours these tests expect equals.
    gfx::Color color(ChangeBookSourceTableViewController& list, int section, int row) {
        auto* cell = dynamic_cast<BookSourcesTableViewCell*>(list.tableView().cellForRow({section, row}));
        return cell ? cell->sourceLabel->textColor() : gfx::Color::clear();
    }
    // Forces layout first so the table has cells to read, then flattens all sections in order; the
    // current row, when there is one, comes first.
    std::vector<std::string> rows(ChangeBookSourceTableViewController& list) {
        std::vector<std::string> all;
        ui::TableView& table = list.tableView();
        table.layoutIfNeeded();
        for (int s = 0; s < table.numberOfSections(); ++s) {
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
                all.push_back(text(list, s, r));
            }
        }
        return all;
    }
    // Whether the label of a row draws pixels of the colour (its text as it shows on screen).
    bool drawsIn(ChangeBookSourceTableViewController& list, int section, int row, const gfx::Color& ink) {
        auto* cell = dynamic_cast<BookSourcesTableViewCell*>(list.tableView().cellForRow({section, row}));
        if (!cell) {
            return false;
        }
        // Maps the label's bounds into window coordinates (a nullptr view) so they index the
        // screenshot, then samples each pixel centre, offset by 0.5, and stops at the first one
        // within 0.08 of the ink.
        const gfx::ImagePtr shot = ui().screenshot();
        const gfx::Rect r = cell->sourceLabel->convertRectToView(cell->sourceLabel->bounds(), nullptr);
        for (double y = r.y() + 0.5; y < r.maxY(); y += 1) {
            for (double x = r.x() + 0.5; x < r.maxX(); x += 1) {
                if (UiDriver::near(UiDriver::pixelAt(shot, {x, y}), ink, 0.08)) {
                    return true;
                }
            }
        }
        return false;
    }
    // True only when a reader exists and is presenting nothing, that is, once the list's
    // navigation controller has been dismissed.
    bool listClosed() { return m_reader && !m_reader->presentedViewController(); }

    const services::SampleBook* m_book = nullptr;
    std::shared_ptr<ReaderStandIn> m_reader;
};

// What the list asks and shows, by content type, record and answers.
TEST_F(ChangeSourceTest, SectionsRowsAndRequestsFollowTheBookAndTheAnswers) {
    // Text of the recommended row, which names the book's own site; the cases expect it right
    // after the current row when both appear.
    const std::string shuwu = "推荐:  " + sites()[0];
    // Six candidates: only a.test and b.test are expected as rows; the entries whose domain is
    // empty or null, whose url is missing, or whose url is empty give no row.
    const std::string replacementsBody =
        R"({"data":{"replacements":[{"domain":"a.test","url":"http://a.test/1.html","cid":"1"},)"
        R"({"domian":"b.test","url":"http://b.test/1.html"},{"domain":"","url":"http://c.test/1.html"},)"
        R"({"domain":null,"url":"http://d.test/1.html"},{"domain":"e.test"},{"domain":"f.test","url":""}]}})";
    struct Case {
        const char* name;
        int contentType;
        std::optional<size_t> recordSite;       // the site of the change-of-source record, if any
        std::optional<std::string> sitesBody;   // replaces the other-sites answer
        std::optional<std::string> detailBody;  // replaces the detail answer
        std::vector<std::string> rows;
        // 2 when the list shows a current row (an online book, or a shelf book with a record), 1
        // otherwise, as the cases below show.
        int sections;
        int requests;  // to the first service
    };
    // Requests count 2 when both the detail answer and the other-sites answer are asked for, 1
    // when an empty, null, missing or non-object catalogue stops after the detail request, and 0
    // for content type 7, which asks nothing. A null catalogue still shows the current row of an
    // online book.
    const std::vector<Case> cases = {
        {"online", 1, 0, {}, {}, {"当前:  " + sites()[0], shuwu, sites()[1], sites()[2], sites()[3]}, 2, 2},
        {"shelf without record", 0, {}, {}, {}, {shuwu, sites()[1], sites()[2], sites()[3]}, 1, 2},
        // The record's site is the one asked about: the others include the book's own site.
        {"shelf with record",
         0,
         2,
         {},
         {},
         {"当前:  " + sites()[2], shuwu, sites()[0], sites()[1], sites()[3]},
         2,
         2},
        {"odd candidates",
         1,
         0,
         replacementsBody,
         {},
         {"当前:  " + sites()[0], shuwu, "a.test", "b.test"},
         2,
         2},
        {"online, no replacements", 1, 0, R"({"data":{}})", {}, {"当前:  " + sites()[0]}, 2, 2},
        {"shelf, no replacements", 0, {}, R"({"status":1})", {}, {shuwu}, 1, 2},
        {"empty catalogue", 0, {}, {}, R"({"data":{"group":[]}})", {}, 1, 1},
        {"null catalogue", 1, 0, {}, R"({"data":{"group":null}})", {"当前:  " + sites()[0]}, 2, 1},
        {"no catalogue", 0, {}, {}, R"({"data":{"title":"x"}})", {}, 1, 1},
        {"detail is no object", 0, {}, {}, R"([1,2])", {}, 1, 1},
        {"other content type", 7, {}, {}, {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ns::Value> record;
        if (c.recordSite) {
            // Site 0 uses the catalogue's own entry for chapter 5, any other site a record built
            // by atSite. The record is built before the faults below are set, so entry() reads the
            // unchanged catalogue.
            record = *c.recordSite == 0 ? entry(5) : atSite(5, *c.recordSite);
        }
        // Faults from the previous case are dropped so each case sees only its own answers.
        stub().faults().clear();
        if (c.sitesBody) {
            // The other-sites answer keeps status 200 but carries the case's body instead.
            stub().faults().failPath("router=replacements", Fault{FaultKind::Body, 200, 0, {}, *c.sitesBody});
        }
        if (c.detailBody) {
            stub().faults().failPath("gid=", Fault{FaultKind::Body, 200, 0, {}, *c.detailBody}, 1);
        }
        // Requests and HUD history are cleared so the counts and the warning check below cover
        // this case's open alone.
        stub().requests().clear();
        kit::HUD::clearHistory();
        auto list = open(c.contentType, 5, record);
        EXPECT_EQ(list->tableView().numberOfSections(), c.sections);
        EXPECT_EQ(rows(*list), c.rows);
        EXPECT_EQ(static_cast<int>(stub().requests().forRole(ServiceRole::WebSearch).size()), c.requests);
        // With two requests the last one is the other-sites query. Its src parameter carries the
        // record's address, or without a record the catalogue entry's href; matching with & on
        // both sides keeps a longer value from passing, and the target is unescaped before the
        // search.
        if (c.requests == 2) {
            const std::string asked = stub().requests().last(ServiceRole::WebSearch)->target;
            const std::string src =
                c.recordSite ? stub().library().webChapterAddress(*m_book, 5, sites()[*c.recordSite])
                             : entry(5)["href"].stringValue();
            EXPECT_NE(net::unescape(asked).find("&src=" + src + "&"), std::string::npos) << asked;
            EXPECT_NE(asked.find("&chapterIndex=5&"), std::string::npos) << asked;
        }
        // Only the empty catalogue raises this warning; a null or missing catalogue, a non-object
        // detail answer and all other cases leave it out.
        const bool warned = !kit::HUD::history().empty() && kit::HUD::history().back().text == "暂时没有来源";
        EXPECT_EQ(warned, std::string(c.name) == "empty catalogue");
        // Runs only when a row follows the current row: with 2 sections more than 1 row, with 1
        // section more than 0. The first row of the last section, the recommended row, must be
        // red; "online" checks section 1 row 0, while "online, no replacements", with 1 row in 2
        // sections, skips.
        if (!c.rows.empty() && c.rows.size() > (c.sections == 2 ? 1u : 0u)) {
            const int s = c.sections - 1;
            EXPECT_EQ(color(*list, s, 0), (gfx::Color{1, 0, 0, 1}));
        }
        // Each case closes its list and waits so the next open starts with the reader presenting
        // nothing.
        list->closeViewCotroller();
        ui().wait(1);
        EXPECT_TRUE(listClosed());
    }
}

TEST_F(ChangeSourceTest, AShelfBookOfAnotherServiceSendsNothing) {
    // A book of source 5 with another service's address, opened as a shelf book (content type 0):
    // the list stays empty, nothing goes to the first service and no HUD appears, not even the
    // warning.
    auto book = onlineBook();
    book->bookSource = 5;
    book->bookDownloadWebPath = "http://api.zhuishu.test/mix-atoc/5a1?view=chapters";
    stub().requests().clear();
    auto list = open(0, 3, std::nullopt, book);
    EXPECT_TRUE(rows(*list).empty());
    EXPECT_TRUE(stub().requests().forRole(ServiceRole::WebSearch).empty());
    EXPECT_TRUE(kit::HUD::history().empty());
}

TEST_F(ChangeSourceTest, HostsOfChapterAddresses) {
    const struct {
        std::optional<std::string> url;
        std::optional<std::string> host;
    } cases[] = {
        {"http://www.shuwu.test/a/1.html", "www.shuwu.test"},
        {"https://www.shuwu.test/a/1.html", std::nullopt},
        {"http://www.shuwu.test", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"see http://x.test/ here", "x.test"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeBookSourceTableViewController::getHostUrl(c.url), c.host) << c.url.value_or("<nil>");
    }
    // A record whose address has no host form shows whole.
    ns::Value secure = entry(4);
    secure.set("href", ns::Value("https://secure.test/4.html"));
    // Since an https address has no host form, the current row keeps the whole address after its
    // prefix.
    auto list = open(1, 4, secure);
    ASSERT_FALSE(rows(*list).empty());
    EXPECT_EQ(rows(*list)[0], "当前:  https://secure.test/4.html");
}

TEST_F(ChangeSourceTest, OnlineChoicesGoBackAtOnceAndMarkTheSiteTried) {
    // Chapter 6 opened online with its own entry gives 5 rows: current, recommended and three
    // other sites.
    auto list = open(1, 6, entry(6));
    ASSERT_EQ(rows(*list).size(), 5u);
    // The list's candidate at index 1 matches site a's row, row 1 of section 1; its url and cid
    // are what the tap hands back.
    const ns::Value site = list->changSourceArry[1];

    // The current site: nothing.
    list->didSelectRow(list->tableView(), {0, 0});
    EXPECT_TRUE(m_reader->received.empty());
    EXPECT_FALSE(list->isChoicePending());

    // Site a.
    ASSERT_TRUE(ui().tapText(sites()[1]));
    ui().pump();
    ASSERT_EQ(m_reader->received.size(), 1u);
    // The handed record turns url into href, adds an empty create_time and rank "0", and sets
    // index to the chapter number 6 as text, not the zero-based 5 the list was given.
    EXPECT_EQ(m_reader->received[0],
              ns::Value::dictionary({{"href", ns::Value(site["url"].stringValue())},
                                     {"cid", ns::Value(site["cid"].stringValue())},
                                     {"create_time", ns::Value("")},
                                     {"rank", ns::Value("0")},
                                     {"index", ns::Value("6")},
                                     {"text", ns::Value(stub().library().chapterTitle(*m_book, 6))}}));
    // An online choice shows "玩命加载中.." with mask None; the shelf test below expects another text
    // with mask Clear.
    ASSERT_TRUE(kit::HUD::current());
    EXPECT_EQ(kit::HUD::current()->text, "玩命加载中..");
    EXPECT_EQ(kit::HUD::current()->mask, kit::HUDMask::None);
    // The tried list stores the site's name, the same text the row shows, and the reopened list
    // greys the row by it.
    EXPECT_EQ(app().delegate().alreadyChooeseSourceArry(), ns::Value::array({ns::Value(sites()[1])}));
    // A second tap while the chapter loads is ignored.
    ASSERT_TRUE(ui().tapText(sites()[2]));
    ui().pump();
    EXPECT_EQ(m_reader->received.size(), 1u);
    EXPECT_EQ(app().delegate().alreadyChooeseSourceArry().elements().size(), 1u);

    // The reading screen shows the chapter: the list closes.
    ns::NotificationCenter::defaultCenter().post("pageDidFish");
    ui().wait(1);
    EXPECT_TRUE(listClosed());
    EXPECT_FALSE(kit::HUD::isVisible());

    // Reopened for the same chapter: a is grey, the others are not.
    auto again = open(1, 6, entry(6));
    ASSERT_EQ(rows(*again).size(), 5u);
    EXPECT_EQ(text(*again, 1, 1), sites()[1]);
    EXPECT_EQ(color(*again, 1, 1), gfx::Color::gray(2.0 / 3.0));
    EXPECT_EQ(color(*again, 1, 2), gfx::Color::black());
    EXPECT_TRUE(drawsIn(*again, 1, 0, gfx::Color{1, 0, 0, 1}));
    EXPECT_TRUE(drawsIn(*again, 1, 1, gfx::Color::gray(2.0 / 3.0)));
    EXPECT_FALSE(drawsIn(*again, 1, 1, gfx::Color::black()));
    EXPECT_TRUE(drawsIn(*again, 1, 2, gfx::Color::black()));

    // The recommended row hands over the book's own entry and marks nothing.
    ASSERT_TRUE(ui().tapText("推荐:  " + sites()[0]));
    ui().pump();
    ASSERT_EQ(m_reader->received.size(), 2u);
    EXPECT_EQ(m_reader->received[1], entry(6));
    EXPECT_EQ(app().delegate().alreadyChooeseSourceArry().elements().size(), 1u);

    // Closing by the button also takes the spinner down and stops waiting for the page.
    again->closeViewCotroller();
    ui().wait(1);
    EXPECT_TRUE(listClosed());
    EXPECT_FALSE(kit::HUD::isVisible());
}

TEST_F(ChangeSourceTest, AShelfBookRewritesTheChapterFileFromTheChosenSite) {
    // The book is shelved and fully downloaded first, so the chapter file exists before any change
    // of source.
    const std::shared_ptr<BookModel> row = download_support::shelve(*m_book);
    ASSERT_TRUE(row);
    const auto catalogue = download_support::fetchCatalogue(*m_book);
    ASSERT_TRUE(catalogue);
    download_support::enqueue(download_support::makeTask(*row, *catalogue, 0));
    // Waits for the engine to finish all chapters before reading the file.
    ASSERT_TRUE(testsupport::runUntil([] { return download_support::engineIdle(); }, 60));
    // Chapter 8 on screen is current_Chapter 7, so its file is 7.txt.
    const std::string file =
        ns::appendingPathComponent(Common::saveBookPath(row->bookDownloadLocalPath), "7.txt");
    const std::string before = ns::readFile(file).value_or("");
    ASSERT_FALSE(before.empty());

    // A failing site keeps the good chapter; the list still closes and hands the choice on.
    stub().faults().failPath("alals=1", Fault{FaultKind::Status, 500}, -1);
    auto list = open(0, 8, std::nullopt, row);
    // A shelf book without a record lists the recommended row and three sites in one section.
    ASSERT_EQ(rows(*list).size(), 4u);
    EXPECT_EQ(list->tableView().numberOfSections(), 1);
    stub().requests().clear();
    ASSERT_TRUE(ui().tapText(sites()[1]));
    ui().pump();
    ASSERT_TRUE(kit::HUD::current());
    // The shelf path shows "加载新源中..." with mask Clear while the chapter is fetched.
    EXPECT_EQ(kit::HUD::current()->text, "加载新源中...");
    EXPECT_EQ(kit::HUD::current()->mask, kit::HUDMask::Clear);
    // The choice reaches the reading screen despite the failure, with index "8", and the file
    // keeps its earlier text.
    ASSERT_TRUE(testsupport::runUntil([&] { return !m_reader->received.empty(); }, 60));
    ui().wait(1);
    EXPECT_TRUE(listClosed());
    EXPECT_FALSE(kit::HUD::isVisible());
    EXPECT_EQ(ns::readFile(file).value_or(""), before);
    EXPECT_EQ(m_reader->received[0]["index"].stringValue(), "8");

    // A working site rewrites <n>.txt for the chapter on screen.
    stub().faults().clear();
    m_reader->received.clear();
    auto second = open(0, 8, std::nullopt, row);
    ASSERT_TRUE(ui().tapText(sites()[2]));
    ASSERT_TRUE(testsupport::runUntil([&] { return !m_reader->received.empty(); }, 60));
    const std::string after = ns::readFile(file).value_or("");
    EXPECT_NE(after, before);
    // The new file is JSON whose data.cid equals the cid at index 2 of the first list's
    // candidates, the row that was tapped.
    EXPECT_EQ((*ns::parseJson(after))["data"]["cid"].stringValue(),
              list->changSourceArry[2]["cid"].stringValue());
    // The last request to the first service carries the chosen site in its unescaped target.
    const auto fetched = stub().requests().last(ServiceRole::WebSearch);
    ASSERT_TRUE(fetched);
    EXPECT_NE(net::unescape(fetched->target).find(sites()[2]), std::string::npos);
}
