#pragma once

namespace text {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// The paragraph attributes the reader and the labels use (NSParagraphStyle).
struct ParagraphStyle {
    // Extra space between two lines of a paragraph, in points.
    double lineSpacing = 0;
    TextAlignment alignment = TextAlignment::Natural;

    bool operator==(const ParagraphStyle&) const = default;
};

}  // namespace text
