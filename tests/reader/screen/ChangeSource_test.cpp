// The change of a chapter's source from the reading screen (through a recording stand-in of the
// list, and once end to end through the real list and the stand-in services), the forum page and
// the share text.
#include <gtest/gtest.h>

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "core/Pigeon.h"
#include "detail/DetailScenes.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/kit/WebViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/BookFolder.h"
#include "support/ChangeSourceStandIn.h"
#include "support/DownloadBooks.h"
#include "support/FoundationPostCounter.h"
#include "support/ReaderOpeners.h"
#include "support/ScopedAppState.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;

using ScopedState = ScopedAppState;

ns::Value siteEntry(const std::string& title, const std::string& site) {
    return ns::Value::dictionary({{"href", "http://" + site + "/c/1.html"},
                                  {"cid", "77"},
                                  {"index", "5"},
                                  {"text", title},
                                  {"rank", "0"},
                                  {"create_time", ""}});
}

// The bars as the menu lays them over the page.
std::vector<std::shared_ptr<ui::View>> showBars(LookChapterViewController& screen, ui::View& parent) {
    // The top bar starts just above the 667-point-high phone area (y -64, its own height) and the
    // bottom bar starts at y 667, below it. Registering both with the screen's menus lets a source
    // change reach them, and returning them lets the tests check afterwards that they have left
    // the parent.
    auto top = std::make_shared<E_SettingTopBar>(gfx::Rect{0, -64, 375, 64});
    auto bottom = std::make_shared<E_SettingBottomBar>(gfx::Rect{0, 667, 375, 100});
    parent.addSubview(top);
    parent.addSubview(bottom);
    screen.menus().setTopBar(top);
    screen.menus().setBottomBar(bottom);
    return {top, bottom};
}

