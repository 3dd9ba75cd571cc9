/*
 * Keeps named storyboards in a process-wide map, each mapping scene identifiers to controller
 * factories. instantiate runs a factory and tags the controller it returns with this storyboard
 * and the identifier. instantiateInitial takes the same path with the stored initial identifier.
 */
#include "platform/ui/Storyboard.h"

#include "platform/ui/ViewController.h"

namespace ui {

Storyboard& Storyboard::named(const std::string& name) {
    // Never destroyed: controllers keep a pointer to the storyboard they came from.
    static auto& boards = *new std::map<std::string, std::unique_ptr<Storyboard>>;
    auto it = boards.find(name);
    if (it == boards.end()) {
        // Built with new inside a unique_ptr because the constructor is private, which make_unique
        // could not reach.
        it = boards.emplace(name, std::unique_ptr<Storyboard>(new Storyboard(name))).first;
    }
    return *it->second;
}

void Storyboard::registerScene(const std::string& identifier, Factory factory) {
    // Registering an identifier again replaces the earlier factory.
    m_scenes[identifier] = std::move(factory);
}

void Storyboard::unregisterScene(const std::string& identifier) {
    m_scenes.erase(identifier);
}

bool Storyboard::hasScene(const std::string& identifier) const {
    return m_scenes.count(identifier) > 0;
}

Storyboard::Factory Storyboard::factory(const std::string& identifier) const {
    auto found = m_scenes.find(identifier);
    return found == m_scenes.end() ? Factory() : found->second;
}

std::vector<std::string> Storyboard::sceneIdentifiers() const {
    std::vector<std::string> ids;
    // Identifiers come out in the map's sorted order, not in registration order.
    for (auto& [id, f] : m_scenes) {
        ids.push_back(id);
    }
    return ids;
}

std::shared_ptr<ViewController> Storyboard::instantiate(const std::string& identifier) {
    auto it = m_scenes.find(identifier);
    // An identifier registered with an empty factory counts as unknown.
    if (it == m_scenes.end() || !it->second) {
        return nullptr;
    }
    auto vc = it->second();
    if (vc) {
        // A factory that returns nullptr yields nullptr, and nothing is tagged.
        vc->setStoryboard_(this, identifier);
    }
    return vc;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitial() {
    if (m_initial.empty()) {
        return nullptr;
    }
    return instantiate(m_initial);
}

}  // namespace ui
