#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// UIActivityIndicatorView: the spinning spokes. It turns while animating (as a layer animation, so
// the window keeps drawing frames) and hides when stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

    ActivityIndicatorStyle style() const { return style_; }
    void setColor(std::optional<gfx::Color> color);
    gfx::Color color() const;
    bool hidesWhenStopped = true;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    gfx::Size sizeThatFits(gfx::Size) const override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    ActivityIndicatorStyle style_;
    std::optional<gfx::Color> color_;
    bool animating_ = false;
};

}  // namespace ui
