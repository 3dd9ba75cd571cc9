#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingsKeys.h"
#include "platform/foundation/Mutex.h"

namespace ns {
class Bundle;
class SerialQueue;
}  // namespace ns

// Tells the user when the application store offers a newer version of the application. At most
// once a day the check asks the store's lookup service for the version of the application's store
// entry, on a queue of its own; when the store's version is newer than the running one it posts
// "PigeonDidFindNewVersionNotification", and the next time the application moves to the background
// a local notification reminds the user 3 seconds later. Tapping that reminder opens the store page.
//
// One shared checker per process (sharedInstance), created once even under concurrent first calls.
// Its observers run on the main thread (the move to the background is posted there) and end with
// it; it is destroyed on the main thread.
class Pigeon {
public:
    static constexpr const char* kDidFindNewVersionNotification = "PigeonDidFindNewVersionNotification";
    // Seconds since 1970 of the last lookup, as a 32-bit float.
    static constexpr const char* kLastCheckedKey = settings_key::kVersionLastChecked;
    static constexpr const char* kLookupHost = "lookup.appstore.test";
    static constexpr const char* kStoreHost = "apps.appstore.test";

    static Pigeon& sharedInstance();

    // Schedules the reminder at the next move to the background after a newer version was found.
    void enableLocalNotification();
    // Runs the check for the application's store identifier (decimal digits).
    void startWithAppleId(const std::string& appleId);
    // Opens the store page; from another thread it waits until the main thread has done it.
    void openInAppStore();

    // Whether a lookup is due: false within notifyInterval of the last one; otherwise it stores now as
    // the time of the last lookup (flushed at once) and answers true.
    bool shouldCheck();
    // True unless the store's version is known and newer than the running one.
    bool isLatestVersion() const;
    // The same for two version texts: true unless `storeVersion` is not empty and newer, compared
    // part by part ("1.10" is newer than "1.9"; a part counts by its leading digits).
    static bool isLatest(const std::string& storeVersion, const std::string& runningVersion);
    // The store's version in a lookup answer: the "version" of its first result ("" when that is
    // no text); nothing when the answer holds no results.
    static std::optional<std::string> versionFromLookup(const std::string& answer);
    // Asks the store for its version (blocks the calling thread); a failure leaves latestVersion.
    void fetchLatestVersionFromAppStore();
    // Main thread: arms the reminder for the next move to the background.
    void addObserverOnApplicationDidEnterBackground();
    void scheduleUpdateNotification();
    // The message bundle's text for the key (the key itself when it has none).
    std::string localizedStringForKey(const std::string& key);
    // The message bundle: the language folder of "Pigeon.bundle" the user prefers, else its "en".
    const ns::Bundle& localizedBundle();

    // The message with its one "%@" replaced by the display name. The message is bundle text, so it is
    // never used as a format: any other "%" in it stays as written.
    static std::string fillUpdateMessage(const std::string& message, const std::string& displayName);

    // The store lookup address and the store page link for the identifier set by startWithAppleId.
    std::string lookupAddress() const;
    std::string storePageLink() const;

    std::string appleId() const;
    std::string countyCode() const;
    std::string latestVersion() const;
    const std::string& updateMessage() const { return m_updateMessage; }
    double notifyInterval() const { return m_notifyInterval; }

    // Waits until the lookups started so far have finished (tests).
    void waitUntilCheckFinished();
    // Forgets the shared checker: the next sharedInstance() makes a new one (tests).
    static void resetSharedInstanceForTesting();

    ~Pigeon();

private:
    Pigeon();
    // The user's preferred languages, most preferred first.
    static std::vector<std::string> preferredLanguages();

    mutable ns::Mutex m_mutex;
    std::string m_appleId GUARDED_BY(m_mutex);
    std::string m_countyCode GUARDED_BY(m_mutex);
    std::string m_latestVersion GUARDED_BY(m_mutex);
    // Set once by the constructor, then only read.
    std::string m_updateMessage;
    double m_notifyInterval = 86400;
    std::unique_ptr<ns::SerialQueue> m_queue;
    // The owner the checker's observers are registered under: they end when it goes, with the
    // checker, also deliveries already queued for the main thread.
    const std::shared_ptr<const int> m_observers = std::make_shared<const int>(0);
    // Made on first use, then kept: the reference localizedBundle() answers stays valid.
    std::unique_ptr<ns::Bundle> m_localizedBundle GUARDED_BY(m_mutex);
};
