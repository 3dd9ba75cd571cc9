/*
 * Queues toast banners and shows them one at a time over the key window, with all state held in
 * one process-wide ToastState. show queues a request and calls showNext. showNext merges the
 * built-in, default and per-call options, builds the banner and animates it in. When that
 * animation ends, a timer starts; when it fires, the banner animates out and finish removes it,
 * runs the completions and calls showNext again. A generation counter is bumped for each toast
 * shown and by reset, and every delayed callback compares it with the value it captured, so
 * callbacks from an earlier toast do nothing.
 */
#include "platform/kit/Toast.h"

#include <deque>
#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace kit {

namespace {

// Assigns only when `from` holds a value, so an unset option never erases one already set; merged
// is built on this.
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) {
        into = from;
    }
}

// A queued request: the caller's options, not yet merged with any defaults, and the completion
// passed to show.
struct Pending {
    ToastOptions options;
    std::function<void()> completion;
};

struct ToastState {
    std::optional<ToastOptions> defaults;
    std::function<ToastOptions()> firstUseDefaults;
    std::deque<Pending> queue;
    std::shared_ptr<ui::View> banner;
    std::shared_ptr<ns::Timer> timer;
    std::vector<ToastOptions> history;
    // True from the moment a banner is built until finish runs; while it is set, showNext leaves
    // the queue alone.
    bool showing = false;
    // Increased for each toast that reaches a window and by reset; callbacks hold the value from
    // their start and give up on a mismatch.
    unsigned long long generation = 0;
};

ToastState& toastState() {
    // Created on the first call and never deleted, so the state is not destroyed at static
    // teardown.
    static auto& s = *new ToastState;
    return s;
}

// A banner's frame moved off screen on one side.
gfx::Rect offscreen(const gfx::Rect& shown, ToastDirection d, const gfx::Rect& screen) {
    // Top moves the frame up by its maxY, so its bottom edge sits at y 0: shown y 20 and height 44
    // give maxY 64 and a new y of -44. Bottom puts the top edge at the screen's bottom. Left and
    // Right shift it by a full screen width.
    switch (d) {
        case ToastDirection::Top:
            return shown.offsetBy(0, -(shown.maxY()));
        case ToastDirection::Bottom:
            return shown.offsetBy(0, screen.height() - shown.y());
        case ToastDirection::Left:
            return shown.offsetBy(-screen.width(), 0);
        case ToastDirection::Right:
            return shown.offsetBy(screen.width(), 0);
    }
    // Reached only for a value outside the four directions; the banner then appears without
    // moving.
    return shown;
}

void animateBanner(ToastAnimationType type,
                   double duration,
                   const ToastOptions& o,
                   const std::function<void()>& changes,
                   std::function<void(bool)> done) {
    // Spring reads its damping and velocity from the options, falling back to 0.6 and 1.0; Gravity
    // is an ease-in curve.
    switch (type) {
        case ToastAnimationType::Spring:
            ui::View::animateWithSpring(duration, 0, o.springDamping.value_or(0.6),
                                        o.springInitialVelocity.value_or(1.0), 0, changes, std::move(done));
            break;
        case ToastAnimationType::Gravity:
            ui::View::animate(duration, 0, ui::AnimationCurveEaseIn, changes, std::move(done));
            break;
        case ToastAnimationType::Linear:
            ui::View::animate(duration, 0, ui::AnimationCurveLinear, changes, std::move(done));
            break;
    }
}

// Declared ahead because finish calls showNext, and showNext's callbacks call finish.
void showNext();

void finish(unsigned long long generation, std::function<void()> completion, bool push, ui::View* content) {
    ToastState& s = toastState();
    // A reset or a newer toast has happened since this one began: the banner now stored is not
    // this toast's, so nothing is touched, and after a reset this toast's completions never run.
    if (s.generation != generation) {
        return;
    }
    if (s.banner) {
        s.banner->removeFromSuperview();
    }
    s.banner.reset();
    // Undoes the shift that a Push presentation gave the root view.
    if (push && content) {
        content->setTransform({});
    }
    // Cleared before the completion runs, so a completion that calls show puts its toast up at
    // once; the showNext below then returns because showing is set again.
    s.showing = false;
    if (completion) {
        completion();
    }
    showNext();
}