// Covers a shelf book's source change. It checks what the list is handed on opening, when the
// tried-sites list is cleared, and the reload from the folder without a page transition. It also
// checks that the session's per-book record keeps only the last changed chapter.
TEST(ChangeSource, AShelfBookRemembersOneChangedChapterAndReloadsItFromTheFolder) {
    UiDriver ui("phone");
    ScopedState state;
    ChangeSourceStandIns lists;
    reader_support::readingDefaults();
    FolderBook book;
    book.name = "星河长歌";
    book.author = "云中客";
    book.chapters = reader_support::webSearchChapters(10, 2);
    const std::string path = reader_support::writeFolder(book);
    auto screen = reader_support::folderReader(book, path);
    ui.show(screen);
    ui.pump();
    // The session's change record is keyed by name and author joined with "@@@", the same form the
    // online tests build from title and author.
    const std::string key = "星河长歌@@@云中客";
    const BookFolder folder(Common::saveBookPath(path));

    // Chapter 5 (its title "第6章" on the page), sites tried for an earlier chapter.
    screen->currentChapter = 5;
    // Setting currentChapter and loading it from the folder puts chapter 5 on the page before the
    // list opens.
    screen->loadLocalBookChapter(5, ChapterPage::First, 0, ChapterMove::Forward, false);
    // The tried-sites list is seeded so that the check below shows that opening the list on a
    // chapter without a record empties it.
    state.session().setAlreadyChooeseSourceArry(ns::Value::array({"old.example"}));
    screen->changeBookSource();
    ASSERT_EQ(lists.opened.size(), 1u);
    ChangeSourceOpening opened = lists.opened.back()->opening;
    EXPECT_EQ(opened.current_ChaptetName, book.chapters[5].title);
    EXPECT_EQ(opened.current_Chapter, 5);
    EXPECT_EQ(opened.contentType, 0);
    // Without a record for this chapter the opening carries neither the record flag nor a chosen
    // entry, and for a shelf book the model handed over is the local book model.
    EXPECT_FALSE(opened.isHaveBookSourceRecored);
    EXPECT_FALSE(opened.current_ChapterDic);
    EXPECT_EQ(opened.bookModel, screen->localBookModel);
    EXPECT_EQ(state.session().alreadyChooeseSourceArry(), ns::Value::array());
    ASSERT_TRUE(screen->presentedViewController());

    // The list re-downloaded the chapter into the folder and reports; the bars go.
    ASSERT_TRUE(folder.commitChapterBody(5, reader_support::webSearchBody("另一个站的第六章"), 1));
    const auto bars = showBars(*screen, *screen->view());
    const ns::Value chosen5 = siteEntry(book.chapters[5].title, "site-b.example");
    // The choice reaches the screen through the list's report; half a second of driver time lets
    // the list close and the bars leave their parent.
    lists.opened.back()->choose(chosen5);
    ui.advance(0.5);
    EXPECT_TRUE(lists.opened.back()->closed);
    for (const auto& bar : bars) {
        EXPECT_FALSE(bar->superview());
    }
    // The record nests the chosen entry under the chapter title, inside the book's key.
    EXPECT_EQ(state.session().alreadyChangeSourceDic(),
              ns::Value::dictionary({{key, ns::Value::dictionary({{book.chapters[5].title, chosen5}})}}));
    EXPECT_EQ(screen->currentChapter, 5);
    // The reload lands on page 0 and shows the newly committed body, with no animation under the
    // transition key.
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_NE(ns::fromUtf16(reader_support::pageText(*screen)).find("另一个站的第六章"), std::string::npos);
    EXPECT_FALSE(screen->pageViewController()->view()->layer().animationForKey(
        LookChapterViewController::kTransitionKey));

    // Reopened on the changed chapter: the tried sites stay and the chosen entry is handed over.
    state.session().setAlreadyChooeseSourceArry(ns::Value::array({"site-b.example"}));
    screen->changeBookSource();
    opened = lists.opened.back()->opening;
    EXPECT_TRUE(opened.isHaveBookSourceRecored);
    EXPECT_EQ(opened.current_ChapterDic, chosen5);
    EXPECT_EQ(state.session().alreadyChooeseSourceArry(), ns::Value::array({"site-b.example"}));
    // Dismissed without animation so that the next changeBookSource can present the list again.
    screen->dismissViewController(false);

    // Chapter 9: a new chapter starts with no site tried, and its record replaces chapter 5's.
    screen->currentChapter = 9;
    screen->loadLocalBookChapter(9, ChapterPage::First, 0, ChapterMove::Forward, false);
    screen->changeBookSource();
    // Chapter 9 has no record, so the tried-sites list is emptied even though it held
    // "site-b.example".
    EXPECT_EQ(state.session().alreadyChooeseSourceArry(), ns::Value::array());
    const ns::Value chosen9 = siteEntry(book.chapters[9].title, "site-c.example");
    lists.opened.back()->choose(chosen9);
    ui.advance(0.5);
    // The book's key now maps only chapter 9's title: the entry saved for chapter 5 is replaced,
    // not merged.
    EXPECT_EQ(state.session().alreadyChangeSourceDic(),
              ns::Value::dictionary({{key, ns::Value::dictionary({{book.chapters[9].title, chosen9}})}}));
}

// For content types 2, 4, 6 and 7, the list opens with the screen's type but with no record and no
// model. A reported choice then only removes the bars: no page view controller appears, the first
// bookDetailSubDict entry is unchanged, nothing is recorded in the session and no HUD message is
// shown.
TEST(ChangeSource, OtherSourcesOnlyHideTheBars) {
    UiDriver ui("phone");
    ScopedState state;
    ChangeSourceStandIns lists;
    reader_support::registerReaderScreenScenes();
    for (int type : {2, 4, 6, 7}) {
        SCOPED_TRACE(type);
        // The screen comes straight from the storyboard scene, so its properties can be set before
        // anything loads.
        auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
            mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
        screen->contentType = type;
        screen->bookName = "星河长歌";
        screen->bookAuthor = "云中客";
        screen->onLineBookModel = std::make_shared<BookModel>();
        screen->bookDetailSubDict = {ns::Value(siteEntry("第一章", "a.example"))};
        // The screen's view stays unloaded: an online book would start loading its chapter.
        ui::View parent(gfx::Rect{0, 0, 375, 667});
        const auto bars = showBars(*screen, parent);
        // The HUD history is reset for each type, so any message raised by that type's change is
        // reported as a failure below.
        kit::HUD::reset();

        screen->changeBookSource();
        const ChangeSourceOpening& opened = lists.opened.back()->opening;
        EXPECT_EQ(opened.contentType, type);
        EXPECT_FALSE(opened.isHaveBookSourceRecored);
        EXPECT_FALSE(opened.current_ChapterDic);
        EXPECT_FALSE(opened.bookModel);

        // The choice is delivered by calling changeSourceData directly with an entry for another
        // site.
        screen->changeSourceData(siteEntry("第一章", "b.example"));
        ui.advance(0.5);
        for (const auto& bar : bars) {
            EXPECT_FALSE(bar->superview());
        }
        EXPECT_FALSE(screen->pageViewController());
        EXPECT_EQ(std::get<ns::Value>(screen->bookDetailSubDict[0]), siteEntry("第一章", "a.example"));
        EXPECT_TRUE(state.session().alreadyChangeSourceDic().empty());
        for (const kit::HUDRecord& record : kit::HUD::history()) {
            ADD_FAILURE() << record.text;
        }
    }
}

