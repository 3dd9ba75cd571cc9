#pragma once

// Recording stand-ins for the four detail screens, for tests of the lists that open them while the
// detail scenes are not in the storyboard: each stand-in remembers the scene it was made for and
// the opening properties it was given.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BookDetailOpening.h"
#include "core/MainStoryboard.h"
#include "platform/ui/ViewController.h"

class DetailStandIn : public ui::ViewController, public BookDetailScreen {
public:
    explicit DetailStandIn(std::string scene = {}) : scene(std::move(scene)) {}
    void setOpening(const BookDetailOpening& given) override { opening = given; }
    std::string scene;
    BookDetailOpening opening;
};

// The four detail scenes the lists open.
inline constexpr const char* kDetailScenes[] = {
    "zhuiShuDetailCollectionViewController", "leiDianDetailCollectionViewController",
    "yiSouDetailCollectionViewController", "souGouDetailCollectionViewController"};

// Registers a stand-in under each detail scene, in place of whatever was registered (a test that
// launched the whole application leaves the real screens behind), and puts that back again.
class DetailStandIns {
public:
    DetailStandIns() {
        for (const char* scene : kDetailScenes) {
            m_previous.emplace_back(scene, mainStoryboard().factory(scene));
            mainStoryboard().registerScene(scene, [this, scene] {
                auto detail = std::make_shared<DetailStandIn>(scene);
                opened.push_back(detail);
                return detail;
            });
        }
    }
    ~DetailStandIns() {
        for (auto& [scene, factory] : m_previous) {
            if (factory) {
                mainStoryboard().registerScene(scene, std::move(factory));
            } else {
                mainStoryboard().unregisterScene(scene);
            }
        }
    }
    DetailStandIns(const DetailStandIns&) = delete;
    DetailStandIns& operator=(const DetailStandIns&) = delete;

    // Every stand-in made, in order.
    std::vector<std::shared_ptr<DetailStandIn>> opened;

private:
    std::vector<std::pair<std::string, ui::Storyboard::Factory>> m_previous;
};
