#pragma once

// The screen lock as a count of holds: the application's idle timer stays disabled while anything
// holds it. Each holder (the download and update engines, auto-read) takes and gives back its own
// hold, so one holder finishing cannot let the screen lock under another. Any thread.
class IdleTimerHold {
public:
    IdleTimerHold() = delete;

    static void acquire();
    // Gives back one hold; without a hold outstanding it does nothing.
    static void release();
    static int holdCount();
};
