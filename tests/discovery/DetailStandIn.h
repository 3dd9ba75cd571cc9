#pragma once

#include <string>
#include <utility>

#include "core/BookDetailOpening.h"
#include "platform/ui/ViewController.h"

// Stands in for a detail screen: records the scene it was made for and what it was given.
class DetailStandIn : public ui::ViewController, public BookDetailScreen {
public:
    explicit DetailStandIn(std::string scene) : scene(std::move(scene)) {}
    void setOpening(const BookDetailOpening& given) override { opening = given; }
    std::string scene;
    BookDetailOpening opening;
};
