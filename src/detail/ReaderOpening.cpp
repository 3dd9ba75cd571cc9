#include "detail/ReaderOpening.h"

#include "core/MainStoryboard.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"

std::int32_t catalogueSortOrder() {
    return static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey("subSort"));
}

ReaderOpening onlineReaderOpening(BookSource source,
                                  const std::string& bookName,
                                  const std::string& bookAuthor,
                                  const std::string& webPath) {
    ReaderOpening opening;
    auto book = std::make_shared<BookModel>();
    book->bookName = bookName;
    book->BookAuthor = bookAuthor;
    book->bookSource = sourceCode(source);
    book->bookDownloadWebPath = webPath;
    opening.onLineBookModel = book;
    opening.contentType = sourceInfo(source).contentType;
    opening.storing = catalogueSortOrder();
    opening.bookName = bookName;
    opening.bookAuthor = bookAuthor;
    opening.isNeiZhiLocalBook = false;
    return opening;
}

void setTabBarsHidden(ui::TabBarController* tabs, bool hidden) {
    if (!tabs || !tabs->isViewLoaded()) {
        return;
    }
    for (const auto& subview : tabs->view()->subviews()) {
        if (dynamic_cast<ui::TabBar*>(subview.get())) {
            subview->setHidden(hidden);
        }
    }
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