void showNext() {
    ToastState& s = toastState();
    // Only one banner at a time; later toasts wait in the queue until finish calls this again.
    if (s.showing || s.queue.empty()) {
        return;
    }
    Pending next = std::move(s.queue.front());
    s.queue.pop_front();
    // Later options win: built-in, then the defaults, then the caller's own.
    ToastOptions o = Toast::builtInOptions().merged(Toast::defaultOptions()).merged(next.options);
    // Recorded before the window check, so toasts that could not be shown still appear in history.
    s.history.push_back(o);
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window, both completions run at once and the next queued toast is tried;
    // showing stays false.
    if (!window) {
        if (o.completion) {
            o.completion();
        }
        if (next.completion) {
            next.completion();
        }
        showNext();
        return;
    }
    s.showing = true;
    unsigned long long generation = ++s.generation;

    gfx::Rect screen = window->bounds();
    bool under = o.underStatusBar.value_or(false);
    // The banner starts below the status bar strip unless underStatusBar is set.
    double top = under ? 0 : ui::Screen::kStatusBarHeight;
    double height = 20;
    // StatusBar forces top 0 and the status bar's height whatever underStatusBar says.
    // NavigationBar is 44 tall, plus the strip when under, so that it covers the strip from y 0.
    // Custom uses preferredHeight or 44. The starting 20 is kept only for a value outside the
    // enum.
    switch (o.notificationType.value_or(ToastType::StatusBar)) {
        case ToastType::StatusBar:
            top = 0;
            height = ui::Screen::kStatusBarHeight;
            break;
        case ToastType::NavigationBar:
            height = 44 + (under ? ui::Screen::kStatusBarHeight : 0);
            break;
        case ToastType::Custom:
            height = o.preferredHeight.value_or(44);
            break;
    }
    gfx::Rect shown{0, top, screen.width(), height};
    auto banner = std::make_shared<ui::View>(shown);
    banner->setBackgroundColor(o.backgroundColor.value_or(gfx::Color(1, 0, 0)));
    banner->setUserInteractionEnabled(false);
    // Left edge for the content, with a 10 pt margin; an image moves it right by its width plus
    // 10.
    double x = 10;
    if (o.image) {
        gfx::Size is = o.image->size();
        auto iv = std::make_shared<ui::ImageView>(o.image);
        // Centred vertically: a 20 pt image in a 44 pt banner sits at y 12.
        iv->setFrame({x, (height - is.height) / 2, is.width, is.height});
        banner->addSubview(iv);
        x += is.width + 10;
    }
    // Runs from x to 10 pt short of the right edge.
    auto label = std::make_shared<ui::Label>(gfx::Rect{x, 0, screen.width() - x - 10, height});
    label->setText(o.text.value_or(""));
    label->setFont(o.font.value_or(gfx::Font::systemFont(12)));
    label->setTextColor(o.textColor.value_or(gfx::Color::white()));
    label->setTextAlignment(o.textAlignment.value_or(ui::TextAlignment::Center));
    if (o.textShadowColor) {
        label->setShadow(o.textShadowColor, o.textShadowOffset.value_or(gfx::Size{}));
    }
    // With a subtitle, the title takes the top half plus 4 and the subtitle starts at the half:
    // with height 44, the title spans 0 to 26 and the subtitle spans 22 to 42.
    if (o.subtitle && !o.subtitle->empty()) {
        label->setFrame({x, 0, screen.width() - x - 10, height / 2 + 4});
        auto sub =
            std::make_shared<ui::Label>(gfx::Rect{x, height / 2, screen.width() - x - 10, height / 2 - 2});
        sub->setText(*o.subtitle);
        sub->setFont(o.subtitleFont.value_or(gfx::Font::systemFont(12)));
        sub->setTextColor(o.subtitleColor.value_or(gfx::Color::white()));
        sub->setTextAlignment(o.textAlignment.value_or(ui::TextAlignment::Center));
        banner->addSubview(sub);
    }
    banner->addSubview(label);
    s.banner = banner;

    ToastDirection in = o.inDirection.value_or(ToastDirection::Top);
    ToastDirection out = o.outDirection.value_or(ToastDirection::Top);
    // Placed off screen on the entry side before it is added, so the animation slides it in.
    banner->setFrame(offscreen(shown, in, screen));
    window->addSubview(banner);
    // Push also shifts the root view down by the banner's height while the banner is up, but only
    // if that view is already loaded.
    bool push = o.presentationType.value_or(ToastPresentationType::Cover) == ToastPresentationType::Push;
    ui::View* content = nullptr;
    if (push && window->rootViewController() && window->rootViewController()->viewIfLoaded()) {
        content = window->rootViewController()->viewIfLoaded();
    }

    // One closure runs the option's completion, then the one passed to show. It captures by value,
    // so it outlives this call.
    std::function<void()> completion = [o, next]() {
        if (o.completion) {
            o.completion();
        }
        if (next.completion) {
            next.completion();
        }
    };
    // Weak references, so a pending timer does not keep alive a banner that reset has removed.
    std::weak_ptr<ui::View> weakBanner = banner;
    std::weak_ptr<ui::Responder> weakContent =
        content ? content->weak_from_this() : std::weak_ptr<ui::Responder>();
    animateBanner(
        o.animationInType.value_or(ToastAnimationType::Linear), o.animationInDuration.value_or(0.4), o,
        [&]() {
            banner->setFrame(shown);
            if (content) {
                content->setTransform(gfx::AffineTransform::translation(0, height));
            }
        },
        [=](bool) {
            // The entry animation ended after a reset or a newer toast began: this toast neither
            // reports its appearance nor schedules its exit.
            if (toastState().generation != generation) {
                return;
            }
            if (o.appearance) {
                o.appearance();
            }
            // Stored so that reset can invalidate it; the stay is counted from the end of the
            // entry animation.
            toastState().timer = ns::Timer::scheduled(o.timeInterval.value_or(1.0), false, [=]() {
                auto b = weakBanner.lock();
                // The banner is gone or a newer generation exists; finish is never reached for
                // this toast.
                if (!b || toastState().generation != generation) {
                    return;
                }
                auto c = weakContent.lock();
                ui::View* contentView = c ? static_cast<ui::View*>(c.get()) : nullptr;
                animateBanner(
                    o.animationOutType.value_or(ToastAnimationType::Linear),
                    o.animationOutDuration.value_or(0.4), o,
                    [&]() {
                        // Leaves on the out side, which may differ from the side it came in.
                        b->setFrame(offscreen(shown, out, screen));
                        if (contentView) {
                            contentView->setTransform({});
                        }
                    },
                    [=](bool) {
                        // Locked again at the end because the root view may have gone during the
                        // exit; finish then skips resetting its transform.
                        auto c2 = weakContent.lock();
                        finish(generation, completion, push, c2 ? static_cast<ui::View*>(c2.get()) : nullptr);
                    });
            });
        });
}

}  // namespace

