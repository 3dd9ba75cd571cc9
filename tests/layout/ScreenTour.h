#pragma once

// The whole application on one device profile, against the stand-in services, taken through every
// screen a user can reach: at each screen at rest the layout check runs on the frame as drawn, and
// (when a gallery folder is given) the screen is saved as a picture. What moves (page turns in each
// style, a push and a pop, a panel's slide in and out) is checked on frames part-way through, and
// the screens behind steps that change state (the menu shown then hidden, a panel closed, a chapter
// stepped with the bars open, a rotation and back) are checked after them. A screen the tour names
// and cannot reach is a failure naming it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

class BookModel;
class DLViewController;
class DetailCollectionViewController;
class LookChapterViewController;
class MuLuTableViewController;

class ScreenTour {
public:
    // `galleryDir`: where each screen is saved as <screen>.png ("" for none).
    ScreenTour(std::string profile, std::string galleryDir);
    ~ScreenTour();

    bool started() const { return m_app != nullptr && m_shelved.size() == 3; }

    // The parts of the tour, each leaving the tabs as it found them.
    void shelf();
    void shelfReader();
    void categories();
    void ranks();
    void search();
    void details();
    void settings();

    // Every finding, one line each: "screen | profile | rule | view | detail".
    struct Line {
        std::string screen;
        layout_check::Finding finding;
    };
    const std::vector<Line>& findings() const { return m_findings; }
    // The screens checked at rest, and the frames checked part-way through a movement.
    const std::vector<std::string>& screens() const { return m_screens; }
    const std::vector<std::string>& frames() const { return m_frames; }
    const std::string& profile() const { return m_profile; }

    // The tour's own rule, beside the check's: a label naming the chapter names the one on display.
    static constexpr const char* kFollows = "follows";

private:
    // Lets the screen come to rest: animations end, answers from the services arrive, nothing
    // shown changes any more (or a bound is reached, for screens that keep moving).
    void settle();
    // Checks the screen in front under `name` (and draws it into the gallery).
    void visit(const std::string& name);
    // The same for a screen that never stands still (auto-read's curtain): checked as it is now, as
    // a moving frame.
    void visitMoving(const std::string& name);
    // Checks the frame on screen now (remembering it for the transitions that start after it).
    void checkFrame(const std::string& name, bool moving);
    // Checks the screen before `step`, then frames part-way (a third and two thirds) through the
    // `seconds` that what it starts moves for; `gallery` also draws those frames into the gallery.
    void frames(const std::string& name,
                const std::function<void()>& step,
                double seconds,
                bool gallery = false);
    // A failure naming a screen the tour could not reach.
    void unreachable(const std::string& screen, const std::string& why);

    ScreensApp& app() { return *m_app; }
    UiDriver& ui() { return m_app->ui(); }
    DLViewController* shelfScreen();
    LookChapterViewController* readerInFront(ui::ViewController* presenter);
    void readerMenus(LookChapterViewController& reader, const std::string& prefix);
    // The page turns in every style, the bars' and the panel's slides, and the screens after them.
    void readerMotion(LookChapterViewController& reader);
    void pageTurn(LookChapterViewController& reader,
                  const std::string& name,
                  bool next,
                  bool swipe,
                  double seconds,
                  bool gallery = false);
    void chapterSteps(LookChapterViewController& reader);
    void rotation(LookChapterViewController& reader);
    void openDetail(int source, const std::string& name, bool large);
    void onlineReader(MuLuTableViewController& catalogue);

    std::string m_profile;
    std::string m_galleryDir;
    std::unique_ptr<ScopedStandInServices> m_services;
    std::unique_ptr<ScreensApp> m_app;
    // The shelf's books: read from its folder (source 3), waiting (6), downloading (5).
    std::vector<std::shared_ptr<BookModel>> m_shelved;
    std::vector<Line> m_findings;
    std::vector<std::string> m_screens;
    std::vector<std::string> m_frames;
    layout_check::Memory m_memory;
};
