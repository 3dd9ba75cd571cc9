#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BookModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"

class DLViewController;
class LookChapterViewController;
class ShelfBookCell;

// The flight of a book's cover between the shelf and the reading screen. Opening: the tapped cover
// rises into the navigation view, 0.1 s later turns over onto a picture of the reader while it grows
// to full screen, and the reader is presented over it. Coming back: the reader's last page turns back
// into the cover, which lands on the book's place in the shelf (the first item, or the book's own
// item when the shelf is ordered by update time), and the shelf reads its books again. Taps on the
// shelf are turned away while the opening runs and within kRepeatGuard of the last tap or landing.
//
// A part of the shelf screen, whose views it flies over; its delayed steps and animation ends are
// bound to the screen's lifetime. Main thread.
class ShelfCoverFlight {
public:
    // How long after a tap (or after the cover has landed) another tap is ignored.
    static constexpr double kRepeatGuard = 0.5;
    static constexpr double kFlipDuration = 0.7;

    // The book the reader came back from, as the reader names it.
    struct ReturnedBook {
        std::string name;
        std::string author;
        std::int64_t source = 0;
    };

    explicit ShelfCoverFlight(DLViewController& shelf) : m_shelf(shelf) {}
    ShelfCoverFlight(const ShelfCoverFlight&) = delete;
    ShelfCoverFlight& operator=(const ShelfCoverFlight&) = delete;

    // A tap on a book: true when it may act (the last tap or landing lies kRepeatGuard back and no
    // opening runs). Every tap counts as the last one.
    bool acceptTap();
    // Whether a cover is in the navigation view (opening, open or coming back).
    bool isFlying() const;
    // A fresh reading screen from the storyboard, the one the next take-off presents; nothing when
    // the storyboard has none.
    std::shared_ptr<LookChapterViewController> makeReader();
    // The cover of `cell` (the item at `path`) rises for `book`, and flies 0.1 s later.
    void takeOff(const std::shared_ptr<BookModel>& book, const ui::IndexPath& path, ShelfBookCell& cell);
    // The reader was left for the book named so: the reader goes and the cover comes back.
    void comeBack(const std::string& name, const std::string& author, std::int64_t source);
    // The reader goes and the cover, over the shelf, lands 0.1 s later.
    void back();

    // The cover flying (in the navigation view while a book is opening, open or coming back).
    const std::shared_ptr<ui::ImageView>& flipImageView() const { return m_flipImageView; }
    const std::shared_ptr<LookChapterViewController>& reader() const { return m_reader; }
    const ReturnedBook& returnedBook() const { return m_returned; }
    std::optional<double> lastTapTime() const { return m_lastTapTime; }
    // False from the flight to full screen until the reader is presented.
    bool landed() const { return m_landed; }
    // Tests stand in for an opening under way.
    void setLanded(bool landed) { m_landed = landed; }

private:
    void fly();
    void presentReader();
    void land();
    // The shelf read again after the way back, the returned book's item drawn anew.
    void reloadReturnedBook();

    DLViewController& m_shelf;
    std::shared_ptr<ui::ImageView> m_flipImageView;
    std::shared_ptr<ui::ImageView> m_coverImageHolder;
    std::shared_ptr<LookChapterViewController> m_reader;
    // The item the cover rose from.
    std::int64_t m_row = 0;
    std::optional<double> m_lastTapTime;
    bool m_landed = true;
    ReturnedBook m_returned;
};
