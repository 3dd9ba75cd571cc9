/*
 * Keeps one process-wide text pasteboard that counts every change and tells its single observer of
 * each new string.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::setString(const std::string& text) {
    m_string = text;
    ++m_changeCount;
    // The count rises and the observer runs even when the text is unchanged.
    if (m_observer) {
        m_observer(text);
    }
}

void Pasteboard::resetForTesting() {
    m_string.reset();
    m_changeCount = 0;
    m_observer = nullptr;
}

}  // namespace ui
