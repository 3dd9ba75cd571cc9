/*
 * Flies a book's cover between the shelf and the reader in timed steps. takeOff copies the tapped
 * cover into the navigation view and schedules fly, which turns it into a rendered picture of the
 * reader while it grows to full screen and then presents the reader. On the way back, back puts
 * the cover over the shelf and schedules land, which turns it back into the saved cover image,
 * sets it down on its target item and schedules reloadReturnedBook. m_landed is false from fly
 * until presentReader, and it gates acceptTap. Every delayed step and animation end is bound to
 * the shelf's lifetime, so none of them runs once the shelf is gone.
 */
#include "shelf/ShelfCoverFlight.h"

#include "core/AppSession.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLViewController.h"
#include "shelf/ShelfCells.h"

namespace {

// Does nothing when there is no current AppState.
void setViewType(ViewType type) {
    if (AppState* state = AppState::current()) {
        state->session().setCurrentviewType(type);
    }
}

}  // namespace

bool ShelfCoverFlight::acceptTap() {
    const double now = ns::Clock::monotonic();
    // Every tap moves the mark, even a refused one. With taps at 10.0 s and 10.3 s, the second is
    // refused (0.3 s is not above 0.5 s), and a third tap at 10.7 s is refused too, because it is
    // only 0.4 s after the second.
    const bool longEnough = !m_lastTapTime || now - *m_lastTapTime > kRepeatGuard;
    m_lastTapTime = now;
    return longEnough && m_landed;
}

bool ShelfCoverFlight::isFlying() const {
    // The cover counts as flying only while it is attached to a superview. land detaches it when
    // its animation ends.
    return m_flipImageView && m_flipImageView->superview();
}

