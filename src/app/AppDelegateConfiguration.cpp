// The default settings written at every launch, and the repairs of settings that earlier versions
// could leave unusable.
#include "app/AppDelegate.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"

#include <utility>

namespace {

const char* const kZhuiShuUserAgentDefault =
    "ZhuiShuShenQi/3.58 (Android 6.0; Xiaomi Gemini / Xiaomi MI 5; "
    ")[preload=false;locale=zh_CN;clientidbase=]";
const char* const kSouGouUserAgentDefault =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/600.2.5 (KHTML, like Gecko) Version/8.0.2 "
    "Safari/600.2.5";

using Default = std::pair<const char*, ns::Value>;

void writeWhenAbsent(ns::UserDefaults& defaults, const char* key, const ns::Value& value) {
    if (!defaults.objectForKey(key)) {
        defaults.setObject(key, value);
    }
}

void writeWhenAbsent(ns::UserDefaults& defaults, std::initializer_list<Default> table) {
    for (const auto& [key, value] : table) {
        writeWhenAbsent(defaults, key, value);
    }
}

// The reader's default font size for this device (a string, as the first versions stored it):
// larger on a pad and on the 736-point phones.
std::string defaultFontSize() {
    const ns::DeviceProfile device = ns::DeviceProfile::current();
    if (device.idiom == ns::Idiom::Pad) {
        return "25";
    }
    return device.boundsHeight() == 736 ? "21" : "18";
}

}  // namespace

void AppDelegate::initializeConfiguration() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();

    // The user agents may have been replaced by the online parameters: whatever is stored is used.
    writeWhenAbsent(defaults, "ZhuiShuUserAgent", kZhuiShuUserAgentDefault);
    setZhuiShuUserAgent(defaults.stringForKey("ZhuiShuUserAgent").value_or(""));
    writeWhenAbsent(defaults, "SouGouUserAgent", kSouGouUserAgentDefault);
    setSouGouUserAgent(defaults.stringForKey("SouGouUserAgent").value_or(""));

    writeWhenAbsent(defaults, {
                                  {"ThemeSaveKey", "ThemeName_MEDFBlue"},
                                  {"subSort", 1},
                                  {"Corvanthe_Read_Animation", 0},
                              });

    // A font size that reads below 9 (or not as a number at all) cannot be read with.
    writeWhenAbsent(defaults, "Corvanthe_Font_Size", defaultFontSize());
    if (defaults.floatForKey("Corvanthe_Font_Size") < 9) {
        defaults.setObject("Corvanthe_Font_Size", defaultFontSize());
    }

    writeWhenAbsent(defaults, "Corvanthe_Font_Style", "4");

    // A line spacing of 1 was written by an earlier version; 6 is the nearest usable value.
    writeWhenAbsent(defaults, "Corvanthe_Font_Spacing", 12);
    if (defaults.integerForKey("Corvanthe_Font_Spacing") == 1) {
        defaults.setInteger("Corvanthe_Font_Spacing", 6);
    }

    writeWhenAbsent(defaults, {
                                  {"Corvanthe_readmodeal", 1},
                                  {"1", 0},
                                  {"Corvanthe_Transoarency", 0.0},
                                  {"Corvanthe_TS", 0},
                                  {"Corvanthe_Wave_Switch", false},
                                  {"Search_Day_Night", false},
                                  {"NightModelKey", "ThemeName_Normal"},
                                  {"Search_Book_Cover", 0},
                                  {"Search_Update_Open", false},
                                  {"Search_BackUp_NetWorkType", 0},
                                  {"NoticeType", 0},
                                  {"UpBookPushSound", true},
                                  {"FetchIntervalTime", 2},
                                  {"passcodeTimerDuration", 0.0},
                              });

    defaults.setBool("Password_Is_Load", false);

    // Download state of an old version; downloads no longer survive a restart.
    for (const char* obsolete : {"DownLoadAndUpdateArry", "DownLoadAndUpdateDic"}) {
        if (defaults.objectForKey(obsolete)) {
            defaults.removeObjectForKey(obsolete);
        }
    }

    writeWhenAbsent(defaults, {
                                  {"AutoReadSpeed", 5},
                                  {"YuyinReadSpeed", 3},
                                  {"NewVersionAlert", false},
                                  {"DLBOOK_TYPE", 0},
                                  {"DLBook_SORT", 0},
                              });
}
