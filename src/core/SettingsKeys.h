#pragma once

// The names the application's settings are stored under in the user defaults. The stored names are
// the ones earlier versions wrote, spelling included: changing one would lose the user's setting.
namespace settings_key {

// ---- Reading ----
// The colour style of the page (1 to 9).
inline constexpr const char* kReadingStyle = "Corvanthe_readmodeal";
// "ThemeName_Night" while night mode is on, "ThemeName_Normal" otherwise.
inline constexpr const char* kNightMode = "NightModelKey";
// The reading font's size in points.
inline constexpr const char* kFontSize = "Corvanthe_Font_Size";
// The reading font, an index into the reader's font list, stored as text.
inline constexpr const char* kFontStyle = "Corvanthe_Font_Style";
// The line spacing.
inline constexpr const char* kFontSpacing = "Corvanthe_Font_Spacing";
// The page-turn style.
inline constexpr const char* kReadAnimation = "Corvanthe_Read_Animation";
// The brightness overlay's opacity (0 to 1).
inline constexpr const char* kTransparency = "Corvanthe_Transoarency";
// The script conversion: 0 as written, 1 traditional.
inline constexpr const char* kTraditionalScript = "Corvanthe_TS";
// Whether the volume keys turn pages.
inline constexpr const char* kWaveSwitch = "Corvanthe_Wave_Switch";
// Auto-read's speed.
inline constexpr const char* kAutoReadSpeed = "AutoReadSpeed";
// Whether the reader's help overlay is still to be shown.
inline constexpr const char* kReaderNeedsHelp = "needTxtHelp";
// The last chosen colour-style button (1 to 9).
inline constexpr const char* kSavedTheme = "saveTheme";
// Kept for the earlier reader views.
inline constexpr const char* kSavedPage = "savePage";
inline constexpr const char* kOpen = "open";
// The catalogue's chapter order: 0 ascending, 1 descending.
inline constexpr const char* kSubSort = "subSort";

// ---- Shelf ----
// The shelf's order.
inline constexpr const char* kShelfSort = "DLBook_SORT";
// The shelf's form (list or grid).
inline constexpr const char* kShelfType = "DLBOOK_TYPE";
// Whether the shelf's help overlay is still to be shown.
inline constexpr const char* kShelfNeedsHelp = "DLViewneedHelp";
// The segment the shelf's form switch shows selected.
inline constexpr const char* kShelfStyle = "ShelfStyle";

// ---- Checks for new chapters ----
// Whether the background check for new chapters runs.
inline constexpr const char* kBackgroundCheckOn = "Search_Update_Open";
// The background check's interval, as an index into the offered intervals.
inline constexpr const char* kFetchInterval = "FetchIntervalTime";
// Whether the announcement of new chapters makes a sound.
inline constexpr const char* kUpdateSound = "UpBookPushSound";

// ---- Start-up and services ----
inline constexpr const char* kZhuiShuUserAgent = "ZhuiShuUserAgent";
inline constexpr const char* kSouGouUserAgent = "SouGouUserAgent";
inline constexpr const char* kPass66 = "isPass66";
inline constexpr const char* kPasswordLoaded = "Password_Is_Load";
// The user's preferred languages, most preferred first.
inline constexpr const char* kAppleLanguages = "AppleLanguages";
// Lists earlier versions kept; removed at start-up.
inline constexpr const char* kObsoleteDownloadList = "DownLoadAndUpdateArry";
inline constexpr const char* kObsoleteDownloadDictionary = "DownLoadAndUpdateDic";

// ---- Kept elsewhere under these names ----
// The application's colour theme, one of ThemeColor::themeNames().
inline constexpr const char* kTheme = "ThemeSaveKey";
// The earlier reader views' bookmarks, a keyed archive of marks.
inline constexpr const char* kEarlierMarks = "倚天屠龙记";
// When the store was last asked for a newer version: seconds since 1970, as a 32-bit float.
inline constexpr const char* kVersionLastChecked = "PIGEON_LAST_CHECKED_TIME_INTERVAL";

// ---- Written with their defaults at every launch; nothing here reads them ----
inline constexpr const char* kUnnamedFlag = "1";
inline constexpr const char* kSearchDayNight = "Search_Day_Night";
inline constexpr const char* kSearchBookCover = "Search_Book_Cover";
inline constexpr const char* kBackUpNetworkType = "Search_BackUp_NetWorkType";
inline constexpr const char* kNoticeType = "NoticeType";
inline constexpr const char* kPasscodeTimerDuration = "passcodeTimerDuration";
inline constexpr const char* kSpeechSpeed = "YuyinReadSpeed";
inline constexpr const char* kNewVersionAlert = "NewVersionAlert";

}  // namespace settings_key
