#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

namespace kit {

// A progress shown over a picture (a cover being downloaded): the part not yet done is veiled from
// the top down, so the picture clears from the bottom as the progress grows. The value is kept in
// 0...1 (a value that is not a number reads as 0).
class ProgressOverlay : public ui::View {
public:
    explicit ProgressOverlay(const gfx::Rect& frame = {});

    double progress() const { return m_progress; }
    void setProgress(double progress);

    gfx::Color veilColor = gfx::Color(0, 0, 0, 0.55);

    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    double m_progress = 0;
};

}  // namespace kit