class ChangeSourceOnline : public ServicesFixture {};

// For a first-service online book, the opening sets the record flag and carries the current
// chapter's entry. A choice then makes one web-search request, closes the list only after the
// chapter fetch finishes and replaces the chapter's entry. It also stores the choice through
// DataController, with no page transition.
TEST_F(ChangeSourceOnline, AFirstServiceBookFetchesTheChosenEntryWithoutATransition) {
    UiDriver ui("phone");
    ScopedState state;
    ChangeSourceStandIns lists;
    reader_support::readingDefaults(1);
    const services::SampleBook& book = stub().library().fixed(1, services::FixedBook::Small);
    const auto catalogue = download_support::fetchCatalogue(book);
    ASSERT_TRUE(catalogue);
    auto screen = reader_support::onlineReader(stub().library(), book, *catalogue, 1);
    auto navigation = std::make_shared<ui::NavigationController>(screen);
    ui.show(navigation);
    // The online chapter loads asynchronously, so the test runs the loop until a page is on
    // screen.
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->pageOnScreen() != nullptr; }));

    screen->changeBookSource();
    ASSERT_EQ(lists.opened.size(), 1u);
    const ChangeSourceOpening& opened = lists.opened.back()->opening;
    EXPECT_TRUE(opened.isHaveBookSourceRecored);
    // Slot 1 of bookDetailSubDict is the entry of the chapter the screen opened on.
    EXPECT_EQ(opened.current_ChapterDic, std::get<ns::Value>(screen->bookDetailSubDict[1]));
    EXPECT_EQ(opened.bookModel, screen->onLineBookModel);
    EXPECT_EQ(opened.contentType, 1);

    // Another site's entry for chapter 1: the entry of chapter 2 under chapter 1's title.
    ns::Value chosen = std::get<ns::Value>(screen->bookDetailSubDict[2]);
    chosen.set("text", opened.current_ChaptetName);
    chosen.set("rank", "0");
    chosen.set("create_time", "");
    // Clearing the request log leaves only the fetch caused by the choice to be counted by role
    // afterwards.
    PostCounter finished(ChapterListViewController::kPageDidFinishNotification);
    stub().requests().clear();
    lists.opened.back()->choose(chosen);
    // The list is not closed at the moment of the choice; it closes once the page-did-finish
    // notification has been posted and half a second has passed.
    EXPECT_FALSE(lists.opened.back()->closed);
    ASSERT_TRUE(testsupport::runUntil([&] { return finished.count == 1; }));
    ui.advance(0.5);
    EXPECT_TRUE(lists.opened.back()->closed);
    EXPECT_EQ(std::get<ns::Value>(screen->bookDetailSubDict[1]), chosen);
    EXPECT_EQ(screen->currentChapter, 1);
    EXPECT_EQ(stub().requests().forRole(services::ServiceRole::WebSearch).size(), 1u);
    EXPECT_FALSE(screen->pageViewController()->view()->layer().animationForKey(
        LookChapterViewController::kTransitionKey));
    // The record is looked up under title "@@@" author and the chapter name that was handed to the
    // list.
    EXPECT_TRUE(DataController::getBookChapterSourcesRecord(book.title + "@@@" + book.author,
                                                            opened.current_ChaptetName));
}

