#pragma once

#include <memory>
#include <string>

#include "platform/ui/Touch.h"

namespace ui {

// The base of views, view controllers and the application's event receivers (UIResponder).
// Touches, motions and remote-control events that a responder does not handle go to its next
// responder: a view's controller when it is a controller's root view, else its superview; a
// controller's root view's superview; the window.
//
// One responder at a time is the first responder: it receives typed text and motion events.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    virtual void motionBegan(EventSubtype motion, const Event& event);
    virtual void motionEnded(EventSubtype motion, const Event& event);
    virtual void motionCancelled(EventSubtype motion, const Event& event);
    virtual void remoteControlReceived(const Event& event);

    // First responder.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Makes this the first responder; false when it cannot be one or the current one refuses to
    // resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static Responder* currentFirstResponder();

    // Text input (UIKeyInput): what a responder that takes typed text answers.
    virtual bool acceptsTextInput() const { return false; }
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}
    virtual bool hasText() const { return false; }

    // canPerformAction:withSender: for the edit menu (actions by name: "copy:", "select:" ...).
    virtual bool canPerformAction(const std::string& action, Responder* sender) const;

protected:
    // Hooks run when the first-responder status changes.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace ui
