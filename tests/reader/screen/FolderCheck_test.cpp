// A shelf book's catalogue checked from the reader against the stand-in services: an update of the
// new chapters, nothing new, a shrunk catalogue with its prompt, a folder still empty, the other
// sources' catalogues, answers that cannot be read, and the prompt's two answers. Another book sits
// first in the task queue (as if downloading), so a queued book waits there and no engine runs.
#include <gtest/gtest.h>

#include "core/AppSession.h"
#include "core/DataController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/kit/HUD.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "support/DownloadBooks.h"
#include "support/FoundationPostCounter.h"
#include "support/ReaderOpeners.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

namespace {

using services::Fault;
using services::FaultKind;
using services::FixedBook;
using UpdateCheck = ReaderUpdateCheck::Kind;

// Installed as the shared application's delegate in SetUp, it also answers appState(), and the
// fixture reads its session and download queue straight out of that same state object.
struct StateDelegate : ui::ApplicationDelegate, AppStateOwner {
    AppState state;
    AppState& appState() override { return state; }
};

// Each test shelves a book with reader(), sets the catalogue answer with answerChapters,
// answerBody or answerWith, runs check(), then reads the HUD history, the queue and the prompt;
// resetQueue puts things back between the cases of a loop.
class FolderCheckTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        m_ui = std::make_unique<UiDriver>("phone");
        // A screen in the key window, so that the prompt has a window to show in.
        m_ui->show(std::make_shared<ui::ViewController>());
        // TearDown clears the delegate again before the UI driver is released.
        ui::Application::shared().setDelegate(m_delegate);
        download_support::prepareDatabase();
        // The session is set to the reader view type so every check runs as one started from the
        // reading screen.
        session().setCurrentviewType(ViewType::Reader);
        // The book "downloading" now: whatever the check queues waits behind it.
        m_running = std::make_shared<BookModel>();
        m_running->bookName = "正在下载";
        m_running->BookAuthor = "别人";
        m_running->bookSource = 1;
        queue().setTasks({m_running});
        // The key is built from the running task's own name, author and source, so task and key
        // describe one book; keyQueued() builds the row's key the same way.
        queue().setKeys({NetWork::downloadKey("正在下载", "别人", 1)});
        // HUD state and history are emptied so shown() sees only what this test's checks display.
        kit::HUD::reset();
        kit::HUD::clearHistory();
    }
    // Teardown runs in reverse of SetUp: the queue is emptied and the delegate dropped before the
    // driver and the base fixture go.
    void TearDown() override {
        queue().setTasks({});
        queue().setKeys({});
        ui::Application::shared().setDelegate(nullptr);
        m_ui.reset();
        ServicesFixture::TearDown();
    }

    AppSession& session() { return m_delegate->state.session(); }
    DownloadQueue& queue() { return m_delegate->state.downloads(); }
    UiDriver& ui() { return *m_ui; }

    // A book of `source` on the shelf with `known` chapters fetched and counted, and the reading
    // screen for it (its view not loaded: the check needs none).
    std::shared_ptr<LookChapterViewController> reader(int source,
                                                      std::int64_t known,
                                                      FixedBook which = FixedBook::Standard) {
        // m_book keeps pointing at this sample book for answerChapters and answerWith, so reader()
        // must run before either of them.
        m_book = &stub().library().fixed(source, which);
        m_row = download_support::shelve(*m_book);
        EXPECT_TRUE(m_row);
        // Both stored counts and the row's own fields are set to `known`, so the database and the
        // in-memory row agree; with known 100 and 120 listed, the check finds the 20 new chapters
        // of the first case.
        EXPECT_TRUE(DataController::updateDownloadCounts(m_row->bookPK, m_row->bookName, m_row->BookAuthor,
                                                         source, known, known, 0));
        m_row->bookDownloadStatus = known;
        m_row->bookSubCount = known;
        return reader_support::shelfReader(m_row);
    }

    // The first service's catalogue answered with `count` chapters (the book's own, repeated).
    void answerChapters(std::size_t count) {
        // The book's real catalogue supplies the chapter entries that get repeated.
        const auto catalogue = download_support::fetchCatalogue(*m_book);
        ASSERT_TRUE(catalogue);
        ns::Value group = ns::Value::array();
        const ns::Value& own = catalogue->detail["data"]["group"];
        // Entries are taken round-robin: with 100 own entries and count 120, i % 100 reuses
        // entries 0 to 19 for the last 20.
        for (std::size_t i = 0; i < count; ++i) {
            group.append(own.elementAt(i % own.count()));
        }
        // Only data.group is replaced; the rest of the fetched detail goes back unchanged, data
        // being set back into answer after its group changes.
        ns::Value answer = catalogue->detail;
        ns::Value data = answer["data"];
        data.set("group", group);
        answer.set("data", data);
        answerBody(ns::toJson(answer));
    }
    void answerBody(const std::string& body) {
        // A Body answer carrying just the text, with a zero delay; the last test passes 0.5 in the
        // same place to hold the answer back.
        answerWith(Fault{FaultKind::Body, std::nullopt, 0, std::nullopt, body});
    }
    void answerWith(const Fault& fault) {
        const std::string address = stub().library().catalogueAddress(*m_book);
        stub().faults().failPath(address.substr(address.find('/', 7)), fault, -1);
    }

    // Runs the check and waits for its answer.
    void check(LookChapterViewController& screen, UpdateCheck type) {
        // The request log is emptied so each check's requests stand on their own.
        stub().requests().clear();
        screen.updateCheck().check(m_row, type);
        // The assert fails if isChecking() is still true when runUntil gives up; the pump then
        // runs what the answer left for the UI.
        ASSERT_TRUE(testsupport::runUntil([&] { return !screen.updateCheck().isChecking(); }));
        ui().pump();
    }

    // True when the queue holds the key built from the shelf row's name, author and source.
    bool keyQueued() const {
        return m_delegate->state.downloads().containsKey(
            NetWork::downloadKey(m_row->bookName, m_row->BookAuthor, m_row->bookSource));
    }
    // Searches every HUD record since the last clearHistory, so a message already taken off screen
    // still counts.
    bool shown(const std::string& text) const {
        for (const kit::HUDRecord& record : kit::HUD::history()) {
            if (record.text == text) {
                return true;
            }
        }
        return false;
    }
    // Prompts are told apart from other alerts only by their message text; more than one found
    // means a second prompt was shown.
    static std::vector<ui::AlertView*> prompts() {
        std::vector<ui::AlertView*> found;
        for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
            if (alert->message() == "发现该书来源变化是否需要重新下载!") {
                found.push_back(alert);
            }
        }
        return found;
    }
    // nullptr when no prompt is visible, otherwise the first one found.
    static ui::AlertView* prompt() { return prompts().empty() ? nullptr : prompts().front(); }

    // Puts the queue back to the running book alone and forgets what the check showed.
    void resetQueue() {
        // Every loop case ends here, so the next one starts with one queued task, no faults, empty
        // HUD and status-bar histories and no prompt.
        queue().setTasks({m_running});
        queue().setKeys({NetWork::downloadKey("正在下载", "别人", 1)});
        stub().faults().clear();
        kit::HUD::reset();
        kit::HUD::clearHistory();
        kit::StatusBarMessage::reset();
        // Each dismissal with the first button takes one prompt away, so the loop ends once
        // prompt() finds none.
        while (ui::AlertView* alert = prompt()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }

    // Sample book of the last reader() call, used to build and address the catalogue answers.
    const services::SampleBook* m_book = nullptr;
    // Shelf row that every check in a test runs on.
    std::shared_ptr<BookModel> m_row;
    // The book kept first in the queue, so anything the check queues sits behind it.
    std::shared_ptr<BookModel> m_running;

private:
    std::unique_ptr<UiDriver> m_ui;
    // Created with the fixture, so it already exists when SetUp installs it.
    std::shared_ptr<StateDelegate> m_delegate = std::make_shared<StateDelegate>();
};

