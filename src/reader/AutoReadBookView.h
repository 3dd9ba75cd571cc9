#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Lifetime.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"
#include "reader/ReaderMenuDelegates.h"

// The auto-read curtain laid over the page: the next page shows above a thin line that moves down
// at the stored speed, the page being read below it. Fifty ticks a second move the line by
// 1 / speed points; when it passes the bottom the curtain pauses, puts the line back at the top
// and tells its delegate. A one-finger pan drags the line, pausing while the finger is down.
class AutoReadBookView : public ui::View {
public:
    explicit AutoReadBookView(const gfx::Rect& frame);
    ~AutoReadBookView() override;

    // Held weakly (the reading screen owns the curtain).
    std::weak_ptr<AutoReadProcessDelegate> delegate;

    // The page uncovered above the line: the curtain's own background, as a pattern.
    void setCurrentBGImage(const gfx::ImagePtr& image);
    // The page below the line.
    void setLastBGImage(const gfx::ImagePtr& image);

    // Starts or resumes the line (the counter is kept); reads the speed again.
    void autoReadStart();
    void autoReadSuspended();
    void getAutoReadSpeed();
    // One tick.
    void animateWave();
    void handlePanGestures(ui::PanGestureRecognizer& pan);
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

    // The speed table: the divisor for a stored speed (3.0 for anything outside 1 to 10).
    static float speedDivisor(std::int64_t stored);
    static constexpr double kTickInterval = 0.02;
    static constexpr double kLineHeight = 5;

    std::int32_t aHeight = 0;
    float speed = 3.0f;
    bool isHeight = true;
    bool isAuto = false;
    // Whether the line's ticks are running.
    bool isTicking() const { return m_ticks.boundCount() > 0; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const gfx::Color& currentWaterColor() const { return m_currentWaterColor; }
    // Where the line is: aHeight / speed points from the top.
    float lineY() const { return static_cast<float>(aHeight) / speed; }

private:
    // The ticks of the current run; they end with the curtain.
    ui::Lifetime m_ticks;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::PanGestureRecognizer> m_pan;
    gfx::Color m_currentWaterColor = gfx::Color::clear();
};
