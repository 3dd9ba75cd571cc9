#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "reader/PageView.h"

// One page of the reader, from the scene "PageReadingController": the page view (inserted by the
// reading screen below everything else), the chapter name and page number at the foot, the bookmark
// badge at the top right (hidden until the page holds a bookmark) and the status strip supplied by
// the scene. The page keeps the foot of the screen free for the ad band: 50 points on a phone, 90
// on a pad.
//
// Observes the status bar's orientation changes on the main queue while it lives (held weakly:
// a dropped page is never called) and lays itself out again on each. The status strip is coloured
// once, when the view loads, from the reading style and night mode.
class PageReadingViewController : public ui::ViewController {
public:
    PageReadingViewController() = default;
    ~PageReadingViewController() override;

    // The scene's view: the screen's bounds, with the status strip (0, 0, width, 20).
    void loadView() override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // Lays the view, the page view, the labels and the badge out for the device.
    void changeViewFrame();
    // Colours the status strip from the reading style ("Corvanthe_readmodeal"; an index outside 0–8
    // takes style 1), or "292929" at night.
    void statusBackgroundViewColor();

    const std::shared_ptr<PageView>& pageview() const { return m_pageview; }
    void setPageview(std::shared_ptr<PageView> view) { m_pageview = std::move(view); }
    const std::shared_ptr<ui::Label>& chapterNameLabel() const { return m_chapterNameLabel; }
    void setChapterNameLabel(std::shared_ptr<ui::Label> label) { m_chapterNameLabel = std::move(label); }
    const std::shared_ptr<ui::Label>& pageNumLabel() const { return m_pageNumLabel; }
    void setPageNumLabel(std::shared_ptr<ui::Label> label) { m_pageNumLabel = std::move(label); }
    const std::shared_ptr<ui::ImageView>& bookMarkImageView() const { return m_bookMarkImageView; }
    // The reading screen removes the badge from its superview and then sets nullptr here.
    void setBookMarkImageView(std::shared_ptr<ui::ImageView> view) { m_bookMarkImageView = std::move(view); }
    std::shared_ptr<ui::View> statusBackgroundView() const { return m_statusBackgroundView.lock(); }
    void setStatusBackgroundView(const std::shared_ptr<ui::View>& view) { m_statusBackgroundView = view; }
    int32_t pageNum() const { return m_pageNum; }
    void setPageNum(int32_t page) { m_pageNum = page; }

    // The height of the status strip the scene supplies.
    static constexpr double kStatusStripHeight = 20;

private:
    std::shared_ptr<PageView> m_pageview;
    std::shared_ptr<ui::Label> m_chapterNameLabel;
    std::shared_ptr<ui::Label> m_pageNumLabel;
    std::shared_ptr<ui::ImageView> m_bookMarkImageView;
    std::weak_ptr<ui::View> m_statusBackgroundView;
    int32_t m_pageNum = 0;
};
