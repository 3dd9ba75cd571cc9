/*
 * Holds the process's single application object: life-cycle state, status-bar and permission
 * settings, and the local-notification stores, all behind one mutex. The life-cycle drivers change
 * the state, call the delegate and post the matching notification on the default centre. Each of
 * them reads the delegate under the lock and calls it with the lock released. Scheduling or
 * cancelling a local notification re-arms one timer for the earliest fire date. When that timer
 * fires, fireDueNotifications takes the due entries out, moves repeating ones to their next date
 * with an ICU calendar, re-arms the timer, and only then delivers them.
 */
#include "platform/ui/Application.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"

namespace ui {

namespace {

// The next date after `now` on which a repeating notification fires, stepping by its calendar
// unit in its time zone (so that a daily reminder keeps its wall-clock time across DST).
double nextRepeat(const LocalNotification& n, double now) {
    // Each supported unit maps to one ICU field. Any other repeatInterval, including several unit
    // bits ORed together, returns -1, and the caller then drops the notification after it fires.
    UCalendarDateFields field;
    switch (n.repeatInterval) {
        case CalendarUnitYear:
            field = UCAL_YEAR;
            break;
        case CalendarUnitMonth:
            field = UCAL_MONTH;
            break;
        case CalendarUnitDay:
            field = UCAL_DATE;
            break;
        case CalendarUnitHour:
            field = UCAL_HOUR_OF_DAY;
            break;
        case CalendarUnitMinute:
            field = UCAL_MINUTE;
            break;
        case CalendarUnitWeekOfYear:
            field = UCAL_WEEK_OF_YEAR;
            break;
        default:
            return -1;
    }
    // An empty time zone means the device's local zone. The ICU calendar adopts the TimeZone
    // object it is given.
    const std::string zoneName = n.timeZone.empty() ? ns::Date::localTimeZoneName() : n.timeZone;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)), status));
    if (U_FAILURE(status)) {
        return -1;
    }
    // ICU counts milliseconds, so seconds are scaled by 1000 going in and coming out. Stepping
    // starts from the original fire date rather than from `now`, so the wall-clock time is kept.
    // For example, with a minute repeat, fireDate 100 and now 250, the steps go 160, 220, 280, and
    // 280 is returned. After 100000 steps (about 69 days of minute steps) the search gives up with
    // -1.
    calendar->setTime(n.fireDate * 1000.0, status);
    for (int steps = 0; steps < 100000; ++steps) {
        calendar->add(field, 1, status);
        const double next = calendar->getTime(status) / 1000.0;
        // This one check covers failures from both add and getTime.
        if (U_FAILURE(status)) {
            return -1;
        }
        if (next > now) {
            return next;
        }
    }
    return -1;
}

