#pragma once

// A fresh home for a benchmark program: its own folder under the temporary directory, the default
// settings, no network, and the shelf's database made as the launch makes it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"

inline void freshShelfHome(const std::string& folderName) {
    const std::string home = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("MOYE_HOME", home.c_str(), 1);
    ns::UserDefaults::resetStandardForTesting();
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
    Common::copyFavFils();
    DataController::createSorting();
    DataController::createBrowseTable();
    DataController::addSouGouBookNeedField();
}
