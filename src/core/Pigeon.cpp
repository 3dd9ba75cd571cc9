/*
 * Checks once a day whether the store has a newer version of the running application and reminds
 * the user when it does. startWithAppleId stores the identifier, asks shouldCheck whether a lookup
 * is due, then either compares a version already fetched or runs fetchLatestVersionFromAppStore on
 * the serial queue. A newer version posts kDidFindNewVersionNotification, whose main-thread
 * observer arms a one-time background observer that schedules the reminder. m_mutex guards the
 * identifier, the fetched version and the message bundle, because the lookup writes from the queue
 * while the main thread reads.
 */
#include "core/Pigeon.h"

#include <algorithm>
#include <climits>

#include "core/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/ui/Application.h"

namespace {

// The shared checker, made by the first sharedInstance() and cleared only by
// resetSharedInstanceForTesting().
ns::Mutex g_sharedMutex;
Pigeon* g_shared GUARDED_BY(g_sharedMutex) = nullptr;

// The integer of the leading digits of a version part; 0 when it starts with none.
long long versionPart(std::string_view part) {
    long long value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') {
            break;
        }
        // Saturates rather than overflowing: once value passes (LLONG_MAX - 9) / 10 it becomes
        // LLONG_MAX and stays there for every later digit.
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (c - '0');
    }
    return value;
}

// One number per dot-separated part, e.g. "1.10b" gives {1, 10} and "2..3" gives {2, 0, 3}.
std::vector<long long> versionParts(const std::string& version) {
    std::vector<long long> parts;
    for (const std::string& part : ns::split(version, ".")) {
        parts.push_back(versionPart(part));
    }
    return parts;
}

// Empty when the key is missing or its value is not text.
std::string infoString(const char* key) {
    const ns::Value& value = ns::Bundle::main().objectForInfoDictionaryKey(key);
    return value.isString() ? value.stringValue() : std::string();
}

}  // namespace

// Only the first "%@" is replaced, e.g. "Update %@ now" with "Reader" gives "Update Reader now"; a
// message without one comes back unchanged.
std::string Pigeon::fillUpdateMessage(const std::string& message, const std::string& displayName) {
    const auto at = message.find("%@");
    if (at == std::string::npos) {
        return message;
    }
    return message.substr(0, at) + displayName + message.substr(at + 2);
}

Pigeon& Pigeon::sharedInstance() {
    // Checking and creating under one lock, so two first callers cannot each make a checker.
    ns::MutexLock lock(g_sharedMutex);
    if (!g_shared) {
        g_shared = new Pigeon;
    }
    return *g_shared;
}

void Pigeon::resetSharedInstanceForTesting() {
    Pigeon* old = nullptr;
    {
        ns::MutexLock lock(g_sharedMutex);
        old = std::exchange(g_shared, nullptr);
    }
    // Deleted after the lock is released, so the destructor's wait for the queue does not hold
    // g_sharedMutex.
    delete old;
}

Pigeon::Pigeon() : m_queue(std::make_unique<ns::SerialQueue>("Pigeon")) {
    m_updateMessage =
        fillUpdateMessage(localizedStringForKey("UpdateMessage"), infoString("CFBundleDisplayName"));
}

Pigeon::~Pigeon() {
    // Queued lookups capture this; waiting first keeps them from running on a destroyed checker.
    waitUntilCheckFinished();
    ns::NotificationCenter::defaultCenter().removeObserver(m_observers);
}

void Pigeon::enableLocalNotification() {
    // The check announces from its own queue; the reminder is armed on the main thread.
    ns::NotificationCenter::defaultCenter().addObserverForName(
        kDidFindNewVersionNotification, ns::NotificationCenter::Queue::Main,
        [this](const ns::Notification&) { addObserverOnApplicationDidEnterBackground(); }, m_observers);
}

void Pigeon::startWithAppleId(const std::string& appleId) {
    {
        // Stored before any lookup is queued, so lookupAddress and storePageLink see it.
        ns::MutexLock lock(m_mutex);
        m_appleId = appleId;
    }
    if (!shouldCheck()) {
        return;
    }
    // A version fetched by an earlier call is compared without asking the store again, and the
    // announcement is posted on the calling thread.
    if (!latestVersion().empty()) {
        if (!isLatestVersion()) {
            ns::NotificationCenter::defaultCenter().post(kDidFindNewVersionNotification);
        }
        return;
    }
    // The lookup blocks, so it runs on the serial queue; a failed lookup leaves latestVersion
    // empty, which counts as latest and posts nothing.
    m_queue->async([this] {
        fetchLatestVersionFromAppStore();
        if (!isLatestVersion()) {
            ns::NotificationCenter::defaultCenter().post(kDidFindNewVersionNotification);
        }
    });
}

bool Pigeon::shouldCheck() {
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    const double now = ns::Date::now();
    const double last = defaults.floatForKey(kLastCheckedKey);
    // With last = 1000 and the 86400-second interval, now = 50000 answers false and now = 90000
    // goes on; last is read back from a 32-bit float, which rounds current times to steps of 128
    // seconds.
    if (now <= last + m_notifyInterval) {
        return false;
    }
    // Stored before the lookup, so that a failed lookup also waits a day for the next attempt.
    defaults.setFloat(kLastCheckedKey, static_cast<float>(now));
    defaults.synchronize();
    return true;
}

bool Pigeon::isLatestVersion() const {
    return isLatest(latestVersion(), infoString("CFBundleShortVersionString"));
}

