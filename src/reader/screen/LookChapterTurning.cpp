// Turning pages: tap zones, swipes, the turn guard, stepping into the neighbouring chapter at a
// chapter's edge, the transitions, and the shake handler.
#include <cstdlib>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SystemSound.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderSettings.h"
#include "reader/SearchReaderStyle.h"
#include "reader/screen/LookChapterViewController.h"

namespace {

// Returns false when there is no AppState.
bool autoReading() {
    AppState* state = AppState::current();
    return state && state->session().isAutoRead();
}

}  // namespace

// Returns the text of the AddressKey built from address.
std::string LookChapterViewController::interceptionLink(const std::string& address) {
    return AddressKey::ofAddress(address).text();
}

// Splits the screen into thirds along y when m_animType is 2, otherwise along x. With a width of
// 375 a third is 125: x ≤ 125 turns back, x ≥ 250 turns forward, and the middle opens the menu.
// While the top bar is shown, every tap goes to menuViewShow. On a pad the screen bounds are used,
// with width and height swapped on systems before 8 in landscape.
void LookChapterViewController::tappedWithGestureRecognizer(ui::GestureRecognizer& recognizer) {
    const gfx::Point at = recognizer.locationInView(view().get());
    gfx::Size size = view()->frame().size;
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    if (device.isPad()) {
        const gfx::Rect bounds = ui::Screen::main().bounds();
        size = device.systemVersionFloat() < 8.0f && device.isLandscape()
                   ? gfx::Size{bounds.height(), bounds.width()}
                   : bounds.size;
    }
    const auto width = static_cast<float>(size.width);
    const auto height = static_cast<float>(size.height);
    const float third = (m_animType == 2 ? height : width) / 3.0f;
    const auto position = static_cast<float>(m_animType == 2 ? at.y : at.x);
    const bool previous = position <= third;
    const bool next = position >= 2 * third;
    if ((!previous && !next) || m_menus.topBarView()) {
        menuViewShow();
        return;
    }
    if (previous) {
        gotoLastPage();
    } else {
        gotoNextPage();
    }
}

// Horizontal swipes turn pages only when m_animType is not 2.
void LookChapterViewController::leftRightSwipToNextPage() {
    if (m_animType != 2) {
        gotoNextPage();
    }
}

void LookChapterViewController::leftRightSwipToLastPage() {
    if (m_animType != 2) {
        gotoLastPage();
    }
}

// Vertical swipes turn pages only when m_animType is 2.
void LookChapterViewController::upDownSwipToNextPage() {
    if (m_animType == 2) {
        gotoNextPage();
    }
}

void LookChapterViewController::upDownSwipToLastPage() {
    if (m_animType == 2) {
        gotoLastPage();
    }
}

// Drops a turn when the time since the last accepted turn falls between kTurnGuardFrom and
// kTurnGuardTo, both ends included. A dropped turn does not update the timestamp, so the window is
// always measured from the last accepted turn. The first call is always accepted.
bool LookChapterViewController::turnGuardDrops() {
    const double now = ns::Clock::monotonic();
    if (m_lastClickTime) {
        const auto since = static_cast<float>(now - *m_lastClickTime);
        if (since >= kTurnGuardFrom && since <= kTurnGuardTo) {
            return true;
        }
    }
    m_lastClickTime = now;
    return false;
}

// Tells shakeView whether pages turn vertically.
void LookChapterViewController::shakeAtEnd() {
    ui::shakeView(*view(), m_animType == 2);
}

// Auto-read and the turn guard are checked before the font panel slides out. The chapter count
// comes from chapters() for a folder book and from bookDetailSubDict otherwise. The last page of
// the last chapter shakes. The last page of any other chapter loads the next chapter after 0.5 s.
// Any other page turns forward by one.
void LookChapterViewController::gotoNextPage() {
    if (autoReading() || turnGuardDrops()) {
        return;
    }
    m_menus.slideOutFontPanel();
    const auto chapterCount =
        static_cast<std::int64_t>(isFolderBook() ? chapters().size() : bookDetailSubDict.size());
    const std::int64_t page = m_pages.current();
    const bool lastPage = page + 1 >= totalPages();
    if (currentChapter + 1 >= chapterCount && lastPage) {
        kit::HUD::showInfo("已到本书最终页", 1.0);
        shakeAtEnd();
        return;
    }
    // Here this matches lastPage: with 10 pages, page 9 loads the next chapter.
    if (page >= totalPages() - 1) {
        kit::HUD::show(kLoadingText, kit::HUDMask::Clear);
        lifetime().after(0.5, [this] { readNextChapter(); });
        return;
    }
    turnTo(page + 1, true);
}

// Unlike gotoNextPage, the font panel slides out before the guard is checked, so it closes even
// when the turn is dropped. Page 0 of chapter 0 shakes; page 0 of any later chapter loads the
// previous one.
void LookChapterViewController::gotoLastPage() {
    if (autoReading()) {
        return;
    }
    m_menus.slideOutFontPanel();
    if (turnGuardDrops()) {
        return;
    }
    const std::int64_t page = m_pages.current();
    if (page <= 0 && currentChapter != 0) {
        kit::HUD::show(kLoadingText, kit::HUDMask::Clear);
        lifetime().after(0.5, [this] { readLastChapter(); });
        return;
    }
    if (page <= 0) {
        shakeAtEnd();
        kit::HUD::showInfo("已到本书第一页", 1.0);
        return;
    }
    turnTo(page - 1, false);
}

