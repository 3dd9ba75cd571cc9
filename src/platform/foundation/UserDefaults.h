#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace ns {

class Timer;

// NSUserDefaults' standard domain, kept as an XML property list in
// <home>/Library/Preferences/<bundle identifier>.plist, read the first time it is needed.
//
// A change reaches the disk kSaveDelay seconds later (on the main run loop's clock), together with
// every other change made meanwhile, in one atomic write; a normal exit writes what is still
// pending. A file that exists but cannot be read (not a property list, not a dictionary, a string
// holding NUL, nesting too deep) is moved aside with a time stamp and the domain starts empty, so
// the next write never replaces the user's bytes.
//
// The typed readers coerce as NSUserDefaults does: the string "21" reads as the integer 21 and the
// double 21.0, "abc" reads 0, a missing key reads 0 / false / nothing. Every operation may be called
// from any thread.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Drops the standard instance without saving, so the next standard() reads the file again (tests
    // that change $MOYE_HOME or check persistence).
    static void resetStandardForTesting();

    static constexpr double kSaveDelay = 0.3;

    explicit UserDefaults(std::string plistPath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const;
    // A Null value removes the key, as setObject:nil does.
    void setObject(const std::string& key, Value value);
    void removeObjectForKey(const std::string& key);

    // Strings as they are, numbers as their description; nothing for other types or a missing key.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::optional<Value> arrayForKey(const std::string& key) const;
    std::optional<Value> dictionaryForKey(const std::string& key) const;

    void setInteger(const std::string& key, std::int64_t value) { setObject(key, Value(value)); }
    void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
    void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
    void setFloat(const std::string& key, float value) { setObject(key, Value(value)); }
    void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }

    // All the stored keys and values.
    Value dictionaryRepresentation() const;

    // Writes the domain to its file (atomically) when it changed; false when writing failed.
    bool synchronize();

    const std::string& path() const { return m_path; }

    // Drops a pending save without writing (the instance is being forgotten).
    void cancelPendingSave();

private:
    void loadLocked() const;
    void scheduleSaveLocked();

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable Value m_values = Value::dictionary();
    bool m_dirty = false;
    // An unreadable file that could not be moved aside: it is never overwritten.
    mutable bool m_fileInTheWay = false;
    std::shared_ptr<Timer> m_saveTimer;
};

}  // namespace ns
