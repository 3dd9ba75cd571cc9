#pragma once

#include <optional>
#include <string>

namespace gfx {

// A file of the application bundle by its path inside the bundle ("fonts/aliases"); nothing when
// the bundle has no such file.
std::optional<std::string> bundleFile(const std::string& relativePath);

}  // namespace gfx