// A shelf book of the first service takes chapter 8 from another site through the real list: the
// list fetches the chapter into the folder and the screen shows it at once, the choice recorded.
TEST_F(ChangeSourceOnline, AShelfBookTakesAnotherSitesChapterThroughTheList) {
    // Runs the real list end to end for a first-service shelf book: tapping a site fetches chapter
    // 8 (index 7) into the folder, the screen shows it from its first page, and the choice is
    // recorded.
    UiDriver ui("phone");
    ScopedState state;
    reader_support::readingDefaults();
    registerDetailScenes(mainStoryboard());
    download_support::prepareDatabase();
    const services::SampleBook& book = stub().library().fixed(1, services::FixedBook::Standard);
    const std::shared_ptr<BookModel> row = download_support::shelve(book);
    ASSERT_TRUE(row);
    const auto catalogue = download_support::fetchCatalogue(book);
    ASSERT_TRUE(catalogue);
    // The engine downloads the shelved book, waiting up to 60 seconds for it to go idle. Status
    // and chapter count are then re-read so that the row matches what the shelf would pass to the
    // screen.
    download_support::enqueue(download_support::makeTask(*row, *catalogue, 0));
    ASSERT_TRUE(testsupport::runUntil([] { return download_support::engineIdle(); }, 60));
    row->bookDownloadStatus = DataController::getBookDownloadStatus(row->bookPK);
    row->bookSubCount = DataController::getBookSubCount(row->bookPK);

    auto screen = reader_support::shelfReader(row);
    auto navigation = std::make_shared<ui::NavigationController>(screen);
    ui.show(navigation);
    ui.pump();
    // On the chapter's last page, so that the reload shows itself by its first page.
    screen->currentChapter = 7;
    screen->loadLocalBookChapter(7, ChapterPage::Last, 0, ChapterMove::Forward, false);
    ASSERT_GT(screen->currentPage(), 0);
    // The chapter file's bytes and the page's chapter title are taken before the change, for
    // comparison afterwards.
    const std::string file = BookFolder(Common::saveBookPath(row->bookDownloadLocalPath)).chapterPath(7);
    const std::string before = ns::readFile(file).value_or("");
    const std::string title = screen->pageOnScreen()->chapterNameLabel()->text();

    screen->changeBookSource();
    ui.pump();
    // The list is presented in its own navigation controller over the outer one, with the list
    // screen on top.
    auto* presented = dynamic_cast<ui::NavigationController*>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto* list = dynamic_cast<ChangeSourceListScreen*>(presented->topViewController());
    ASSERT_TRUE(list);
    const std::string site = services::SampleLibrary::webSites()[2];
    // The tap is retried for up to 60 seconds until the site's row has appeared, and the test then
    // waits until the presentation is gone.
    ASSERT_TRUE(testsupport::runUntil([&] { return ui.tapText(site); }, 60));
    ASSERT_TRUE(testsupport::runUntil([&] { return !navigation->presentedViewController(); }, 60));
    ui.pump();

    EXPECT_EQ(screen->currentChapter, 7);
    EXPECT_EQ(screen->currentPage(), 0);
    // The file now holds the other site's answer, and the screen shows it from its first page.
    EXPECT_NE(ns::readFile(file).value_or(""), before);
    // Page 0 must show exactly the first slice of the content text, as long as the first entry of
    // bookEachTextCount.
    EXPECT_EQ(reader_support::pageText(*screen),
              screen->contentText().substr(0, static_cast<std::size_t>(screen->bookEachTextCount()[0])));
    const std::optional<ns::Value> record =
        DataController::getBookChapterSourcesRecord(book.title + "@@@" + book.author, title);
    ASSERT_TRUE(record);
    // The recorded href names the tapped site, and that one site is the only entry in the
    // tried-sites list.
    EXPECT_NE((*record)["href"].stringValue().find(site), std::string::npos);
    EXPECT_EQ(state.session().alreadyChooeseSourceArry().count(), 1u);
}

