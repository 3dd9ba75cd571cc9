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

    ActivityIndicatorStyle style() const { return m_style; }
    void setColor(std::optional<gfx::Color> color);
    gfx::Color color() const;
    bool hidesWhenStopped = true;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    gfx::Size sizeThatFits(gfx::Size) const override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    ActivityIndicatorStyle m_style;
    std::optional<gfx::Color> m_color;
    bool m_animating = false;
};

}  // namespace ui
