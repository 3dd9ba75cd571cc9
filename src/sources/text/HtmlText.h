#pragma once

#include <string>
#include <string_view>

// Turns an HTML fragment (chapter text, a summary, a search result name) into plain text. Stateless.
//
// First pass: tags are dropped; a closing tag leaves one space unless it closes an inline element
// (a, b, i, q, span, em, strong, cite, abbr, acronym, label); comments vanish; a lone "<" drops
// everything up to the next ">". Every run of white space, line breaks included, becomes one space,
// except at the very start and the very end. Second pass: character references of 4 to 10 UTF-16
// units are decoded once each: decimal and hexadecimal ones to values 1 to 0xFFFE, and the HTML 4.01
// named ones plus "&apos;". A numeric reference into the surrogate range stays as written.
class HtmlText {
public:
    // Invalid UTF-8 reads as U+FFFD.
    static std::string plainText(std::string_view html);
    static std::u16string plainText(std::u16string_view html);
};
