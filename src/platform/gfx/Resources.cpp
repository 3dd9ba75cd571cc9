#include "platform/gfx/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace gfx {

std::optional<std::string> bundleFile(const std::string& relativePath) {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        roots.push_back(exe.parent_path() / "resources");
    if (const char* env = std::getenv("MOYE_BUNDLE"); env && *env)
        roots.emplace_back(env);
#ifdef MOYE_BUNDLE_BUILD_DIR
    roots.emplace_back(MOYE_BUNDLE_BUILD_DIR);
#endif
#ifdef MOYE_SOURCE_DIR
    roots.emplace_back(fs::path(MOYE_SOURCE_DIR) / "resources");
#endif
    for (const auto& root : roots) {
        fs::path candidate = root / relativePath;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return std::nullopt;
}

}  // namespace gfx
