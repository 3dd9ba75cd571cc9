// The default settings written at every launch, and the repairs of settings that earlier versions
// could leave unusable.
#include "app/AppDelegate.h"

#include "core/SettingsKeys.h"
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
    writeWhenAbsent(defaults, settings_key::kZhuiShuUserAgent, kZhuiShuUserAgentDefault);
    setZhuiShuUserAgent(defaults.stringForKey(settings_key::kZhuiShuUserAgent).value_or(""));
    writeWhenAbsent(defaults, settings_key::kSouGouUserAgent, kSouGouUserAgentDefault);
    setSouGouUserAgent(defaults.stringForKey(settings_key::kSouGouUserAgent).value_or(""));

    writeWhenAbsent(defaults, {
                                  {settings_key::kTheme, "ThemeName_MEDFBlue"},
                                  {settings_key::kSubSort, 1},
                                  {settings_key::kReadAnimation, 0},
                              });

    // A font size that reads below 9 (or not as a number at all) cannot be read with.
    writeWhenAbsent(defaults, settings_key::kFontSize, defaultFontSize());
    if (defaults.floatForKey(settings_key::kFontSize) < 9) {
        defaults.setObject(settings_key::kFontSize, defaultFontSize());
    }

    writeWhenAbsent(defaults, settings_key::kFontStyle, "4");

    // A line spacing of 1 was written by an earlier version; 6 is the nearest usable value.
    writeWhenAbsent(defaults, settings_key::kFontSpacing, 12);
    if (defaults.integerForKey(settings_key::kFontSpacing) == 1) {
        defaults.setInteger(settings_key::kFontSpacing, 6);
    }

    writeWhenAbsent(defaults, {
                                  {settings_key::kReadingStyle, 1},
                                  {settings_key::kUnnamedFlag, 0},
                                  {settings_key::kTransparency, 0.0},
                                  {settings_key::kTraditionalScript, 0},
                                  {settings_key::kWaveSwitch, false},
                                  {settings_key::kSearchDayNight, false},
                                  {settings_key::kNightMode, "ThemeName_Normal"},
                                  {settings_key::kSearchBookCover, 0},
                                  {settings_key::kBackgroundCheckOn, false},
                                  {settings_key::kBackUpNetworkType, 0},
                                  {settings_key::kNoticeType, 0},
                                  {settings_key::kUpdateSound, true},
                                  {settings_key::kFetchInterval, 2},
                                  {settings_key::kPasscodeTimerDuration, 0.0},
                              });

    defaults.setBool(settings_key::kPasswordLoaded, false);

    // Download state of an old version; downloads no longer survive a restart.
    for (const char* obsolete :
         {settings_key::kObsoleteDownloadList, settings_key::kObsoleteDownloadDictionary}) {
        if (defaults.objectForKey(obsolete)) {
            defaults.removeObjectForKey(obsolete);
        }
    }

    writeWhenAbsent(defaults, {
                                  {settings_key::kAutoReadSpeed, 5},
                                  {settings_key::kSpeechSpeed, 3},
                                  {settings_key::kNewVersionAlert, false},
                                  {settings_key::kShelfType, 0},
                                  {settings_key::kShelfSort, 0},
                              });
}