TEST(ForumAndShare, AddressTitleAndShareText) {
    struct Case {
        std::string name;
        std::string query;
    };
    const Case cases[] = {
        {"星河长歌", "kw=%E6%98%9F%E6%B2%B3%E9%95%BF%E6%AD%8C%E5%B0%8F%E8%AF%B4&ie=utf-8"},
        {"A&B #1", "kw=A%26B%20%231%E5%B0%8F%E8%AF%B4&ie=utf-8"},
    };
    // Each name maps to a fixed forum address and query, and the forum title is the name with "吧"
    // appended.
    for (const Case& c : cases) {
        EXPECT_EQ(LookChapterViewController::forumAddress(c.name),
                  "http://tieba.novelforum.test/f?" + c.query);
        EXPECT_EQ(LookChapterViewController::forumTitle(c.name), c.name + "吧");
    }

    UiDriver ui("phone");
    reader_support::registerReaderScreenScenes();
    auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
        mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
    screen->bookName = "星河长歌";
    // The store link is built from Pigeon's apple id, so the expected share text follows whatever
    // id is configured.
    const std::string link = "http://apps.appstore.test/app/id" + Pigeon::sharedInstance().appleId();
    EXPECT_EQ(screen->shareContent().text,
              "最近看了一本特别好的书《 星河长歌 》，推荐给大家一起看看，下载地址 " + link);

    // The image: the shelf book's cover file; for a book opened online without a cover file, the
    // opener's image; a shelf book without a cover has none.
    const gfx::ImagePtr opener = gfx::Image::withColor(gfx::Color(1, 0, 0));
    // While the book is read online, the image set on the screen is shared.
    screen->shareImage = opener;
    EXPECT_EQ(screen->shareContent().image, opener);
    screen->isLocalBookReading = true;
    screen->localBookModel = std::make_shared<BookModel>();
    screen->localBookModel->bookCoverLocalPath = "none.jpg";
    // Once the book is local, its cover file decides: a cover path with no saved file yields no
    // image, even though shareImage is still set.
    EXPECT_FALSE(screen->shareContent().image);
    screen->localBookModel->bookCoverLocalPath =
        Common::saveBookCover(gfx::Image::blank(6, 8), "share-cover");
    // saveBookCover returns the name with ".jpg" appended, and the shared image keeps the saved 6
    // by 8 size.
    ASSERT_EQ(screen->localBookModel->bookCoverLocalPath, "share-cover.jpg");
    ASSERT_TRUE(screen->shareContent().image);
    EXPECT_EQ(screen->shareContent().image->size(), (gfx::Size{6, 8}));
}

// For content type 1, the forum page is pushed onto the screen's navigation stack. For type 0, it
// is presented inside a new navigation controller. In both cases it gets the forum address and
// title and leaves the navigation bar hidden.
TEST(ForumAndShare, TheForumPageIsPushedOnlineAndPresentedForAShelfBook) {
    UiDriver ui("phone");
    reader_support::registerReaderScreenScenes();
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        auto screen = std::dynamic_pointer_cast<LookChapterViewController>(
            mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
        screen->contentType = type;
        screen->bookName = "A&B #1";
        // The screen is pushed over a root controller, so that a push from it lands on the same
        // stack the test inspects.
        auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        navigation->pushViewController(screen, false);
        ui.show(navigation);
        screen->bookTieBa();
        // One second of driver time lets the push or presentation finish before the controllers
        // are inspected.
        ui.advance(1.0);
        kit::WebViewController* page = nullptr;
        if (type == 1) {
            page = dynamic_cast<kit::WebViewController*>(navigation->topViewController());
            EXPECT_FALSE(screen->presentedViewController());
        } else {
            // The navigation controller presents for the screen it holds.
            auto* presented = dynamic_cast<ui::NavigationController*>(navigation->presentedViewController());
            ASSERT_TRUE(presented);
            page = dynamic_cast<kit::WebViewController*>(presented->topViewController());
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(page->address(), LookChapterViewController::forumAddress("A&B #1"));
        EXPECT_EQ(page->title(), "A&B #1吧");
        EXPECT_TRUE(page->leavesNavigationBarHidden());
    }
}

}  // namespace
