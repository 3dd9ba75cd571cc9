#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ui {

// UIPasteboard's general pasteboard, for text. The desktop shell mirrors every change to the
// desktop's clipboard through the observer it installs.
class Pasteboard {
public:
    static Pasteboard& general();

    std::optional<std::string> string() const { return m_string; }
    void setString(const std::string& text);
    // How many times the contents changed (UIPasteboard's changeCount).
    long changeCount() const { return m_changeCount; }

    // Called with the new text after each change (the shell's clipboard mirror); one observer.
    void setObserver(std::function<void(const std::string&)> observer) { m_observer = std::move(observer); }
    // Empties the pasteboard and drops the observer (tests).
    void resetForTesting();

private:
    std::optional<std::string> m_string;
    long m_changeCount = 0;
    std::function<void(const std::string&)> m_observer;
};

}  // namespace ui