std::shared_ptr<LookChapterViewController> ShelfCoverFlight::makeReader() {
    // The cast gives null when the scene is not a LookChapterViewController. fly then gives up at
    // once and leaves the shelf tappable.
    m_reader = std::dynamic_pointer_cast<LookChapterViewController>(
        mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
    return m_reader;
}

void ShelfCoverFlight::takeOff(const std::shared_ptr<BookModel>& book,
                               const ui::IndexPath& path,
                               ShelfBookCell& cell) {
    ui::View* navigation = m_shelf.navigationView();
    const gfx::ImagePtr cover = cell.bookImage->image();
    // The rect is converted into the navigation view's coordinates, so the copy starts exactly
    // over the cell's cover.
    m_flipImageView = std::make_shared<ui::ImageView>(
        cell.bookImage->convertRectToView(cell.bookImage->bounds(), navigation));
    m_flipImageView->setImage(cover);
    m_flipImageView->setContentMode(ui::ContentMode::ScaleToFill);
    navigation->addSubview(m_flipImageView);
    // Keeps the shelf cover so that land can turn the flying image back into it after it has shown
    // the reader's page.
    m_coverImageHolder = std::make_shared<ui::ImageView>();
    m_coverImageHolder->setImage(cover);

    // The item land returns to when the shelf is sorted by update time.
    m_row = path.row;
    DataController::upBookOpenSort(book->bookPK);
    m_shelf.lifetime().after(0.1, [this] { fly(); });
}

void ShelfCoverFlight::fly() {
    m_shelf.hiddenTabBar();
    // From here until presentReader, acceptTap refuses every tap.
    m_landed = false;
    setViewType(ViewType::Reader);
    ui::View* navigation = m_shelf.navigationView();
    std::shared_ptr<ui::ViewController> reader = m_reader;
    // With no reader, cover or navigation view, nothing can fly. The state is reset and the HUD
    // dismissed so the shelf stays usable.
    if (!reader || !m_flipImageView || !navigation) {
        m_landed = true;
        kit::HUD::dismiss();
        return;
    }
    // Sized to the navigation view before rendering, so the picture matches the full-screen frame
    // the cover grows to.
    reader->view()->setFrame(navigation->bounds());
    const gfx::ImagePtr page = ui::Renderer::renderToImage(*reader->view());
    kit::HUD::dismiss();

    const gfx::Rect full = navigation->frame();
    std::shared_ptr<ui::ImageView> flip = m_flipImageView;
    ui::View::transition(*flip, kFlipDuration, ui::AnimationTransitionFlipFromRight,
                         [flip, page] { flip->setImage(page); });
    ui::View::animate(
        kFlipDuration, [flip, full] { flip->setFrame(full); }, m_shelf.lifetime().bind([this](bool) {
            // Posted to the next run loop turn instead of being called inside the animation's
            // completion.
            ns::RunLoop::main().post(m_shelf.lifetime().bind([this] { presentReader(); }));
        }));
}

void ShelfCoverFlight::presentReader() {
    if (!m_reader) {
        return;
    }
    // Hides the shelf behind the presented reader. back restores it.
    m_shelf.view()->setAlpha(0);
    if (ui::NavigationController* navigation = m_shelf.navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    // A weak link to the shelf, through which the reader reports its return (comeBack).
    m_reader->dlDelegate = std::weak_ptr<ComebackDLDelegate>(m_shelf.self());
    m_shelf.presentViewController(m_reader, false);
    m_landed = true;
    m_reader->view()->layoutIfNeeded();
    ui::CollectionView& collection = m_shelf.collectionView();
    // Selecting item 0 would fail on an empty shelf.
    if (collection.numberOfItemsInSection(0) > 0) {
        collection.selectItem(ui::IndexPath{0, 0}, false, ui::CollectionViewScrollPosition::Top);
    }
}

void ShelfCoverFlight::comeBack(const std::string& name, const std::string& author, std::int64_t source) {
    // Saved for reloadReturnedBook, which runs after the landing.
    m_returned = {name, author, source};
    back();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void ShelfCoverFlight::back() {
    ui::View* navigation = m_shelf.navigationView();
    // The flying image takes the reader's current page, so the turn back starts from what the
    // reader showed.
    if (m_reader && m_reader->isViewLoaded() && m_flipImageView) {
        m_flipImageView->setImage(ui::Renderer::renderToImage(*m_reader->view()));
    }
    m_shelf.view()->setAlpha(1.0);
    if (ui::NavigationController* navigationController = m_shelf.navigationController()) {
        navigationController->setNavigationBarHidden(false, false);
    }
    if (m_shelf.presentedViewController()) {
        m_shelf.dismissViewController(false);
    }
    if (m_flipImageView && navigation) {
        m_flipImageView->setHidden(false);
        // The cover may have been detached by an earlier landing. It is attached again and brought
        // above the navigation content.
        if (!m_flipImageView->superview()) {
            navigation->addSubview(m_flipImageView);
        }
        navigation->bringSubviewToFront(m_flipImageView.get());
    }
    m_shelf.lifetime().after(0.1, [this] { land(); });
    ui::Application::shared().setStatusBarHidden(false);
}

void ShelfCoverFlight::land() {
    std::shared_ptr<ui::ImageView> flip = m_flipImageView;
    ui::View* navigation = m_shelf.navigationView();
    if (!flip || !navigation) {
        return;
    }
    const std::int64_t target =
        ns::UserDefaults::standard().integerForKey(settings_key::kShelfSort) != 0 ? m_row : 0;
    ui::CollectionView& collection = m_shelf.collectionView();
    collection.layoutIfNeeded();
    // The cover's place in its item, as every cell lays its cover out alike; the item's layout frame
    // gives the place also when no cell shows it, and the landing stays inside what the shelf shows.
    const gfx::Rect visible = collection.bounds();
    // The fallback landing is a zero-size rect at the visible area's top-left, so a cover whose
    // item is off screen shrinks into that corner.
    gfx::Rect landing{collection.convertRectToView({visible.origin, {0, 0}}, navigation).origin, {0, 0}};
    const std::optional<gfx::Rect> item = collection.frameForItem(ui::IndexPath{0, static_cast<int>(target)});
    auto* firstCell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(ui::IndexPath{0, 0}));
    if (item) {
        gfx::Rect cover{0, 0, item->width(), item->height()};
        if (firstCell) {
            cover = firstCell->bookImage->frame();
        }
        // An example: item frame (20, 300, 100, 150) and cell cover frame (10, 5, 80, 120) give
        // (30, 305, 80, 120) in content coordinates. That rect is clipped to the visible bounds
        // before it is converted.
        const gfx::Rect inContent{item->x() + cover.x(), item->y() + cover.y(), cover.width(),
                                  cover.height()};
        if (inContent.intersects(visible)) {
            landing = collection.convertRectToView(inContent.intersection(visible), navigation);
        }
    }
    const gfx::ImagePtr coverImage = m_coverImageHolder ? m_coverImageHolder->image() : nullptr;
    ui::View::transition(*flip, kFlipDuration, ui::AnimationTransitionFlipFromLeft,
                         [flip, coverImage] { flip->setImage(coverImage); });
    // The cover leaves the navigation view even when the shelf is gone by then.
    auto landed = m_shelf.lifetime().bind([this] {
        m_coverImageHolder.reset();
        // The repeat guard counts from the landing as well as from taps.
        m_lastTapTime = ns::Clock::monotonic();
    });
    ui::View::animate(
        kFlipDuration, [flip, landing] { flip->setFrame(landing); },
        [flip, landed](bool) mutable {
            flip->removeFromSuperview();
            landed();
        });
    // Runs 0.3 s after the landing starts, while the 0.7 s flip is still under way.
    m_shelf.lifetime().after(0.3, [this] { reloadReturnedBook(); });
}

void ShelfCoverFlight::reloadReturnedBook() {
    ui::CollectionView& collection = m_shelf.collectionView();
    collection.reloadData();
    // Clears the new-chapter flag of the returned book, matched by name, author and source.
    DataController::updateBookIsNew(m_returned.name, m_returned.author, 0, m_returned.source);
    std::optional<DataController::BookList> books = DataController::getDataFromDL();
    // When the shelf cannot be read, or reads empty, the old list stays and only the first reload
    // happens.
    if (!books || books->empty()) {
        return;
    }
    m_shelf.booksList = std::move(*books);
    collection.reloadData();
    // Every item with the returned book's name is redrawn, so books sharing a name are all
    // reloaded.
    for (std::size_t i = 0; i < m_shelf.booksList.size(); ++i) {
        if (m_shelf.booksList[i]->bookName == m_returned.name) {
            collection.reloadItems({ui::IndexPath{0, static_cast<int>(i)}});
        }
    }
}