// Starts from a copy of this; every option set in `over` replaces its counterpart. The image and
// the two callbacks have no optional wrapper, so they replace only when non-null.
ToastOptions ToastOptions::merged(const ToastOptions& over) const {
    ToastOptions r = *this;
    take(r.text, over.text);
    take(r.subtitle, over.subtitle);
    take(r.font, over.font);
    take(r.subtitleFont, over.subtitleFont);
    take(r.textColor, over.textColor);
    take(r.subtitleColor, over.subtitleColor);
    take(r.textShadowColor, over.textShadowColor);
    take(r.textShadowOffset, over.textShadowOffset);
    take(r.subtitleShadowOffset, over.subtitleShadowOffset);
    take(r.textAlignment, over.textAlignment);
    take(r.backgroundColor, over.backgroundColor);
    if (over.image) {
        r.image = over.image;
    }
    take(r.animationInDuration, over.animationInDuration);
    take(r.animationOutDuration, over.animationOutDuration);
    take(r.timeInterval, over.timeInterval);
    take(r.animationInType, over.animationInType);
    take(r.animationOutType, over.animationOutType);
    take(r.inDirection, over.inDirection);
    take(r.outDirection, over.outDirection);
    take(r.springDamping, over.springDamping);
    take(r.springInitialVelocity, over.springInitialVelocity);
    take(r.gravityMagnitude, over.gravityMagnitude);
    take(r.notificationType, over.notificationType);
    take(r.preferredHeight, over.preferredHeight);
    take(r.presentationType, over.presentationType);
    take(r.underStatusBar, over.underStatusBar);
    if (over.appearance) {
        r.appearance = over.appearance;
    }
    if (over.completion) {
        r.completion = over.completion;
    }
    return r;
}

