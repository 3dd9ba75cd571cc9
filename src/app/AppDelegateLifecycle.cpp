/*
 * Handles the application delegate's lifecycle and system callbacks. Becoming active clears the
 * badge and replaces every pending local notification with two return reminders, one and two weeks
 * out. A tapped notification is logged and, when it carries the store mark, opens the store page.
 * Spotlight items are indexed with the keyword itself as identifier, and continuing such an item
 * posts "showSearchVC" with that keyword for the tab shell. Online parameters overwrite the stored
 * user agents and the delegate's copies together, so the next launch reads them back instead of
 * the built-in defaults.
 */
#include "app/AppDelegate.h"
#include "core/DebugLog.h"
#include "core/Pigeon.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SearchIndex.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kReturnReminderBody = "过去的一周里书库里添加了很多新书，快来看看吧";
// Seven days of 86400 seconds each; kTwoWeeks is fourteen, 1209600, so the two reminders fire a
// week apart.
constexpr double kOneWeek = 604800;
constexpr double kTwoWeeks = 1209600;

// A line for the log that tells which notification it was.
std::string describe(const ui::LocalNotification& notification) {
    // An empty time zone is printed as "(null)" rather than as an empty field.
    return ns::format("<LocalNotification fire date = %@, time zone = %@, alert body = %@, user info = %@>",
                      ns::Date::format(notification.fireDate, "yyyy-MM-dd HH:mm:ss"),
                      notification.timeZone.empty() ? std::string("(null)") : notification.timeZone,
                      notification.alertBody, notification.userInfo);
}

// Sets no user info, so tapping one of these reminders never matches the store mark checked in
// didReceiveLocalNotification.
ui::LocalNotification returnReminder(double fireDate) {
    ui::LocalNotification reminder;
    reminder.fireDate = fireDate;
    reminder.timeZone = ns::Date::localTimeZoneName();
    reminder.alertBody = kReturnReminderBody;
    reminder.soundName = ui::LocalNotificationDefaultSoundName;
    return reminder;
}

// A user agent from the online parameters: the value's text, nothing when the parameter is missing,
// null or empty (a stored agent must never become "<null>" or "").
std::optional<std::string> onlineUserAgent(const ns::Value& parameters, const char* key) {
    const ns::Value& value = parameters[key];
    if (value.isNull()) {
        return std::nullopt;
    }
    // A non-text value is kept as its description rather than dropped.
    std::string text = ns::format("%@", value);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

// Detaches from the default center so that no notification reaches this delegate after it is
// destroyed.
AppDelegate::~AppDelegate() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void AppDelegate::didBecomeActive(ui::Application& application) {
    application.beginReceivingRemoteControlEvents();
    // Badge, sound and alert types are registered only from system 8.0; older systems skip the
    // registration.
    if (ns::DeviceProfile::current().systemVersionFloat() >= 8.0f) {
        application.registerUserNotificationSettings(
            ui::UserNotificationTypeBadge | ui::UserNotificationTypeSound | ui::UserNotificationTypeAlert,
            {});
    }
    application.setApplicationIconBadgeNumber(0);
    // Every pending notification goes, the store reminder included: a user who is back needs none.
    application.cancelAllLocalNotifications();
    // Read once, so both fire dates count from the same moment: now + 604800 and now + 1209600.
    const double now = ns::Date::now();
    application.scheduleLocalNotification(returnReminder(now + kOneWeek));
    application.scheduleLocalNotification(returnReminder(now + kTwoWeeks));
}

void AppDelegate::willResignActive(ui::Application&) {}

void AppDelegate::didEnterBackground(ui::Application&) {}

void AppDelegate::willEnterForeground(ui::Application&) {}

void AppDelegate::willTerminate(ui::Application&) {}

void AppDelegate::didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& notification) {
    ns::logLine(ns::format("点击通知进来%@", describe(notification)));
    // Only the text "Vantrel" under "UpVersion" opens the store; a missing, non-text or different
    // value is only logged.
    const ns::Value& mark = notification.userInfo["UpVersion"];
    if (mark.isString() && mark.stringValue() == "Vantrel") {
        Pigeon::sharedInstance().openInAppStore();
    }
}

bool AppDelegate::continueUserActivity(ui::Application&, const ui::UserActivity& activity) {
    // The identifier of the tapped Spotlight item, which AddKeyWordToCoreSpotlight sets to the
    // keyword itself.
    const ns::Value& keyword = activity.userInfo[ns::kSearchableItemActivityIdentifier];
    auto& center = ns::NotificationCenter::defaultCenter();
    if (keyword.isString()) {
        center.post("showSearchVC", keyword.stringValue());
    } else if (!keyword.isNull()) {
        center.post("showSearchVC", keyword);
    } else {
        // With no object, the tab shell only selects the search tab and pushes no results.
        center.post("showSearchVC");
    }
    return true;
}

