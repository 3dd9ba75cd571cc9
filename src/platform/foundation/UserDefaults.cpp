/*
 * Keeps user settings as one dictionary per plist path, behind a lazily built process-wide
 * standard instance guarded by standardMutex(). Each instance reads its file once, on first access
 * under m_mutex. Every change marks it dirty and arms a one-shot save Timer, so changes made close
 * together share one write. synchronize() disarms the timer and writes if anything changed. An
 * atexit hook runs that write for the standard instance on a normal exit.
 */
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Timer.h"

namespace ns {

namespace {

constexpr const char* FallbackIdentifier = "org.moye.reader";

// Function-local statics are built on first use, so they exist even when standard() is reached
// during other static initialisation.
std::mutex& standardMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

// Instances dropped by resetStandardForTesting() stay alive, so that a reference someone still
// holds never dangles.
std::vector<std::unique_ptr<UserDefaults>>& retired() {
    static std::vector<std::unique_ptr<UserDefaults>> instances;
    return instances;
}

std::string standardPath() {
    std::string identifier = Bundle::main().bundleIdentifier();
    // The identifier becomes a file name, and a slash would put the file in a subdirectory of the
    // preferences directory.
    if (identifier.empty() || identifier.find('/') != std::string::npos) {
        identifier = FallbackIdentifier;
    }
    return preferencesDirectory() + "/" + identifier + ".plist";
}

// Changes still waiting for their save reach the disk when the program ends normally.
void saveAtExit() {
    // Takes the same lock as standard() and resetStandardForTesting(), so the exit save never sees
    // an instance half built or half retired.
    std::lock_guard lock(standardMutex());
    if (standardInstance()) {
        standardInstance()->synchronize();
    }
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance) {
        // Guarded by standardMutex(); the hook is registered once per process even when a reset
        // makes standard() build a new instance.
        static bool registered = false;
        if (!registered) {
            std::atexit(saveAtExit);
            registered = true;
        }
        instance = std::make_unique<UserDefaults>(standardPath());
    }
    return *instance;
}

void UserDefaults::resetStandardForTesting() {
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (instance) {
        // The pending save's timer handler holds the raw `this`; cancelling it means the retired
        // instance never writes.
        instance->cancelPendingSave();
        retired().push_back(std::move(instance));
    }
}

UserDefaults::UserDefaults(std::string plistPath) : m_path(std::move(plistPath)) {}

UserDefaults::~UserDefaults() {
    cancelPendingSave();
}

void UserDefaults::cancelPendingSave() {
    std::lock_guard lock(m_mutex);
    if (m_saveTimer) {
        m_saveTimer->invalidate();
        m_saveTimer.reset();
    }
}

void UserDefaults::loadLocked() const {
    if (m_loaded) {
        return;
    }
    // Set before reading, so a file that fails is not retried; every later access sees whatever
    // state this one call left.
    m_loaded = true;
    std::error_code error;
    // The error_code overload does not throw. A missing file, or one whose status cannot be read,
    // leaves the domain empty. A dangling symlink counts as existing, so it fails to read and is
    // moved aside.
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_path, error))) {
        return;
    }
    const auto stored = readPlistFile(m_path);
    // Only a dictionary root replaces the empty dictionary; any other readable plist is treated
    // like an unreadable file.
    if (stored && stored->isDictionary()) {
        m_values = *stored;
        return;
    }
    // The next save must not replace the user's bytes: they go aside first.
    if (const auto kept = moveAside(m_path)) {
        std::fprintf(stderr, "moye: cannot read the settings %s; kept it as %s, starting from the defaults\n",
                     m_path.c_str(), lastPathComponent(*kept).c_str());
    } else {
        std::fprintf(
            stderr, "moye: cannot read the settings %s, nor move them aside (%s); changes will not be kept\n",
            m_path.c_str(), std::strerror(errno));
        // From now on every synchronize() returns false, and changes live only in memory.
        m_fileInTheWay = true;
    }
}

void UserDefaults::scheduleSaveLocked() {
    // A timer from before the clock was switched (tests move to a virtual clock) may lie far away.
    if (m_saveTimer && m_saveTimer->isValid() && m_saveTimer->fireDate() <= Clock::monotonic() + kSaveDelay) {
        return;
    }
    if (m_saveTimer) {
        m_saveTimer->invalidate();
    }
    // The handler runs later on the main thread and takes m_mutex itself in synchronize().
    // Scheduling it here, under the lock, runs nothing now.
    m_saveTimer = Timer::scheduled(kSaveDelay, false, [this] { synchronize(); });
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    const Value* found = m_values.find(key);
    if (!found) {
        return std::nullopt;
    }
    return *found;
}

void UserDefaults::setObject(const std::string& key, Value value) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (value.isNull()) {
        // Removing a key that is not there changes nothing, so it marks nothing dirty and
        // schedules no save.
        if (m_values.remove(key)) {
            m_dirty = true;
            scheduleSaveLocked();
        }
        return;
    }
    m_values.set(key, std::move(value));
    m_dirty = true;
    scheduleSaveLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    setObject(key, Value());
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    if (!value || !(value->isString() || value->isNumber())) {
        return std::nullopt;
    }
    return value->stringValue();
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->integerValue() : 0;
}

float UserDefaults::floatForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->floatValue() : 0.0f;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->doubleValue() : 0.0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    if (!value) {
        return false;
    }
    // Strings are read here rather than by Value::boolValue(): " Yes " trims and lowers to "yes"
    // and reads true, "2" reads true through integerValue(), and "abc" reads 0 and so false.
    if (const std::string* s = value->asString()) {
        // NSUserDefaults reads the words YES / true (any case), otherwise the number the string holds.
        const std::string word = trim(*s);
        std::string lower;
        for (char c : word) {
            // Lower-cases ASCII letters only; other bytes are kept as they are.
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (lower == "yes" || lower == "true") {
            return true;
        }
        if (lower == "no" || lower == "false") {
            return false;
        }
        return ns::integerValue(*s) != 0;
    }
    return value->boolValue();
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->isArray()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->isDictionary()) {
        return std::nullopt;
    }
    return value;
}

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    // The timer is dropped first, so an explicit save also cancels the delayed one.
    if (m_saveTimer) {
        m_saveTimer->invalidate();
        m_saveTimer.reset();
    }
    if (!m_dirty) {
        return true;
    }
    // On failure m_dirty stays true, so a later synchronize() or change tries the write again.
    if (m_fileInTheWay || !writePlistFile(m_path, m_values)) {
        return false;
    }
    m_dirty = false;
    return true;
}

}  // namespace ns
