#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// AVSpeechUtterance: the text and how to speak it.
struct SpeechUtterance {
    std::string text;
    float rate = 0.5f;             // 0 (slowest) to 1
    float pitchMultiplier = 1.0f;  // 0.5 to 2
};

// A stand-in for AVSpeechSynthesizer: nothing is heard. Each utterance is recorded when it starts;
// the synthesizer is "speaking" for a time that grows with the text and shrinks with the rate (on
// the run loop's clock), then reports the end. A speaking synthesizer keeps itself alive until its
// utterance ends, so a caller may drop it at once.
class SpeechSynthesizer : public std::enable_shared_from_this<SpeechSynthesizer> {
public:
    static std::shared_ptr<SpeechSynthesizer> create();

    // Speaks after the utterances already queued.
    void speakUtterance(const SpeechUtterance& utterance);
    bool isSpeaking() const { return !m_queue.empty(); }
    // Called with each utterance when it has been spoken.
    std::function<void(const SpeechUtterance&)> didFinish;

    // Seconds an utterance takes: per UTF-16 unit 0.1 s at the default rate 0.5, longer when slower.
    static double duration(const SpeechUtterance& utterance);

    // Every utterance started by any synthesizer, oldest first (tests, scripts).
    static std::vector<SpeechUtterance>& spoken();
    // How many synthesizers are speaking now.
    static int speakingCount();

private:
    SpeechSynthesizer() = default;
    void startNext();

    std::vector<SpeechUtterance> m_queue;
};

}  // namespace ui