void AppDelegate::onlineConfigCallBack(const ns::Notification& notification) {
    const ns::Value& parameters = notification.userInfo;
    DebugLog("online config has fininshed and params = %@", parameters);
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    const ns::Value& pass = parameters["isPass66"];
    // Only "true" is taken: once passed, the flag stays.
    if (pass.isString() && pass.stringValue() == "true") {
        defaults.setBool(settings_key::kPass66, true);
    }
    // A missing, null or empty parameter leaves both the stored agent and the delegate's copy
    // untouched.
    if (auto agent = onlineUserAgent(parameters, "ZhuiShuUserAgent")) {
        defaults.setString(settings_key::kZhuiShuUserAgent, *agent);
        setZhuiShuUserAgent(*agent);
    }
    if (auto agent = onlineUserAgent(parameters, "SouGouUserAgent")) {
        defaults.setString(settings_key::kSouGouUserAgent, *agent);
        setSouGouUserAgent(*agent);
    }
    // Flushes the writes at once rather than leaving them to the defaults' own timing.
    defaults.synchronize();
}

void AppDelegate::AddKeyWordToCoreSpotlight() {
    // Indexing needs system 9.0; below it nothing is indexed.
    if (ns::DeviceProfile::current().systemVersionFloat() < 9.0f) {
        return;
    }
    // Every item shares one domain: the bundle identifier followed by ".search".
    const std::string domain = ns::format("%@.%@", ns::Bundle::main().bundleIdentifier(), "search");
    ns::SearchIndex& index = ns::SearchIndex::defaultSearchableIndex();
    // One item per keyword, each on its own; a repeated keyword replaces its earlier item.
    for (const std::string& keyword : spotlightKeywords()) {
        ns::SearchableItem item;
        item.attributeSet.contentType = ns::kSearchContentTypeText;
        item.attributeSet.title = keyword;
        item.attributeSet.contentDescription = ns::format("找到《%@》有关的图书可阅读", keyword);
        item.attributeSet.keywords = {keyword};
        item.uniqueIdentifier = ns::format("%@", item.attributeSet.title);
        item.domainIdentifier = domain;
        // Each item goes in its own call; the completion ignores any error, so a failed item is
        // dropped without notice.
        index.indexSearchableItems({std::move(item)}, [](const std::optional<std::string>&) {});
    }
}

// Built once on the first call; the returned reference stays valid for the life of the process.
const std::vector<std::string>& AppDelegate::spotlightKeywords() {
    // Genres and topics first, then topics, titles and pen names of the library; six words come twice.
    // clang-format off
    static const std::vector<std::string> keywords = {
        "玄幻", "都市", "仙侠", "武侠", "言情", "穿越", "宫斗", "后宫", "网游", "奇幻", "科幻",
        "悬疑", "青春", "校园", "军事", "历史", "同人", "经典", "古典", "畅销", "其他", "耽美",
        "创业", "励志", "网络", "修真", "恐怖", "盗墓", "连载", "重生", "系统", "末世", "异能",
        "灵异", "种田", "宅斗", "快穿", "无限流", "星际", "机甲", "洪荒", "封神", "西游", "三国",
        "都市", "穿越", "江湖", "侦探", "推理", "探险", "寻宝", "修仙", "炼丹", "魔法", "精灵",
        "龙族", "骑士", "异界", "领主", "争霸", "宫廷", "后宫", "网游", "权谋", "商战", "职场",
        "官场", "电竞", "篮球", "足球", "娱乐圈", "美食", "萌宠", "甜宠", "虐恋", "青梅竹马",
        "完本", "全本", "新书", "热门", "好书推荐", "短篇", "长篇", "轻小说", "二次元", "动漫",
        "游戏", "竞技", "体育", "灵气复苏", "架空", "鬼故事", "风水", "玄幻", "言情", "星河剑歌",
        "青云问道", "长夜烛火", "山海行记", "九州风雨", "剑落江南", "云端书院", "北境长城", "月下听琴",
        "万里归途", "烟雨楼台", "天衍神算", "少年游侠", "沧海拾遗", "墨色山河", "灯火阑珊处", "雪落长安",
        "荒原旅人", "星火燎原", "孤城守夜人", "白鹿书生", "问剑天涯", "落花时节", "春风十里路", "大漠孤烟",
        "古镇奇谈", "深海来信", "时光书店", "第七号档案", "迷雾之城", "归墟传说", "神农百草记", "铁骑山河",
        "锦绣田园", "逆光而行", "书中自有黄金屋", "墨页试读", "试读者", "三章小书", "小墨", "一章完",
        "独章", "三千章长篇", "长河", "连载不停", "更新君", "墨小白", "青灯客", "南山有雪", "北窗听雨",
        "江上清风", "云中书生", "半盏茶", "夜行舟", "东篱下", "西楼月", "一叶知秋", "竹林七闲", "听风者",
        "山野闲人", "白衣卿相", "醉卧青石", "林间鹿", "海上明月", "野渡无人", "长安旧客", "书海泛舟",
        "故人西辞", "秋水长天", "素笺", "折花人", "晚来风急", "寒江独钓", "梦里看花", "孤灯照影",
        "石上清泉",
    };
    // clang-format on
    return keywords;
}
