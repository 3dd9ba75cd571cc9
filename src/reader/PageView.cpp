#include "reader/PageView.h"

PageView::PageView(const gfx::Rect& frame) : ui::View(frame) {
    gfx::Rect r{frame.x(), frame.y() + 20, frame.width(), frame.height() - 40};
    textStorage_ = std::make_shared<TextStorage>();

    // The placeholder the reading screen replaces when it fills the page.
    textStorage_->beginEditing();
    text::AttributedString placeholder("Letterpress");
    placeholder.append(text::AttributedString(" Append:Letterpress"));
    textStorage_->setAttributedString(placeholder);
    auto colored = [](const gfx::Color& c) {
        text::Attributes a;
        a.foregroundColor = c;
        return a;
    };
    textStorage_->setTokens({{"Alice", colored(gfx::Color(1, 0, 0))},
                             {"Rabbit", colored(gfx::Color(0, 1, 0))},
                             {"DefaultTokenName", colored(gfx::Color::black())}});
    textStorage_->endEditing();

    textView_ = std::make_shared<ui::TextView>(r, textStorage_);
    textView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    textView_->keyboardDismissMode = ui::KeyboardDismissMode::OnDrag;
    textView_->dataDetectorTypes = 0;
    textView_->setBackgroundColor(gfx::Color::white());
    textView_->setScrollEnabled(false);
    textView_->setHidden(false);
    textView_->editable = false;
    textView_->pagingEnabled = true;
    textView_->setUserInteractionEnabled(true);
    textView_->selectable = false;
    addSubview(textView_);
}
