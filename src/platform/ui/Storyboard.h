#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ViewController;

// UIStoryboard as a registry: each scene identifier names a factory that builds the controller
// (with its outlets and prototype cells made in code). Storyboards are found by name and live for
// the process; scenes are registered by the code that owns them.
class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    // The storyboard of that name (made empty on first use).
    static Storyboard& named(const std::string& name);

    const std::string& name() const { return m_name; }

    void registerScene(const std::string& identifier, Factory factory);
    void unregisterScene(const std::string& identifier);
    bool hasScene(const std::string& identifier) const;
    // The factory registered for the identifier (empty when none is), so that a caller that stands
    // in for a scene for a while can put the owner's back.
    Factory factory(const std::string& identifier) const;
    std::vector<std::string> sceneIdentifiers() const;

    // instantiateViewControllerWithIdentifier: a new controller, or nullptr for an unknown
    // identifier (or a factory that made nothing).
    std::shared_ptr<ViewController> instantiate(const std::string& identifier);
    // The initial scene (set with setInitialIdentifier), or nullptr.
    std::shared_ptr<ViewController> instantiateInitial();
    void setInitialIdentifier(std::string identifier) { m_initial = std::move(identifier); }
    const std::string& initialIdentifier() const { return m_initial; }

private:
    explicit Storyboard(std::string name) : m_name(std::move(name)) {}

    std::string m_name;
    std::string m_initial;
    std::map<std::string, Factory> m_scenes;
};

}  // namespace ui