TEST_F(FolderCheckTest, TheFolderBooksCheckByTheCatalogueItFinds) {
    struct Case {
        const char* what;
        int source;
        std::int64_t known;
        // Chapters the first service lists (its catalogue answered so); the other sources answer
        // their own catalogues.
        std::size_t listed;
        // Whether the shelf row ends up as the second task, with its key.
        bool queued;
        // The row's downLoadType expected when it is queued.
        std::int64_t downLoadType;
        const char* message;  // "" for none
        // Whether the redownload prompt is up after the check.
        bool prompt;
    };
    // Traced: 100 known and 120 listed shows the 20-chapter message and queues with type 1; 100
    // listed gives "暂无更新"; 90 prompts and queues nothing; an empty folder gives "开始下载" with type
    // 0; the source 4 rows depend on that source's own catalogue listing 20.
    const Case cases[] = {
        {"20 new chapters", 1, 100, 120, true, 1, "需要更新20章", false},
        {"nothing new", 1, 100, 100, false, 0, "暂无更新", false},
        {"the catalogue shrank", 1, 100, 90, false, 0, "", true},
        {"a folder still empty", 1, 0, 30, true, 0, "开始下载", false},
        {"a YiSou book with 5 new chapters, read in its own form", 4, 15, 20, true, 1, "需要更新5章", false},
        {"a YiSou book whose catalogue shrank", 4, 25, 20, false, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = reader(c.source, c.known);
        // Only source 1's catalogue is answered here; for source 4, listed must match what its own
        // catalogue holds.
        if (c.source == 1) {
            answerChapters(c.listed);
        }
        check(*screen, UpdateCheck::FolderBook);
        const bool same = c.known == static_cast<std::int64_t>(c.listed);
        // With nothing new the message comes only after a delay, so it must be missing at first
        // and the clock is moved 2.0 s.
        if (same) {
            // "暂无更新" waits 2.0 s.
            EXPECT_FALSE(shown("暂无更新"));
            ui().advance(2.0);
        }
        // An empty message in the table means no message is looked for.
        if (*c.message) {
            EXPECT_TRUE(shown(c.message)) << c.message;
        }
        EXPECT_EQ(keyQueued(), c.queued);
        const std::vector<DownloadQueue::Task> tasks = queue().tasks();
        // The running book stays first, and a queued row comes second, behind it.
        ASSERT_EQ(tasks.size(), c.queued ? 2u : 1u);
        if (c.queued) {
            EXPECT_EQ(tasks[1], m_row);
            EXPECT_EQ(m_row->downLoadType, c.downLoadType);
            // Source 1 rows carry the answered catalogue in DownLoadInfoDic's data.group, other
            // sources a chapter array; either way the count must equal listed, 120 or 20 here.
            const std::size_t given = c.source == 1 ? m_row->DownLoadInfoDic["data"]["group"].count()
                                                    : m_row->arrayOfChapterDetail.size();
            EXPECT_EQ(given, c.listed);
        }
        EXPECT_EQ(prompt() != nullptr, c.prompt);
        // The check's own prompt member must agree with what is visible and carry tag 2 whenever a
        // prompt is expected.
        EXPECT_EQ(screen->updateCheck().prompt() && screen->updateCheck().prompt()->tag() == 2, c.prompt);
        // Only a real update, with some chapters known and more listed, posts the status-bar
        // message: 100 < 120 and 15 < 20 do, while the empty folder (0 known) does not.
        if (c.known > 0 && c.known < static_cast<std::int64_t>(c.listed)) {
            const auto bar = kit::StatusBarMessage::history();
            ASSERT_FALSE(bar.empty());
            EXPECT_EQ(bar.back().text, "开始更新，可以继续阅读");
            EXPECT_EQ(bar.back().style, kit::StatusBarMessage::kStyleSuccess);
            // Two seconds later no HUD is left on screen.
            ui().advance(2.0);
            EXPECT_FALSE(kit::HUD::isVisible());
        }
        resetQueue();
    }
}

TEST_F(FolderCheckTest, AnswersThatCannotBeReadChangeNothing) {
    struct Case {
        const char* what;
        Fault fault;
        const char* message;  // "" for none
    };
    const auto body = [](const char* text) {
        return Fault{FaultKind::Body, std::nullopt, 0, std::nullopt, text};
    };
    // Each body can be read as data yet holds no non-empty group list; garbled bytes and HTML
    // cannot be parsed at all.
    const Case cases[] = {
        {"an empty object", body("{}"), "请检查您的网络"},
        {"a list", body("[1,2]"), "请检查您的网络"},
        {"no group", body("{\"data\":{}}"), "请检查您的网络"},
        {"group not a list", body("{\"data\":{\"group\":{\"a\":1}}}"), "请检查您的网络"},
        {"an empty group", body("{\"data\":{\"group\":[]}}"), "请检查您的网络"},
        {"garbled bytes", Fault{FaultKind::Garble}, "请检查您的网络"},
        {"an HTML page", Fault{FaultKind::Html}, "请检查您的网络"},
        // A failing status is a failed request, as a dropped connection is: nothing said.
        {"a server error's page", Fault{FaultKind::Status, 500}, ""},
        {"a dropped connection", Fault{FaultKind::Drop}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = reader(1, 100);
        // A hidden button is supplied so the test can see whether a failed check shows it again.
        screen->downLoadOrUpdateButton = std::make_shared<ui::Button>();
        screen->downLoadOrUpdateButton->setHidden(true);
        answerWith(c.fault);
        check(*screen, UpdateCheck::FolderBook);
        // 2.5 s passes the 2.0 s that "暂无更新" waits, so its absence below means it never came.
        ui().advance(2.5);
        // Unreadable answers show the error HUD and bring the button back; failed requests change
        // neither.
        if (*c.message) {
            ASSERT_FALSE(kit::HUD::history().empty());
            EXPECT_EQ(kit::HUD::history().back().text, c.message);
            EXPECT_EQ(kit::HUD::history().back().kind, kit::HUDKind::Error);
            EXPECT_FALSE(screen->downLoadOrUpdateButton->isHidden());
        } else {
            EXPECT_FALSE(shown("请检查您的网络"));
            EXPECT_TRUE(screen->downLoadOrUpdateButton->isHidden());
        }
        EXPECT_FALSE(shown("暂无更新"));
        EXPECT_FALSE(keyQueued());
        EXPECT_EQ(queue().size(), 1u);
        EXPECT_FALSE(prompt());
        // The stored count is still the 100 set by reader(): a failed check writes nothing.
        EXPECT_EQ(DataController::getBookDownloadStatus(m_row->bookPK), 100);
        resetQueue();
    }

    // No connection at all.
    auto screen = reader(1, 100);
    // The current profile is changed to no reachability and set back to WiFi once the message
    // appears.
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
    screen->updateCheck().check(m_row, UpdateCheck::FolderBook);
    // The message here ends with "!", unlike the one shown for unreadable answers, so only the
    // no-connection path matches.
    ASSERT_TRUE(testsupport::runUntil(
        [] { return !kit::HUD::history().empty() && kit::HUD::history().back().text == "请检查您的网络!"; }));
    profile.reachability = ns::ReachabilityKind::WiFi;
    ns::DeviceProfile::setCurrent(profile);
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(FolderCheckTest, TheUpdatePromptsAnswerChecksAgain) {
    struct Case {
        std::size_t listed;
        const char* posted;
        bool queued;
    };
    // 100 listed against 100 known posts "NO" and queues nothing; 110 posts "YES" and queues the
    // row.
    for (const Case& c : {Case{100, "NO", false}, Case{110, "YES", true}}) {
        SCOPED_TRACE(c.listed);
        auto screen = reader(1, 100);
        answerChapters(c.listed);
        // A prompt with tag 1 is installed by hand, as if an earlier check had shown it.
        screen->updateCheck().setPrompt(
            std::make_shared<ui::AlertView>("提醒", "有更新", std::weak_ptr<ui::AlertViewDelegate>(),
                                            std::string("否"), std::vector<std::string>{"是"}));
        screen->updateCheck().prompt()->setTag(1);
        std::vector<std::string> posted;
        // Collects each post's object as a string on the posting queue, or "nil" when the object
        // is not an ns::Value; removed through the token at the end of each case.
        const ns::ObserverToken token = ns::NotificationCenter::defaultCenter().addObserverForName(
            "LookChapterUpdateVantrel", ns::NotificationCenter::Queue::Posting,
            [&](const ns::Notification& n) {
                const auto* value = std::any_cast<ns::Value>(&n.object);
                posted.push_back(value ? value->stringValue() : "nil");
            });
        // Another alert with the same tag is not the prompt.
        ui::AlertView other("提醒", "", std::weak_ptr<ui::AlertViewDelegate>(), std::string("否"));
        other.setTag(1);
        // A different alert carrying the same tag is refused, and the redownload handler refuses
        // this tag-1 prompt.
        EXPECT_FALSE(screen->updateCheck().handleUpdateAlert(other, 1));
        EXPECT_FALSE(screen->updateCheck().handleAgainDownloadAlert(*screen->updateCheck().prompt(), 1));

        stub().requests().clear();
        // Answering button 1 starts a fresh check: the prompt's tag drops to 0, "开始更新" is shown,
        // and the result is posted.
        EXPECT_TRUE(screen->updateCheck().handleUpdateAlert(*screen->updateCheck().prompt(), 1));
        EXPECT_EQ(screen->updateCheck().prompt()->tag(), 0);
        ASSERT_TRUE(testsupport::runUntil([&] { return !posted.empty(); }));
        EXPECT_EQ(posted, std::vector<std::string>{c.posted});
        EXPECT_TRUE(shown("开始更新"));
        EXPECT_EQ(shown("暂无更新"), !c.queued);
        EXPECT_EQ(keyQueued(), c.queued);
        if (c.queued) {
            EXPECT_EQ(queue().tasks().back(), m_row);
            // The queued row restarts from nothing: downLoadType 0 and a stored count of 0.
            EXPECT_EQ(m_row->downLoadType, 0);
            EXPECT_EQ(DataController::getBookDownloadStatus(m_row->bookPK), 0);
        }
        ns::NotificationCenter::defaultCenter().removeObserver(token);
        resetQueue();
    }
}

TEST_F(FolderCheckTest, TheRedownloadPromptsAnswers) {
    auto screen = reader(1, 100);
    // 90 listed against 100 known is a shrunk catalogue, so the check prompts.
    answerChapters(90);
    check(*screen, UpdateCheck::FolderBook);
    ASSERT_TRUE(prompt());
    EXPECT_EQ(prompt()->title(), "提醒");
    EXPECT_EQ(prompt()->buttonTitleAtIndex(0), "否");
    EXPECT_EQ(prompt()->buttonTitleAtIndex(1), "是");
    // No key while the user decides.
    EXPECT_FALSE(keyQueued());

    // A second shrink found meanwhile shows no second prompt and leaves no key.
    check(*screen, UpdateCheck::FolderBook);
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_FALSE(keyQueued());

    // "否": the button back, the notice, and the book can be queued by a later check.
    screen->downLoadOrUpdateButton = std::make_shared<ui::Button>();
    screen->downLoadOrUpdateButton->setHidden(true);
    // Counts the posts of that name from here on.
    PostCounter vantrel("LookChapterUpdateVantrel");
    // Index 0 is "否": accepted, tag back to 0, one post, the button shown again, nothing queued.
    ASSERT_TRUE(screen->updateCheck().handleAgainDownloadAlert(*screen->updateCheck().prompt(), 0));
    EXPECT_EQ(screen->updateCheck().prompt()->tag(), 0);
    EXPECT_EQ(vantrel.count, 1);
    EXPECT_FALSE(screen->downLoadOrUpdateButton->isHidden());
    EXPECT_FALSE(keyQueued());
    // The 90-chapter answer is removed so the 120-chapter one is what the service returns.
    stub().faults().clear();
    answerChapters(120);
    check(*screen, UpdateCheck::FolderBook);
    // Refusing once does not block the book: a later check that finds new chapters queues it.
    EXPECT_TRUE(keyQueued());
    resetQueue();

    // "是" while another book downloads: the row shows 0 chapters, the book waits behind, the
    // screen leaves 1.0 s later.
    answerChapters(90);
    check(*screen, UpdateCheck::FolderBook);
    ASSERT_TRUE(prompt());
    PostCounter dismissed("DisMissViewController");
    ui::AlertView* shownPrompt = prompt();
    // Clicked on the alert itself rather than through handleAgainDownloadAlert.
    shownPrompt->dismissWithClickedButtonIndex(1, false);
    ui().pump();
    EXPECT_EQ(dismissed.count, 1);
    EXPECT_EQ(DataController::getBookDownloadStatus(m_row->bookPK), 0);
    EXPECT_TRUE(keyQueued());
    ASSERT_EQ(queue().size(), 2u);
    EXPECT_EQ(queue().tasks()[1], m_row);
    EXPECT_EQ(m_row->downLoadType, 0);
    // The queued row carries the shrunk catalogue's 90 chapters.
    EXPECT_EQ(m_row->DownLoadInfoDic["data"]["group"].count(), 90u);
    EXPECT_FALSE(screen->hasLeft());
    // The screen leaves between 0.9 s and 1.1 s after the click, bracketing the 1.0 s wait.
    ui().advance(0.9);
    EXPECT_FALSE(screen->hasLeft());
    ui().advance(0.2);
    EXPECT_TRUE(screen->hasLeft());
}

TEST_F(FolderCheckTest, TheButtonStartsTheCheckAndALeftScreenTakesNoAnswer) {
    auto screen = reader(1, 100);
    screen->downLoadOrUpdateButton = std::make_shared<ui::Button>();
    // The answer is held back 0.5 s, so the check is still running when the screen leaves.
    answerWith(Fault{FaultKind::Body, std::nullopt, 0.5, std::nullopt, "{\"data\":{\"group\":[1,2,3]}}"});
    // The button hides and "正在检查更新" shows at once, before any answer arrives.
    screen->updateCheck().checkFolderBook();
    EXPECT_TRUE(screen->downLoadOrUpdateButton->isHidden());
    ASSERT_TRUE(kit::HUD::current());
    EXPECT_EQ(kit::HUD::current()->text, "正在检查更新");
    EXPECT_TRUE(screen->updateCheck().isChecking());

    screen->comeBackBeforeviewController();
    // Leaving ends the check at once rather than when the answer comes.
    EXPECT_FALSE(screen->updateCheck().isChecking());
    // Past the answer's delay (leaving may also have stopped the request before it was sent): the
    // answer of a left screen is nobody's.
    testsupport::runUntil([] { return false; }, 1.0);
    ui().pump();
    // A 3-chapter answer against 100 known would otherwise prompt, so no prompt shows the answer
    // went unused.
    EXPECT_FALSE(prompt());
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_FALSE(shown("请检查您的网络"));
}

}  // namespace
