#pragma once

#include <memory>

#include "platform/kit/HUD.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace kit {

// The view behind kit::HUD: a full-window layer that takes touches or not (by the mask), with the
// dark rounded bubble holding the spinner, ring or icon and the status text.
class HUDView : public ui::View {
public:
    HUDView();

    void configure(const HUDRecord& record);
    const HUDRecord& record() const { return m_record; }

    void layoutSubviews() override;

private:
    class Bubble;
    HUDRecord m_record;
    std::shared_ptr<Bubble> m_bubble;
};

}  // namespace kit
