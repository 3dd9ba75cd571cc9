/*
 * Forwards every touch, motion and remote-control event unchanged to nextResponder(), dropping it
 * where the chain ends, and canPerformAction answers false there. All responders share one
 * file-scope raw pointer as the first-responder slot. Becoming first responder first asks the
 * current holder to resign, and the destructor empties the slot so it never points at a destroyed
 * object.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
Responder* rawFirstResponder = nullptr;
}  // namespace

// Only the slot is cleared here; didResignFirstResponder is not called.
Responder::~Responder() {
    if (rawFirstResponder == this) {
        rawFirstResponder = nullptr;
    }
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
    if (auto* next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
    if (auto* next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
    if (auto* next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (auto* next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}

void Responder::motionBegan(EventSubtype motion, const Event& event) {
    if (auto* next = nextResponder()) {
        next->motionBegan(motion, event);
    }
}

void Responder::motionEnded(EventSubtype motion, const Event& event) {
    if (auto* next = nextResponder()) {
        next->motionEnded(motion, event);
    }
}

void Responder::motionCancelled(EventSubtype motion, const Event& event) {
    if (auto* next = nextResponder()) {
        next->motionCancelled(motion, event);
    }
}

void Responder::remoteControlReceived(const Event& event) {
    if (auto* next = nextResponder()) {
        next->remoteControlReceived(event);
    }
}

Responder* Responder::currentFirstResponder() {
    // A plain pointer, cleared by the destructor: responders need not be held by a shared_ptr.
    return rawFirstResponder;
}

bool Responder::isFirstResponder() const {
    return rawFirstResponder == this;
}

// The capability check runs before the current holder is asked to resign, so a responder that
// cannot take the slot never makes another lose it. If the holder refuses, the slot is unchanged.
// The slot is set before the hook runs, so didBecomeFirstResponder sees isFirstResponder() true.
bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    if (auto* current = currentFirstResponder()) {
        if (!current->resignFirstResponder()) {
            return false;
        }
    }
    rawFirstResponder = this;
    didBecomeFirstResponder();
    return true;
}

// Resigning when not the holder succeeds without running the hook.
bool Responder::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (!canResignFirstResponder()) {
        return false;
    }
    rawFirstResponder = nullptr;
    didResignFirstResponder();
    return true;
}

bool Responder::canPerformAction(const std::string& action, Responder* sender) const {
    if (auto* next = nextResponder()) {
        return next->canPerformAction(action, sender);
    }
    return false;
}

}  // namespace ui
