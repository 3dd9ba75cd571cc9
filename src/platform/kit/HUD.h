#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kit {

// What the HUD shows: a spinner or a progress ring with a status until dismissed, or a message
// with an icon (or text alone) that hides itself after its display time.
enum class HUDKind { Spinner, Progress, Text, Info, Success, Error, Warning };

// What the HUD does to touches: None lets them through to the screen; Clear swallows them
// invisibly; Black swallows them and dims the screen.
enum class HUDMask { None, Clear, Black };

enum class HUDPosition { Center, Bottom };

// One thing the HUD was asked to show (tests read these).
struct HUDRecord {
    HUDKind kind = HUDKind::Spinner;
    std::string text;
    HUDMask mask = HUDMask::None;
    HUDPosition position = HUDPosition::Center;
    double progress = 0;
    // Seconds it stays; 0 until dismissed.
    double duration = 0;
};

// The application's heads-up display: one bubble at a time in the key window (a new message
// replaces the one showing). Every call may come from any thread; it takes effect on the main
// thread. Messages hide themselves after their display time; spinners and progress rings stay until
// dismissed, except that a progress ring at full progress closes itself kProgressCloseDelay later.
class HUD {
public:
    static constexpr double kProgressCloseDelay = 0.5;

    // A spinner with a status until dismissed.
    static void show(const std::string& status = {});
    static void show(const std::string& status, HUDMask mask);
    // A progress ring (0...1) with a status.
    static void showProgress(double progress, const std::string& status = {});
    static void showProgress(double progress, const std::string& status, HUDMask mask);
    // Messages that hide themselves; without a duration the display time follows the text's length.
    static void showSuccess(const std::string& status, std::optional<double> duration = {});
    static void showError(const std::string& status, std::optional<double> duration = {});
    static void showInfo(const std::string& status, std::optional<double> duration = {});
    static void showWarning(const std::string& status, std::optional<double> duration = {});
    // Everything in one call: duration 0 means until dismissed.
    static void showMessage(HUDKind kind,
                            const std::string& text,
                            double duration,
                            HUDMask mask,
                            HUDPosition position = HUDPosition::Center);

    static void dismiss();
    static void dismissAfter(double delay);

    static bool isVisible();
    // What is showing now.
    static std::optional<HUDRecord> current();
    // Everything shown since the last clearHistory(), in order.
    static std::vector<HUDRecord> history();
    static void clearHistory();
    // Takes the HUD down at once and forgets everything (tests).
    static void reset();

    // The mask of the calls that do not name one (None unless set).
    static void setDefaultMask(HUDMask mask);
    static HUDMask defaultMask();
    // Display time of a message: 0.06 s per character plus half a second, within 1.5 s ... 5 s.
    static double displayDurationFor(const std::string& text);
};

}  // namespace kit
