/*
 * Keeps one HUD bubble for the whole process and routes every display call to the main thread
 * before touching it. The shared state is a never-freed singleton holding the view, the record
 * showing, the auto-hide timer and the default mask. The history list sits behind its own mutex
 * because history() and clearHistory() run on the calling thread. present() replaces whatever is
 * showing and arms the timer. dismiss() fades the view and removes it only if nothing newer has
 * been presented meanwhile, and removeNow() is the immediate teardown.
 */
#include "platform/kit/HUD.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Timer.h"
#include "platform/kit/HUDView.h"
#include "platform/ui/Window.h"

namespace kit {

namespace {

struct State {
    std::shared_ptr<HUDView> view;
    std::optional<HUDRecord> current;
    std::shared_ptr<ns::Timer> timer;
    HUDMask defaultMask = HUDMask::None;
};

State& state() {
    // Allocated and never freed, so the state is never destroyed and late timer or animation
    // callbacks can still reach it.
    static auto& s = *new State;
    return s;
}

std::mutex& historyMutex() {
    static std::mutex m;
    return m;
}

std::vector<HUDRecord>& historyList() {
    static auto& list = *new std::vector<HUDRecord>;
    return list;
}

// Runs on the main thread: at once when already there, else on its queue.
void onMain(std::function<void()> fn) {
    if (ns::isMainThread()) {
        fn();
    } else {
        ns::dispatchMain(std::move(fn));
    }
}

// The view is moved to a local and the shared pointer is cleared before removeFromSuperview, so
// the state is already empty when the view leaves the window.
void removeNow() {
    State& s = state();
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    s.current.reset();
    if (s.view) {
        auto view = s.view;
        s.view.reset();
        view->removeFromSuperview();
    }
}

// Called only inside onMain. The record goes into history even without a key window; then it still
// becomes current and its timer still runs.
void present(const HUDRecord& record) {
    State& s = state();
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    {
        std::lock_guard lock(historyMutex());
        historyList().push_back(record);
    }
    ui::Window* window = ui::Window::keyWindow();
    s.current = record;
    if (window) {
        if (!s.view) {
            s.view = std::make_shared<HUDView>();
        }
        s.view->setFrame(window->bounds());
        s.view->configure(record);
        // A fade-out still running belongs to the previous message.
        s.view->layer().removeAllAnimations();
        s.view->setAlpha(1);
        // Always the front-most view of the window.
        window->addSubview(s.view);
    }
    // Example: a progress record at 1.0 closes after kProgressCloseDelay (0.5 s) although its
    // duration is 0. Spinners and progress below 1 keep 0, and no timer is armed.
    double after = record.duration;
    if (record.kind == HUDKind::Progress && record.progress >= 1) {
        after = HUD::kProgressCloseDelay;
    }
    if (after > 0) {
        // The callback clears the shared handle first, so dismiss() does not invalidate the timer
        // that is firing.
        s.timer = ns::Timer::scheduled(after, false, []() {
            state().timer.reset();
            HUD::dismiss();
        });
    }
}

}  // namespace

void HUD::show(const std::string& status) {
    show(status, defaultMask());
}

void HUD::show(const std::string& status, HUDMask mask) {
    showMessage(HUDKind::Spinner, status, 0, mask);
}

void HUD::showProgress(double progress, const std::string& status) {
    showProgress(progress, status, defaultMask());
}

void HUD::showProgress(double progress, const std::string& status, HUDMask mask) {
    HUDRecord r;
    r.kind = HUDKind::Progress;
    r.text = status;
    r.mask = mask;
    // Example: 1.3 shows a full ring and schedules closing; -0.2 shows an empty ring.
    r.progress = std::clamp(progress, 0.0, 1.0);
    onMain([r]() { present(r); });
}

void HUD::showSuccess(const std::string& status, std::optional<double> duration) {
    // Without a duration the text length decides; an explicit 0 keeps the message until it is
    // dismissed.
    showMessage(HUDKind::Success, status, duration.value_or(displayDurationFor(status)), defaultMask());
}

void HUD::showError(const std::string& status, std::optional<double> duration) {
    showMessage(HUDKind::Error, status, duration.value_or(displayDurationFor(status)), defaultMask());
}

void HUD::showInfo(const std::string& status, std::optional<double> duration) {
    showMessage(HUDKind::Info, status, duration.value_or(displayDurationFor(status)), defaultMask());
}

void HUD::showWarning(const std::string& status, std::optional<double> duration) {
    showMessage(HUDKind::Warning, status, duration.value_or(displayDurationFor(status)), defaultMask());
}

void HUD::showMessage(HUDKind kind,
                      const std::string& text,
                      double duration,
                      HUDMask mask,
                      HUDPosition position) {
    HUDRecord r;
    r.kind = kind;
    r.text = text;
    r.mask = mask;
    r.position = position;
    // A negative duration becomes 0, which means the message stays until dismissed.
    r.duration = std::max(0.0, duration);
    // The record is copied into the closure, so the caller's strings may go away before the main
    // thread runs it.
    onMain([r]() { present(r); });
}

void HUD::dismiss() {
    onMain([]() {
        State& s = state();
        // With no view (there was no key window at present time), teardown is immediate; it still
        // clears current and the timer.
        if (!s.view) {
            removeNow();
            return;
        }
        // Touches pass as soon as it starts fading.
        auto view = s.view;
        view->setUserInteractionEnabled(false);
        s.current.reset();
        if (s.timer) {
            s.timer->invalidate();
        }
        s.timer.reset();
        ui::View::animate(
            0.15, [view] { view->setAlpha(0); },
            [view](bool) {
                // A present() during the 0.15 s fade sets current again and restores the alpha, so
                // this check keeps the new message from being removed.
                if (state().view == view && !state().current) {
                    removeNow();
                }
            });
    });
}

void HUD::dismissAfter(double delay) {
    onMain([delay]() {
        State& s = state();
        if (s.timer) {
            s.timer->invalidate();
        }
        // Replaces any pending auto-hide timer; a negative delay becomes 0.
        s.timer = ns::Timer::scheduled(std::max(0.0, delay), false, []() {
            state().timer.reset();
            HUD::dismiss();
        });
    });
}

bool HUD::isVisible() {
    // Reflects only the present and dismiss calls that have already run on the main thread, not
    // those still queued.
    return state().current.has_value();
}

std::optional<HUDRecord> HUD::current() {
    return state().current;
}

std::vector<HUDRecord> HUD::history() {
    std::lock_guard lock(historyMutex());
    // Returns a copy taken under the lock.
    return historyList();
}

void HUD::clearHistory() {
    std::lock_guard lock(historyMutex());
    historyList().clear();
}

// Runs at once on the calling thread, without going through onMain.
void HUD::reset() {
    removeNow();
    clearHistory();
    state().defaultMask = HUDMask::None;
}

void HUD::setDefaultMask(HUDMask mask) {
    state().defaultMask = mask;
}

HUDMask HUD::defaultMask() {
    return state().defaultMask;
}

double HUD::displayDurationFor(const std::string& text) {
    double chars = static_cast<double>(ns::utf16Length(text));
    // Counted in UTF-16 code units. Examples: 20 units give 20 × 0.06 + 0.5 = 1.7 s; 5 units give
    // 0.8, raised to 1.5; 100 units give 6.5, capped at 5.
    return std::clamp(chars * 0.06 + 0.5, 1.5, 5.0);
}

}  // namespace kit