// The snapshot is taken before the next page is built, because building it also moves the current
// page. The slider is then set from the new current page.
void LookChapterViewController::turnTo(std::int64_t page, bool next) {
    gfx::ImagePtr from = pageBeforeChange();
    // The page on screen keeps its fonts, colours and badge; only its texts change.
    auto built = viewControllerAtIndex(static_cast<std::uint64_t>(page));
    if (!built) {
        return;
    }
    bookMarkStatus();
    m_pages.copyIntoShown(*built);
    if (chapterSlider) {
        chapterSlider->setValue(static_cast<float>(m_pages.current() + 1));
    }
    addTransition(next, false, std::move(from));
}

// readNextChapter passes 1 and Forward; the back variants pass 0. Only gotoLastChapter passes true
// as the second argument.
void LookChapterViewController::readNextChapter() {
    readingAbookChapters(1, false, ChapterMove::Forward);
}

void LookChapterViewController::readLastChapter() {
    readingAbookChapters(0, false, ChapterMove::Back);
}

void LookChapterViewController::gotoNextChapter() {
    readNextChapter();
}

void LookChapterViewController::gotoLastChapter() {
    readingAbookChapters(0, true, ChapterMove::Back);
}

// Last comes in from the previous side, HoldingWord fades, and every other choice comes in from
// the next side.
void LookChapterViewController::addChapterTransition(ChapterPage page, gfx::ImagePtr from) {
    // A chapter opened on a stored word fades in place; otherwise it comes from the side it lies on.
    addTransition(page != ChapterPage::Last, page == ChapterPage::HoldingWord, std::move(from));
}

// Returns no snapshot in exactly the cases where addTransition adds no animation.
gfx::ImagePtr LookChapterViewController::pageBeforeChange() const {
    if (m_animType == 1 || !m_pages.controller()) {
        return nullptr;
    }
    return ui::Renderer::snapshot(*m_pages.controller()->view());
}

// Style 0 reveals from the right when going forward and moves in from the left when going back,
// over 0.5 s. Style 2 pushes vertically over 0.5 s. Style 3 pushes horizontally over 0.3f, which
// widens to about 0.30000001 s. Any other value fades with no subtype. A directionless transition
// clears the subtype whatever the style. The animation is added under kTransitionKey.
void LookChapterViewController::addTransition(bool next, bool directionless, gfx::ImagePtr from) {
    if (m_animType == 1 || !m_pages.controller()) {
        return;
    }
    using ui::TransitionSubtype;
    using ui::TransitionType;
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::None;
    double duration = 0;  // the layer's 0.25 s: the fade of a style outside the list
    switch (m_animType) {
        case 0:
            type = directionless ? TransitionType::Fade
                                 : (next ? TransitionType::Reveal : TransitionType::MoveIn);
            subtype = next ? TransitionSubtype::FromRight : TransitionSubtype::FromLeft;
            duration = 0.5;
            break;
        case 2:
            type = TransitionType::Push;
            subtype = next ? TransitionSubtype::FromTop : TransitionSubtype::FromBottom;
            duration = 0.5;
            break;
        case 3:
            type = TransitionType::Push;
            subtype = next ? TransitionSubtype::FromRight : TransitionSubtype::FromLeft;
            duration = static_cast<double>(0.3f);
            break;
        default:
            break;
    }
    if (directionless) {
        subtype = TransitionSubtype::None;
    }
    auto transition = ui::Transition::make(type, subtype);
    transition->duration = duration;
    transition->timingFunction = ui::MediaTimingFunction::named(ui::MediaTimingFunction::Name::EaseInEaseOut);
    transition->fillMode = ui::FillMode::Both;
    transition->m_fromImage = std::move(from);
    m_pages.controller()->view()->layer().addAnimation(transition, kTransitionKey);
}

// A shake restyles and vibrates only when the wave switch is on and the mode is not Night. Any
// other motion always vibrates.
void LookChapterViewController::motionEnded(ui::EventSubtype motion, const ui::Event&) {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (motion == ui::EventSubtype::MotionShake) {
        if (defaults.boolForKey(settings_key::kWaveSwitch) && storedReadingMode() != ReadingMode::Night) {
            randomAlgorithm();
            ui::SystemSound::play(ui::SystemSound::kVibrate);
        }
        return;
    }
    ui::SystemSound::play(ui::SystemSound::kVibrate);
}

// Makes six channels from the low 8 bits of rand(); for example 0x1234 keeps 0x34 = 52, giving
// 52/255 ≈ 0.204. The last style in the list is overwritten and selected by storing size − 1, and
// back() needs at least one style. preferredContentBackgroundChanged reads that index only in Day
// mode.
void LookChapterViewController::randomAlgorithm() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (!defaults.boolForKey(settings_key::kWaveSwitch)) {
        return;
    }
    float c[6];
    for (float& v : c) {
        v = static_cast<float>(static_cast<std::uint32_t>(std::rand()) & 0xFFu) / 255.0f;
    }
    const auto& styles = SearchReaderStyle::allStyles();
    const auto& last = styles.back();
    const gfx::Color background(c[0], c[1], c[2], 1);
    last->setTextColor(gfx::Color(c[3], c[4], c[5], 1));
    last->setBackgroundColor(background);
    last->setStatusColorL(background);
    last->setStatusColorV(background);
    last->setBottomColorL(background);
    last->setBottomColorV(background);
    defaults.setInteger(settings_key::kReadingStyle, static_cast<std::int64_t>(styles.size()) - 1);
    preferredContentBackgroundChanged();
}
