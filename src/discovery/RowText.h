#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/BookDetailOpening.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// How the book lists show a row and open its book.
namespace row_text {

// The text form ("%@") of a value a row shows: strings as they are, numbers by their description.
// A missing value, JSON null, or a list or dictionary where text belongs has none, so the row shows
// its fallback.
std::optional<std::string> textOf(const ns::Value& value);
std::string textOr(const ns::Value& value, const char* fallback);

// The cover at an address, "book_Cover" until it arrives; "book_Cover" alone, with no request,
// when there is no address or it is empty.
void showCover(ui::ImageView& view, const std::optional<std::string>& address);

// The detail scene a row of the source with this code opens, as the table of sources names it; ""
// (nothing opens) for a source without a detail screen or a code no source has.
std::string detailScene(std::int64_t source);

}  // namespace row_text
