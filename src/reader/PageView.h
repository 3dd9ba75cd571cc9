#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "reader/TextStorage.h"

// The page's text: a read-only, non-scrolling text view on its own TextStorage, inset 20 points
// from the top and bottom of the frame it was made with. Its container follows the text view's
// width (the text view's line-fragment padding of 5 a side leaves the text the view's width − 10,
// the width pagination measures with). Until the reading screen fills the page it shows a
// placeholder text.
class PageView : public ui::View {
public:
    explicit PageView(const gfx::Rect& frame);

    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::ImageView>& backgroundImageview() const { return m_backgroundImageview; }
    const std::shared_ptr<TextStorage>& textStorage() const { return m_textStorage; }
    void setTextView(std::shared_ptr<ui::TextView> view) { m_textView = std::move(view); }
    void setBackgroundImageview(std::shared_ptr<ui::ImageView> view) {
        m_backgroundImageview = std::move(view);
    }
    void setTextStorage(std::shared_ptr<TextStorage> storage) { m_textStorage = std::move(storage); }

private:
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::ImageView> m_backgroundImageview;
    std::shared_ptr<TextStorage> m_textStorage;
};
