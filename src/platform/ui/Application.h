#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Value.h"

namespace ns {
class Timer;
}

namespace ui {

class Application;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1 };
enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// UIUserNotificationType / UIRemoteNotificationType bits.
enum UserNotificationType : unsigned {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1 << 0,
    UserNotificationTypeSound = 1 << 1,
    UserNotificationTypeAlert = 1 << 2,
};

// NSCalendarUnit values a local notification may repeat by (0: no repeat).
enum CalendarUnit : unsigned {
    CalendarUnitNone = 0,
    CalendarUnitYear = 1 << 2,
    CalendarUnitMonth = 1 << 3,
    CalendarUnitDay = 1 << 4,
    CalendarUnitHour = 1 << 5,
    CalendarUnitMinute = 1 << 6,
    CalendarUnitWeekOfYear = 1 << 13,
};

// setMinimumBackgroundFetchInterval's constants.
inline constexpr double BackgroundFetchIntervalMinimum = 0;
inline constexpr double BackgroundFetchIntervalNever = std::numeric_limits<double>::max();

// Names of the notifications the application posts on the default centre.
inline constexpr const char* ApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// The sound name that asks for the system's default sound.
inline constexpr const char* LocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

// A local notification, as UILocalNotification. Compared by value (cancelLocalNotification finds
// the scheduled one equal to its argument).
struct LocalNotification {
    // Seconds since 1970; 0 means "now".
    double fireDate = 0;
    // An Olson name, or "" for an absolute time.
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    // "" for no sound, LocalNotificationDefaultSoundName for the default one.
    std::string soundName;
    long applicationIconBadgeNumber = 0;
    ns::Value userInfo;
    unsigned repeatInterval = CalendarUnitNone;

    bool operator==(const LocalNotification&) const = default;
};

// An NSUserActivity handed to continueUserActivity (a Spotlight result, for instance).
struct UserActivity {
    std::string activityType;
    ns::Value userInfo;
};

// The application's delegate, as UIApplicationDelegate; every callback has an empty default.
// Callbacks run on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching(Application&, const ns::Value& launchOptions) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
    // A background fetch; the delegate calls `completion` once with its result.
    virtual void performFetch(Application&, std::function<void(BackgroundFetchResult)> completion) {}
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual bool continueUserActivity(Application&, const UserActivity&) { return false; }
};

// The headless application object, as UIApplication: one per process, used on the main thread
// (its stores are locked, so a worker thread that schedules a notification does no harm). State
// changes come from the shell or a test calling the life-cycle drivers (launch, enterBackground,
// ...), which call the delegate and post the UIApplication notifications.
class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);

    // Life cycle. launch(): inactive, didFinishLaunching, then active. enterBackground(): resign
    // active, background. enterForeground(): will enter foreground, inactive, then active.
    // terminate(): the application ends as a phone ends it, through the background (resign active
    // and background first when it is in front), then will terminate; once per launch.
    bool launch(const ns::Value& launchOptions = {});
    void enterBackground();
    void enterForeground();
    void terminate();
    // Runs the delegate's background fetch; `completion` gets the delegate's answer.
    void performBackgroundFetch(std::function<void(BackgroundFetchResult)> completion = {});
    bool continueUserActivity(const UserActivity& activity);
    ApplicationState applicationState() const;

    // Status bar.
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    StatusBarAnimation lastStatusBarAnimation() const;
    StatusBarStyle statusBarStyle() const;
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    ns::Orientation statusBarOrientation() const { return ns::DeviceProfile::current().statusBarOrientation; }

    long applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(long number);

    // Notification permissions: what was asked for is recorded.
    void registerUserNotificationSettings(unsigned types, std::vector<std::string> categories = {});
    unsigned registeredUserNotificationTypes() const;
    std::vector<std::string> registeredUserNotificationCategories() const;
    void registerForRemoteNotifications();
    // The pre-8.0 form.
    void registerForRemoteNotificationTypes(unsigned types);
    bool isRegisteredForRemoteNotifications() const;
    unsigned registeredRemoteNotificationTypes() const;
    void beginReceivingRemoteControlEvents();
    void endReceivingRemoteControlEvents();
    bool isReceivingRemoteControlEvents() const;

    // Local notifications. Scheduled ones fire at their date while the run loop runs: each is
    // recorded as delivered and handed to the delivery hook; in the foreground the delegate's
    // didReceiveLocalNotification is called, otherwise its badge number is applied.
    void scheduleLocalNotification(const LocalNotification& notification);
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    // Shows the notification at once: recorded as delivered and handed to the hook.
    void presentLocalNotificationNow(const LocalNotification& notification);
    std::vector<LocalNotification> deliveredLocalNotifications() const;
    // Called on the main thread for every delivered notification (the shell shows a banner).
    void setLocalNotificationHook(std::function<void(const LocalNotification&)> hook);

    double minimumBackgroundFetchInterval() const;
    void setMinimumBackgroundFetchInterval(double seconds);

    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);

    // Addresses are recorded, nothing is opened. canOpenURL answers for any "scheme:..." address.
    bool canOpenURL(const std::string& address) const;
    bool openURL(const std::string& address);
    std::vector<std::string> openedURLs() const;

    // Back to a fresh, not yet launched application (tests).
    void reset();

private:
    Application() = default;
    void changeState(ApplicationState state);
    void deliver(const LocalNotification& notification, bool fromSchedule);
    void fireDueNotifications();
    // Arms the timer for the earliest scheduled notification. Called with m_mutex held.
    void armTimerLocked();

    mutable std::mutex m_mutex;
    std::shared_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state = ApplicationState::Inactive;
    bool m_terminated = false;
    bool m_statusBarHidden = false;
    StatusBarAnimation m_statusBarAnimation = StatusBarAnimation::None;
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Default;
    long m_badgeNumber = 0;
    unsigned m_userNotificationTypes = 0;
    std::vector<std::string> m_userNotificationCategories;
    bool m_registeredForRemote = false;
    unsigned m_remoteNotificationTypes = 0;
    bool m_receivingRemoteControlEvents = false;
    std::vector<LocalNotification> m_scheduled;
    std::vector<LocalNotification> m_delivered;
    std::function<void(const LocalNotification&)> m_hook;
    std::shared_ptr<ns::Timer> m_timer;
    double m_fetchInterval = BackgroundFetchIntervalNever;
    bool m_idleTimerDisabled = false;
    std::vector<std::string> m_openedURLs;
};

}  // namespace ui
