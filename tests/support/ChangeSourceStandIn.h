#pragma once

// A recording stand-in for the change-of-source list (scene "changeBookSourceTableViewController"):
// it keeps the opening values the reading screen gave it and, when a test chooses a site for it,
// answers as the list does: for a book read online (contentType 1) it hands the entry over and
// closes itself once the screen posts "pageDidFish"; for a shelf book (0) it closes and hands the
// entry over (the test has written the chapter's new file, as the list's re-download would).
#include <memory>
#include <utility>
#include <vector>

#include "core/ChangeSourceOpening.h"
#include "core/MainStoryboard.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

class ChangeSourceStandIn : public ui::ViewController, public ChangeSourceListScreen {
public:
    ~ChangeSourceStandIn() override { ns::NotificationCenter::defaultCenter().removeObserver(m_token); }

    void setOpening(const ChangeSourceOpening& given) override { opening = given; }
    ChangeSourceOpening opening;
    bool closed = false;

    void choose(const ns::Value& entry) {
        std::shared_ptr<ChangeSourceLookBookDelegate> reader = opening.delegate.lock();
        if (!reader) {
            return;
        }
        if (opening.contentType == 1) {
            std::weak_ptr<ui::ViewController> weak = sharedFromThis();
            m_token = ns::NotificationCenter::defaultCenter().addObserverForName(
                "pageDidFish", ns::NotificationCenter::Queue::Posting, [this, weak](const ns::Notification&) {
                    if (auto list = weak.lock()) {
                        close();
                    }
                });
            reader->changeSourceData(entry);
            return;
        }
        close();
        reader->changeSourceData(entry);
    }

private:
    void close() {
        closed = true;
        ui::ViewController* host = navigationController() ? navigationController()->presentingViewController()
                                                          : presentingViewController();
        if (host) {
            host->dismissViewController(true);
        }
    }

    ns::ObserverToken m_token;
};

// Registers the stand-in under the list's scene for its lifetime, and puts back what was there.
class ChangeSourceStandIns {
public:
    ChangeSourceStandIns() : m_previous(mainStoryboard().factory(ChangeSourceListScreen::kSceneIdentifier)) {
        mainStoryboard().registerScene(ChangeSourceListScreen::kSceneIdentifier, [this] {
            auto list = std::make_shared<ChangeSourceStandIn>();
            opened.push_back(list);
            return list;
        });
    }
    ~ChangeSourceStandIns() {
        if (m_previous) {
            mainStoryboard().registerScene(ChangeSourceListScreen::kSceneIdentifier, std::move(m_previous));
        } else {
            mainStoryboard().unregisterScene(ChangeSourceListScreen::kSceneIdentifier);
        }
    }
    ChangeSourceStandIns(const ChangeSourceStandIns&) = delete;
    ChangeSourceStandIns& operator=(const ChangeSourceStandIns&) = delete;

    std::vector<std::shared_ptr<ChangeSourceStandIn>> opened;

private:
    ui::Storyboard::Factory m_previous;
};
