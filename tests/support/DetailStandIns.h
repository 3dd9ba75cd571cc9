#pragma once

// Recording stand-ins for the four detail screens, for tests of the lists that open them while the
// detail scenes are not in the storyboard: each stand-in remembers the scene it was made for and
// the opening properties it was given.
#include <memory>
#include <string>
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

// Registers a stand-in under each detail scene that is not registered, and takes them away again.
class DetailStandIns {
public:
    DetailStandIns() {
        for (const char* scene :
             {"zhuiShuDetailCollectionViewController", "leiDianDetailCollectionViewController",
              "yiSouDetailCollectionViewController", "souGouDetailCollectionViewController"}) {
            if (!mainStoryboard().hasScene(scene)) {
                mainStoryboard().registerScene(scene, [this, scene] {
                    auto detail = std::make_shared<DetailStandIn>(scene);
                    opened.push_back(detail);
                    return detail;
                });
                m_registered.push_back(scene);
            }
        }
    }
    ~DetailStandIns() {
        for (const std::string& scene : m_registered) {
            mainStoryboard().unregisterScene(scene);
        }
    }
    DetailStandIns(const DetailStandIns&) = delete;
    DetailStandIns& operator=(const DetailStandIns&) = delete;

    // Every stand-in made, in order.
    std::vector<std::shared_ptr<DetailStandIn>> opened;

private:
    std::vector<std::string> m_registered;
};
