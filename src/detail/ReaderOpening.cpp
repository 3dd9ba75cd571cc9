#include "detail/ReaderOpening.h"

#include "core/MainStoryboard.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

std::int32_t catalogueSortOrder() {
    return static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey("subSort"));
}

bool pushReader(ui::NavigationController* navigation, const ReaderOpening& opening) {
    auto screen = mainStoryboard().instantiate("lookChapterViewController");
    auto* target = dynamic_cast<ReaderOpeningTarget*>(screen.get());
    if (!navigation || !target) {
        return false;
    }
    target->takeReaderOpening(opening);
    navigation->pushViewController(screen, true);
    return true;
}
