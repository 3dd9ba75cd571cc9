/*
 * Queues utterances per synthesizer and speaks them one at a time. The first one queued starts at
 * once, and each delayed end removes its utterance, reports it through didFinish and starts the
 * next. A process-wide counter tracks how many synthesizers have a non-empty queue, and a static
 * list records each utterance when it starts.
 */
#include "platform/ui/SpeechSynthesizer.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Strings.h"

namespace ui {

namespace {

int g_speaking = 0;

}  // namespace

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::create() {
    return std::shared_ptr<SpeechSynthesizer>(new SpeechSynthesizer());
}

std::vector<SpeechUtterance>& SpeechSynthesizer::spoken() {
    static std::vector<SpeechUtterance> all;
    return all;
}

int SpeechSynthesizer::speakingCount() {
    return g_speaking;
}

double SpeechSynthesizer::duration(const SpeechUtterance& utterance) {
    // For example, 20 UTF-16 units at rate 0.5 take 20 × 0.05 / 0.5 = 2 s; rate 0 is clamped to
    // 0.05 and gives 20 s.
    const double rate = std::clamp(static_cast<double>(utterance.rate), 0.05, 1.0);
    return static_cast<double>(ns::utf16Length(utterance.text)) * 0.05 / rate;
}

void SpeechSynthesizer::speakUtterance(const SpeechUtterance& utterance) {
    m_queue.push_back(utterance);
    // Only the utterance that makes the queue non-empty starts speaking and bumps the counter;
    // later ones wait for the chain of ends.
    if (m_queue.size() == 1) {
        ++g_speaking;
        startNext();
    }
}

void SpeechSynthesizer::startNext() {
    spoken().push_back(m_queue.front());
    // The pending end holds the synthesizer: it lives until its utterance has been spoken.
    ns::dispatchAfter(duration(m_queue.front()), [self = shared_from_this()] {
        // Copied before the erase so that didFinish receives a live utterance.
        const SpeechUtterance done = self->m_queue.front();
        self->m_queue.erase(self->m_queue.begin());
        if (self->didFinish) {
            self->didFinish(done);
        }
        if (!self->m_queue.empty()) {
            self->startNext();
            return;
        }
        --g_speaking;
    });
}

}  // namespace ui
