#pragma once

#include <memory>

#include "core/AppSession.h"
#include "platform/ui/Application.h"

// The application's shared state for the length of a test, held by an application delegate as the
// running application holds it. Made after the headless driver (which starts the application
// afresh).
class ScopedAppState {
public:
    ScopedAppState() { ui::Application::shared().setDelegate(m_delegate); }
    ~ScopedAppState() { ui::Application::shared().setDelegate(nullptr); }
    ScopedAppState(const ScopedAppState&) = delete;
    ScopedAppState& operator=(const ScopedAppState&) = delete;
    AppSession& session() { return m_delegate->state.session(); }

private:
    struct Delegate : ui::ApplicationDelegate, AppStateOwner {
        AppState state;
        AppState& appState() override { return state; }
    };
    std::shared_ptr<Delegate> m_delegate = std::make_shared<Delegate>();
};
