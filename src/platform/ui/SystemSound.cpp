/*
 * Records requested sound ids in a process-wide list guarded by one mutex. This lets play, played
 * and clearPlayed run from several threads. shakeView adds an additive keyframe translation
 * animation to a view's layer.
 */
#include "platform/ui/SystemSound.h"

#include <mutex>

#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

std::mutex& soundMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::uint32_t>& soundRecord() {
    static std::vector<std::uint32_t> record;
    return record;
}

}  // namespace

void SystemSound::play(std::uint32_t soundId) {
    std::lock_guard lock(soundMutex());
    soundRecord().push_back(soundId);
}

std::vector<std::uint32_t> SystemSound::played() {
    std::lock_guard lock(soundMutex());
    // Returns a copy made under the lock, so the caller reads it without holding the mutex.
    return soundRecord();
}

void SystemSound::clearPlayed() {
    std::lock_guard lock(soundMutex());
    soundRecord().clear();
}

void shakeView(View& view, bool vertical) {
    auto shake = KeyframeAnimation::make(vertical ? "transform.translation.y" : "transform.translation.x");
    shake->values = {0.0, -10.0, 10.0, -8.0, 8.0, -4.0, 4.0, 0.0};
    shake->duration = 0.5;
    // Additive, so the offsets add to the layer's position; the values start and end at 0, so the
    // shake finishes where it began.
    shake->additive = true;
    view.layer().addAnimation(shake, "shake");
}

}  // namespace ui
