/*
 * Holds small helpers shared by the book lists: turning a row value into display text, loading a
 * cover with a placeholder, and looking up a source's detail scene in the source table.
 */
#include "discovery/RowText.h"

#include "core/MainStoryboard.h"
#include "platform/gfx/Image.h"
#include "platform/kit/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "sources/requests/SourceTable.h"

namespace row_text {

std::optional<std::string> textOf(const ns::Value& value) {
    if (value.isString()) {
        return *value.asString();
    }
    if (value.isNumber()) {
        return value.description();
    }
    return std::nullopt;
}

std::string textOr(const ns::Value& value, const char* fallback) {
    return textOf(value).value_or(fallback);
}

// With no address, any pending load for the view is cancelled first, so a reused view does not
// later receive the previous row's cover.
void showCover(ui::ImageView& view, const std::optional<std::string>& address) {
    gfx::ImagePtr placeholder = gfx::Image::named("book_Cover");
    if (!address || address->empty()) {
        kit::ImageLoader::shared().cancel(view);
        view.setImage(placeholder);
        return;
    }
    kit::ImageLoader::shared().setImage(view, *address, placeholder);
}

// A code with no entry in the table gives a null info and so the empty scene name.
std::string detailScene(std::int64_t source) {
    const SourceInfo* info = sourceInfo(source);
    return info ? std::string(info->detailScene) : std::string();
}

}  // namespace row_text
