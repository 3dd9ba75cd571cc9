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

    ButtonType buttonType() const { return type_; }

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
    Label& titleLabel() { return *titleLabel_; }
    const LabelPtr& titleLabelPtr() const { return titleLabel_; }
    ImageView& imageView() { return *imageView_; }

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on);
    bool adjustsImageWhenDisabled = true;
    bool showsTouchWhenHighlighted = false;

    gfx::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(gfx::EdgeInsets insets);
    gfx::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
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

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, gfx::Color> titleColors_;
    std::map<unsigned, gfx::ImagePtr> images_;
    std::map<unsigned, gfx::ImagePtr> backgrounds_;
    LabelPtr titleLabel_;
    ImageViewPtr imageView_;
    bool adjustsImageWhenHighlighted_ = true;
    gfx::EdgeInsets contentInsets_;
    gfx::EdgeInsets titleInsets_;
    gfx::EdgeInsets imageInsets_;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace ui
