#pragma once

// The whole application on one device profile, against the stand-in services, taken through every
// screen a user can reach: at each screen at rest the layout check runs on the frame as drawn, and
// (when a gallery folder is given) the screen is saved as a picture.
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
    const std::vector<std::string>& screens() const { return m_screens; }
    const std::string& profile() const { return m_profile; }

private:
    // Lets the screen come to rest: animations end, answers from the services arrive, nothing
    // shown changes any more (or a bound is reached, for screens that keep moving).
    void settle();
    // Checks the screen in front under `name` (and draws it into the gallery).
    void visit(const std::string& name);

    ScreensApp& app() { return *m_app; }
    UiDriver& ui() { return m_app->ui(); }
    DLViewController* shelfScreen();
    LookChapterViewController* readerInFront(ui::ViewController* presenter);
    void readerMenus(LookChapterViewController& reader, const std::string& prefix);
    void openDetail(int source, const std::string& name, bool large);

    std::string m_profile;
    std::string m_galleryDir;
    std::unique_ptr<ScopedStandInServices> m_services;
    std::unique_ptr<ScreensApp> m_app;
    // The shelf's books: read from its folder (source 3), waiting (6), downloading (5).
    std::vector<std::shared_ptr<BookModel>> m_shelved;
    std::vector<Line> m_findings;
    std::vector<std::string> m_screens;
};