bool Pigeon::isLatest(const std::string& storeVersion, const std::string& runningVersion) {
    // No known store version never counts as newer.
    if (storeVersion.empty()) {
        return true;
    }
    const std::vector<long long> store = versionParts(storeVersion);
    const std::vector<long long> running = versionParts(runningVersion);
    // Decided at the first differing part: "1.10" against "1.9" is newer, "1.2" against "1.2.1" is
    // not, and "1.2.0" against "1.2" is, because the running version runs out of parts first.
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (i >= running.size() || store[i] > running[i]) {
            return false;
        }
        if (store[i] < running[i]) {
            return true;
        }
    }
    return true;
}

void Pigeon::fetchLatestVersionFromAppStore() {
    // Built as every other request is, so it carries the client's User-Agent and Accept-Language.
    const net::SynchronousResult result =
        net::sendSynchronousRequest(net::RequestSerializer().requestWithMethod("GET", lookupAddress()));
    // A failed or empty answer keeps the version fetched before, if any.
    if (result.error || result.data.empty()) {
        return;
    }
    const std::optional<std::string> version = versionFromLookup(result.data);
    if (!version) {
        return;
    }
    ns::MutexLock lock(m_mutex);
    m_latestVersion = *version;
}

std::optional<std::string> Pigeon::versionFromLookup(const std::string& answer) {
    const std::optional<ns::Value> parsed = ns::parseJson(answer);
    if (!parsed) {
        return std::nullopt;
    }
    const ns::Value& results = (*parsed)["results"];
    // Only a non-empty "results" array holds a version; anything else answers nothing.
    if (!results.isArray() || results.count() == 0) {
        return std::nullopt;
    }
    return results[0]["version"].stringValue();
}

void Pigeon::addObserverOnApplicationDidEnterBackground() {
    // Registered under m_observers, so scheduleUpdateNotification can remove it and it ends with
    // the checker.
    ns::NotificationCenter::defaultCenter().addObserver(
        m_observers, ui::ApplicationDidEnterBackgroundNotification,
        [this](const ns::Notification&) { scheduleUpdateNotification(); });
}

void Pigeon::scheduleUpdateNotification() {
    // One reminder per found version: the observer goes (all its registrations) before scheduling.
    ns::NotificationCenter::defaultCenter().removeObserver(m_observers.get(),
                                                           ui::ApplicationDidEnterBackgroundNotification);
    ui::LocalNotification reminder;
    // Fires three seconds after the move to the background.
    reminder.fireDate = ns::Date::now() + 3.0;
    reminder.timeZone = ns::Date::localTimeZoneName();
    reminder.alertBody = m_updateMessage;
    reminder.userInfo = ns::Value::dictionary({{"UpVersion", "Vantrel"}});
    ui::Application::shared().scheduleLocalNotification(reminder);
}

void Pigeon::openInAppStore() {
    // On the main thread it runs at once.
    ns::dispatchSync([this] { ui::Application::shared().openURL(storePageLink()); });
}

std::string Pigeon::localizedStringForKey(const std::string& key) {
    return localizedBundle().localizedString(key);
}

const ns::Bundle& Pigeon::localizedBundle() {
    ns::MutexLock lock(m_mutex);
    // The lock stays held for the whole lookup, so only one bundle is ever made and the returned
    // reference stays valid.
    if (m_localizedBundle) {
        return *m_localizedBundle;
    }
    const ns::Bundle& main = ns::Bundle::main();
    const std::optional<std::string> messages = main.pathForResource("Pigeon", "bundle");
    // Without "Pigeon.bundle" the language folders are looked for in the main bundle itself.
    const std::string chosen = messages ? *messages : main.bundlePath();
    const auto& files = ns::FileManager::defaultManager();

    std::optional<std::string> language;
    // The first preferred language with a folder wins, e.g. {"fr", "en"} with no "fr.lproj" picks
    // "en.lproj".
    for (const std::string& preferred : preferredLanguages()) {
        const std::string folder = ns::appendingPathComponent(chosen, preferred + ".lproj");
        if (files.isDirectory(folder)) {
            language = folder;
            break;
        }
    }
    // Used even when no "en.lproj" folder exists.
    if (!language) {
        language = ns::appendingPathComponent(chosen, "en.lproj");
    }
    m_localizedBundle = std::make_unique<ns::Bundle>(*language);
    return *m_localizedBundle;
}

std::vector<std::string> Pigeon::preferredLanguages() {
    std::vector<std::string> languages;
    if (auto stored = ns::UserDefaults::standard().arrayForKey(settings_key::kAppleLanguages)) {
        for (const auto& language : stored->elements()) {
            // Entries that are not text are skipped.
            if (language.isString()) {
                languages.push_back(language.stringValue());
            }
        }
    }
    if (languages.empty()) {
        // The simulated user reads simplified Chinese first, then English.
        languages = {"zh-Hans", "en"};
    }
    return languages;
}

std::string Pigeon::lookupAddress() const {
    ns::MutexLock lock(m_mutex);
    const std::string country = m_countyCode.empty() ? std::string() : m_countyCode + "/";
    return ns::format("http://%@/%@lookup?id=%@", kLookupHost, country, m_appleId);
}

std::string Pigeon::storePageLink() const {
    ns::MutexLock lock(m_mutex);
    return ns::format("itms-apps://%@/app/id%@", kStoreHost, m_appleId);
}

std::string Pigeon::appleId() const {
    ns::MutexLock lock(m_mutex);
    return m_appleId;
}

std::string Pigeon::countyCode() const {
    ns::MutexLock lock(m_mutex);
    return m_countyCode;
}

std::string Pigeon::latestVersion() const {
    ns::MutexLock lock(m_mutex);
    return m_latestVersion;
}

void Pigeon::waitUntilCheckFinished() {
    // The queue is serial, so an empty block returns only after every block queued before it has
    // run.
    m_queue->sync([] {});
}
