#pragma once

#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace download_engine {

// The way out of the engine's progress reports, which are posted without the engine's lock, and a
// delete's wait for them. A report is looked at and counted as on its way in one step; a delete
// that has moved the generation on waits until no report counted before it is still on its way.
// So once the delete has returned, no report of the book it stopped can follow, and still no lock
// is held while a report is posted.
class ProgressGate {
public:
    // What a test is told of the gate's steps, to hold a report or a delete where a race would fall.
    class Probe {
    public:
        // On the reporting thread, once a report has been looked at: `onItsWay` when it was found
        // current and counted, and is posted after this returns; otherwise it is dropped.
        virtual void looked(bool onItsWay) = 0;
        // On a delete's thread, with the gate's lock held, each time it is about to wait for a
        // report on its way.
        virtual void waiting() = 0;

    protected:
        ~Probe() = default;
    };
    // Installs `probe` (nullptr: none, as outside tests). The caller keeps it alive as long as a
    // report or a delete may still reach it.
    static void setProbe(Probe* probe);

    // Runs `post` on this thread when `current` answers true, counted as on its way meanwhile.
    void pass(const std::function<bool()>& current, const std::function<void()>& post) EXCLUDES(m_mutex);
    // Returns once no report is on its way on another thread. One on this thread is the caller's
    // own (an observer of the report that deletes its book), which would otherwise wait for itself.
    // Call it without the engine's lock: an observer of a report on its way may take that lock.
    void waitForReports() EXCLUDES(m_mutex);

private:
    bool postingElsewhere() const REQUIRES(m_mutex);

    ns::Mutex m_mutex;
    std::condition_variable_any m_passed;
    std::vector<std::thread::id> m_posting GUARDED_BY(m_mutex);
};

}  // namespace download_engine
