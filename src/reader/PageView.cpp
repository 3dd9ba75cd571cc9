/*
 * Builds the page's text. It fills a new TextStorage with a placeholder string and three colour
 * tokens in one editing pass. It then lays a read-only, non-scrolling, non-selectable text view
 * over that storage, inset within the frame and resizing with the page view.
 */
#include "reader/PageView.h"

PageView::PageView(const gfx::Rect& frame) : ui::View(frame) {
    // Moved down 20 and shortened by 40, which leaves 20 points free at the top and at the bottom:
    // a 320×518 frame gives a 320×478 text area.
    gfx::Rect r{frame.x(), frame.y() + 20, frame.width(), frame.height() - 40};
    m_textStorage = std::make_shared<TextStorage>();

    // The placeholder the reading screen replaces when it fills the page.
    m_textStorage->beginEditing();
    text::AttributedString placeholder("Letterpress");
    placeholder.append(text::AttributedString(" Append:Letterpress"));
    m_textStorage->setAttributedString(placeholder);
    auto colored = [](const gfx::Color& c) {
        text::Attributes a;
        a.foregroundColor = c;
        return a;
    };
    // Each token name is paired with attributes that carry only a foreground colour.
    m_textStorage->setTokens({{"Alice", colored(gfx::Color(1, 0, 0))},
                              {"Rabbit", colored(gfx::Color(0, 1, 0))},
                              {"DefaultTokenName", colored(gfx::Color::black())}});
    m_textStorage->endEditing();

    m_textView = std::make_shared<ui::TextView>(r, m_textStorage);
    // Flexible in both directions, so the text view follows the page view when changeViewFrame
    // resizes it.
    m_textView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_textView->keyboardDismissMode = ui::KeyboardDismissMode::OnDrag;
    m_textView->dataDetectorTypes = 0;
    m_textView->setBackgroundColor(gfx::Color::white());
    m_textView->setScrollEnabled(false);
    m_textView->setHidden(false);
    m_textView->editable = false;
    m_textView->pagingEnabled = true;
    m_textView->setUserInteractionEnabled(true);
    m_textView->selectable = false;
    addSubview(m_textView);
}