// The same values showNext falls back to through value_or, so the two agree; text, subtitle,
// image, shadow and preferredHeight stay unset.
ToastOptions Toast::builtInOptions() {
    ToastOptions o;
    o.font = gfx::Font::systemFont(12);
    o.subtitleFont = gfx::Font::systemFont(12);
    o.textColor = gfx::Color::white();
    o.subtitleColor = gfx::Color::white();
    o.textAlignment = ui::TextAlignment::Center;
    o.backgroundColor = gfx::Color(1, 0, 0);
    o.animationInDuration = 0.4;
    o.animationOutDuration = 0.4;
    o.timeInterval = 1.0;
    o.animationInType = ToastAnimationType::Linear;
    o.animationOutType = ToastAnimationType::Linear;
    o.inDirection = ToastDirection::Top;
    o.outDirection = ToastDirection::Top;
    o.springDamping = 0.6;
    o.springInitialVelocity = 1.0;
    o.gravityMagnitude = 1.0;
    o.notificationType = ToastType::StatusBar;
    o.presentationType = ToastPresentationType::Cover;
    o.underStatusBar = false;
    return o;
}

void Toast::setDefaultOptions(const ToastOptions& options) {
    toastState().defaults = options;
}

const ToastOptions& Toast::defaultOptions() {
    static const ToastOptions empty;
    auto& d = toastState().defaults;
    // With no defaults set, an empty static is returned; merging it changes nothing.
    return d ? *d : empty;
}

void Toast::setDefaultOptionsOnFirstUse(std::function<ToastOptions()> provider) {
    toastState().firstUseDefaults = std::move(provider);
}

void Toast::show(const ToastOptions& options, std::function<void()> completion) {
    ToastState& s = toastState();
    // The provider is moved out and cleared before it runs, so it runs once even if it calls show
    // itself; a moved-from std::function is not guaranteed empty, hence the explicit nullptr. Its
    // answer replaces any setDefaultOptions value.
    if (s.firstUseDefaults) {
        auto provider = std::move(s.firstUseDefaults);
        s.firstUseDefaults = nullptr;
        s.defaults = provider();
    }
    // Queued first; showNext shows it now only if nothing is on screen.
    s.queue.push_back({options, std::move(completion)});
    showNext();
}

bool Toast::isShowing() {
    return toastState().showing;
}

std::vector<ToastOptions> Toast::history() {
    return toastState().history;
}

void Toast::reset() {
    ToastState& s = toastState();
    // Bumped first, so every animation or timer callback still pending sees a mismatch and does
    // nothing.
    ++s.generation;
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    if (s.banner) {
        s.banner->removeFromSuperview();
    }
    s.banner.reset();
    s.queue.clear();
    s.history.clear();
    // Queued toasts are dropped without their completions; a first-use provider not yet run stays
    // in place.
    s.showing = false;
    s.defaults.reset();
}

}  // namespace kit
