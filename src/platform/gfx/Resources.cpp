/*
 * Joins the path to the main bundle's resource directory; a directory, a missing file or a
 * filesystem error (reported through ec, not thrown) gives nullopt.
 */
#include "platform/gfx/Resources.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"

namespace gfx {

std::optional<std::string> bundleFile(const std::string& relativePath) {
    namespace fs = std::filesystem;
    fs::path candidate = fs::path(ns::Bundle::main().resourcePath()) / relativePath;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) {
        return candidate.string();
    }
    return std::nullopt;
}

}  // namespace gfx
