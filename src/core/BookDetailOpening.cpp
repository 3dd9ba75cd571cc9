/*
 * Builds a detail screen from the main storyboard, gives it the opening when it implements
 * BookDetailScreen, and pushes it animated.
 */
#include "core/BookDetailOpening.h"

#include "core/MainStoryboard.h"
#include "platform/ui/NavigationController.h"

bool pushBookDetail(ui::NavigationController* navigation,
                    const std::string& scene,
                    const BookDetailOpening& opening) {
    std::shared_ptr<ui::ViewController> detail = mainStoryboard().instantiate(scene);
    if (!detail || !navigation) {
        return false;
    }
    // A scene that does not implement BookDetailScreen is still pushed, just without the opening.
    if (auto* screen = dynamic_cast<BookDetailScreen*>(detail.get())) {
        screen->setOpening(opening);
    }
    navigation->pushViewController(detail, true);
    return true;
}
