#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

// UIButton: a title and an image side by side over a background image, each set per control state
// (a state without a value of its own shows the normal state's). A custom button's title is white
// by default; a system button's is the tint colour and fades while pressed. While pressed, a
// custom button darkens its image unless adjustsImageWhenHighlighted is off.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, const gfx::Rect& frame = {});
    static std::shared_ptr<Button> withType(ButtonType type, const gfx::Rect& frame = {});

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
    std::optional<std::string> titleForState(unsigned state) const;
    std::string currentTitle() const;
    void setTitleColor(std::optional<gfx::Color> color, unsigned state = ControlStateNormal);
    gfx::Color titleColorForState(unsigned state) const;
    gfx::Color currentTitleColor() const { return titleColorForState(state()); }
    void setImage(gfx::ImagePtr image, unsigned state = ControlStateNormal);
    gfx::ImagePtr imageForState(unsigned state) const;
    gfx::ImagePtr currentImage() const { return imageForState(state()); }
    void setBackgroundImage(gfx::ImagePtr image, unsigned state = ControlStateNormal);
    gfx::ImagePtr backgroundImageForState(unsigned state) const;
    gfx::ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The title's label (its font is the button's title font) and the image's view.
    Label& titleLabel() { return *m_titleLabel; }
    const LabelPtr& titleLabelPtr() const { return m_titleLabel; }
    ImageView& imageView() { return *m_imageView; }

    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool on);
    bool adjustsImageWhenDisabled = true;
    bool showsTouchWhenHighlighted = false;

    gfx::EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(gfx::EdgeInsets insets);

    void layoutSubviews() override;
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override { return sizeThatFits({0, 0}); }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<gfx::Rect> rectOfText(const std::string& text) const override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    void refreshContent();
    template <class T>
    static const T* lookup(const std::map<unsigned, T>& map, unsigned state);

    ButtonType m_type;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, gfx::Color> m_titleColors;
    std::map<unsigned, gfx::ImagePtr> m_images;
    std::map<unsigned, gfx::ImagePtr> m_backgrounds;
    LabelPtr m_titleLabel;
    ImageViewPtr m_imageView;
    bool m_adjustsImageWhenHighlighted = true;
    gfx::EdgeInsets m_contentInsets;
    gfx::EdgeInsets m_titleInsets;
    gfx::EdgeInsets m_imageInsets;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace ui