// Posts by name only, with no sender or user info.
void post(const char* name) {
    ns::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

Application& Application::shared() {
    // Never destroyed: timers and worker threads may still reach it while the process exits.
    static Application* application = new Application;
    return *application;
}

// Returns a copy of the pointer. Callers can then invoke the delegate without holding the mutex,
// which matters because std::mutex is not recursive and callbacks may call back into this object.
std::shared_ptr<ApplicationDelegate> Application::delegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

// Only stores the state. Callers post the notifications themselves.
void Application::changeState(ApplicationState state) {
    std::lock_guard lock(m_mutex);
    m_state = state;
}

ApplicationState Application::applicationState() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Clearing m_terminated lets terminate() run again after a relaunch. The delegate's return value
// is passed back but does not stop activation. The delegate is fetched again before
// didBecomeActive, so a delegate set during didFinishLaunching receives it.
bool Application::launch(const ns::Value& launchOptions) {
    {
        std::lock_guard lock(m_mutex);
        m_terminated = false;
    }
    changeState(ApplicationState::Inactive);
    bool result = true;
    if (auto d = delegate()) {
        result = d->didFinishLaunching(*this, launchOptions);
    }
    post(ApplicationDidFinishLaunchingNotification);
    changeState(ApplicationState::Active);
    if (auto d = delegate()) {
        d->didBecomeActive(*this);
    }
    post(ApplicationDidBecomeActiveNotification);
    return result;
}

// Also runs from Inactive, so the delegate gets willResignActive even if the application never
// became Active.
void Application::enterBackground() {
    if (applicationState() == ApplicationState::Background) {
        return;
    }
    if (auto d = delegate()) {
        d->willResignActive(*this);
    }
    post(ApplicationWillResignActiveNotification);
    changeState(ApplicationState::Background);
    if (auto d = delegate()) {
        d->didEnterBackground(*this);
    }
    post(ApplicationDidEnterBackgroundNotification);
}

// Inactive is set and replaced by Active at once, with no callback in between.
void Application::enterForeground() {
    if (applicationState() != ApplicationState::Background) {
        return;
    }
    if (auto d = delegate()) {
        d->willEnterForeground(*this);
    }
    post(ApplicationWillEnterForegroundNotification);
    changeState(ApplicationState::Inactive);
    changeState(ApplicationState::Active);
    if (auto d = delegate()) {
        d->didBecomeActive(*this);
    }
    post(ApplicationDidBecomeActiveNotification);
}

// The flag is tested and set under one lock, so a second call returns early. It is cleared only by
// launch() or reset().
void Application::terminate() {
    {
        std::lock_guard lock(m_mutex);
        if (m_terminated) {
            return;
        }
        m_terminated = true;
    }
    // What is saved on going to the background is saved on the way out too.
    enterBackground();
    if (auto d = delegate()) {
        d->willTerminate(*this);
    }
    post(ApplicationWillTerminateNotification);
}

// Without a delegate, `completion` is never called. The wrapper allows an empty completion.
void Application::performBackgroundFetch(std::function<void(BackgroundFetchResult)> completion) {
    auto d = delegate();
    if (!d) {
        return;
    }
    d->performFetch(*this, [completion = std::move(completion)](BackgroundFetchResult result) {
        if (completion) {
            completion(result);
        }
    });
}

bool Application::continueUserActivity(const UserActivity& activity) {
    auto d = delegate();
    // Answers false when there is no delegate.
    return d && d->continueUserActivity(*this, activity);
}

bool Application::isStatusBarHidden() const {
    std::lock_guard lock(m_mutex);
    return m_statusBarHidden;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation animation) {
    std::lock_guard lock(m_mutex);
    m_statusBarHidden = hidden;
    m_statusBarAnimation = animation;
}

StatusBarAnimation Application::lastStatusBarAnimation() const {
    std::lock_guard lock(m_mutex);
    return m_statusBarAnimation;
}

StatusBarStyle Application::statusBarStyle() const {
    std::lock_guard lock(m_mutex);
    return m_statusBarStyle;
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    std::lock_guard lock(m_mutex);
    m_statusBarStyle = style;
}

long Application::applicationIconBadgeNumber() const {
    std::lock_guard lock(m_mutex);
    return m_badgeNumber;
}

void Application::setApplicationIconBadgeNumber(long number) {
    std::lock_guard lock(m_mutex);
    m_badgeNumber = number;
}

// Replaces the earlier categories instead of merging with them.
void Application::registerUserNotificationSettings(unsigned types, std::vector<std::string> categories) {
    std::lock_guard lock(m_mutex);
    m_userNotificationTypes = types;
    m_userNotificationCategories = std::move(categories);
}

unsigned Application::registeredUserNotificationTypes() const {
    std::lock_guard lock(m_mutex);
    return m_userNotificationTypes;
}

std::vector<std::string> Application::registeredUserNotificationCategories() const {
    std::lock_guard lock(m_mutex);
    return m_userNotificationCategories;
}

void Application::registerForRemoteNotifications() {
    std::lock_guard lock(m_mutex);
    m_registeredForRemote = true;
}

// Unlike registerForRemoteNotifications, this also stores the types.
void Application::registerForRemoteNotificationTypes(unsigned types) {
    std::lock_guard lock(m_mutex);
    m_registeredForRemote = true;
    m_remoteNotificationTypes = types;
}

bool Application::isRegisteredForRemoteNotifications() const {
    std::lock_guard lock(m_mutex);
    return m_registeredForRemote;
}

unsigned Application::registeredRemoteNotificationTypes() const {
    std::lock_guard lock(m_mutex);
    return m_remoteNotificationTypes;
}

void Application::beginReceivingRemoteControlEvents() {
    std::lock_guard lock(m_mutex);
    m_receivingRemoteControlEvents = true;
}

void Application::endReceivingRemoteControlEvents() {
    std::lock_guard lock(m_mutex);
    m_receivingRemoteControlEvents = false;
}

bool Application::isReceivingRemoteControlEvents() const {
    std::lock_guard lock(m_mutex);
    return m_receivingRemoteControlEvents;
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
    std::lock_guard lock(m_mutex);
    // Stores a copy. Every change to the list re-arms the timer.
    m_scheduled.push_back(notification);
    armTimerLocked();
}

void Application::cancelLocalNotification(const LocalNotification& notification) {
    std::lock_guard lock(m_mutex);
    // std::erase removes every scheduled entry equal to the argument, so all duplicates go at
    // once.
    std::erase(m_scheduled, notification);
    armTimerLocked();
}

void Application::cancelAllLocalNotifications() {
    std::lock_guard lock(m_mutex);
    m_scheduled.clear();
    armTimerLocked();
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const {
    std::lock_guard lock(m_mutex);
    return m_scheduled;
}

void Application::presentLocalNotificationNow(const LocalNotification& notification) {
    // Not from the schedule, so the delegate is not called. Outside the foreground the badge is
    // still applied.
    deliver(notification, false);
}

std::vector<LocalNotification> Application::deliveredLocalNotifications() const {
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

void Application::setLocalNotificationHook(std::function<void(const LocalNotification&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void Application::armTimerLocked() {
    // Invalidating first keeps at most one pending timer. An empty list leaves none.
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
    if (m_scheduled.empty()) {
        return;
    }
    const auto earliest =
        std::min_element(m_scheduled.begin(), m_scheduled.end(),
                         [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    // A fire date in the past, or 0, gives a delay of 0, so it fires on the next run-loop turn.
    const double delay = std::max(0.0, earliest->fireDate - ns::Date::now());
    // The callback goes through shared() instead of capturing `this`, which works because the
    // singleton is never destroyed.
    m_timer = ns::Timer::scheduled(delay, false, [] { Application::shared().fireDueNotifications(); });
}

void Application::fireDueNotifications() {
    std::vector<LocalNotification> due;
    {
        std::lock_guard lock(m_mutex);
        const double now = ns::Date::now();
        std::vector<LocalNotification> kept;
        // Entries are moved out of m_scheduled, and the whole list is then replaced by `kept`. A
        // repeating notification that missed several dates is delivered once and moved to its
        // first date after `now`.
        for (auto& n : m_scheduled) {
            if (n.fireDate > now) {
                kept.push_back(std::move(n));
                continue;
            }
            due.push_back(n);
            if (n.repeatInterval != CalendarUnitNone) {
                // A result of -1 fails this test, so the repeat is dropped after this delivery.
                if (const double next = nextRepeat(n, now); next > now) {
                    n.fireDate = next;
                    kept.push_back(std::move(n));
                }
            }
        }
        m_scheduled = std::move(kept);
        armTimerLocked();
    }
    // Delivery happens after the lock is released, so the hook or delegate can schedule or cancel
    // notifications without deadlocking. The stable sort keeps schedule order among equal dates.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    for (const auto& n : due) {
        deliver(n, true);
    }
}

void Application::deliver(const LocalNotification& notification, bool fromSchedule) {
    std::function<void(const LocalNotification&)> hook;
    std::shared_ptr<ApplicationDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        // Every delivery is recorded, whether it came from the schedule or not. The hook and
        // delegate are copied here so they can be called after the lock is released.
        m_delivered.push_back(notification);
        hook = m_hook;
        if (m_state == ApplicationState::Active) {
            delegate = m_delegate;
        } else if (notification.applicationIconBadgeNumber != 0) {
            // Outside the foreground the system applies the badge; in it the app decides.
            m_badgeNumber = notification.applicationIconBadgeNumber;
        }
    }
    if (hook) {
        hook(notification);
    }
    // The delegate is called only for scheduled deliveries, and only if the state was Active when
    // it was read above.
    if (fromSchedule && delegate) {
        delegate->didReceiveLocalNotification(*this, notification);
    }
}

double Application::minimumBackgroundFetchInterval() const {
    std::lock_guard lock(m_mutex);
    return m_fetchInterval;
}

void Application::setMinimumBackgroundFetchInterval(double seconds) {
    std::lock_guard lock(m_mutex);
    m_fetchInterval = seconds;
}

bool Application::isIdleTimerDisabled() const {
    std::lock_guard lock(m_mutex);
    return m_idleTimerDisabled;
}

void Application::setIdleTimerDisabled(bool disabled) {
    std::lock_guard lock(m_mutex);
    m_idleTimerDisabled = disabled;
}

bool Application::canOpenURL(const std::string& address) const {
    // The scheme is the text before the first colon and must be non-empty. For example, "tel:123"
    // passes, while ":x" and "a b:x" fail.
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const bool schemeOk =
        std::all_of(address.begin(), address.begin() + static_cast<long>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    // Whitespace anywhere in the address, not only in the scheme, makes it fail.
    return schemeOk && address.find_first_of(" \t\r\n") == std::string::npos;
}

bool Application::openURL(const std::string& address) {
    if (!canOpenURL(address)) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Addresses are kept in order, duplicates included.
    m_openedURLs.push_back(address);
    return true;
}

std::vector<std::string> Application::openedURLs() const {
    std::lock_guard lock(m_mutex);
    return m_openedURLs;
}

void Application::reset() {
    // These locals are declared before the lock guard, so they are destroyed after the lock is
    // released. The old delegate's and hook's destructors can therefore call into Application
    // without deadlocking.
    std::shared_ptr<ApplicationDelegate> oldDelegate;
    std::function<void(const LocalNotification&)> oldHook;
    std::lock_guard lock(m_mutex);
    // Invalidating the timer keeps a pending fire from delivering notifications after the reset.
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
    oldDelegate = std::move(m_delegate);
    oldHook = std::move(m_hook);
    m_state = ApplicationState::Inactive;
    m_terminated = false;
    m_statusBarHidden = false;
    m_statusBarAnimation = StatusBarAnimation::None;
    m_statusBarStyle = StatusBarStyle::Default;
    m_badgeNumber = 0;
    m_userNotificationTypes = 0;
    m_userNotificationCategories.clear();
    m_registeredForRemote = false;
    m_remoteNotificationTypes = 0;
    m_receivingRemoteControlEvents = false;
    m_scheduled.clear();
    m_delivered.clear();
    // Background fetch goes back to never, the same default the header gives.
    m_fetchInterval = BackgroundFetchIntervalNever;
    m_idleTimerDisabled = false;
    m_openedURLs.clear();
}

}  // namespace ui
