/*
 * Holds fault rules under one mutex and hands each arriving request the first rule that matches
 * its service role and target, counting down that rule's remaining uses. failNext and failPath
 * only build rules for add, and the name table maps fault kinds to and from their text names.
 */
#include "FaultInjector.h"

namespace services {

void FaultInjector::add(FaultRule rule) {
    // A rule for zero requests would never fire, so it is not stored.
    if (rule.times == 0) {
        return;
    }
    std::lock_guard lock(m_lock);
    m_rules.push_back(std::move(rule));
}

void FaultInjector::failNext(int count, Fault fault, std::optional<ServiceRole> role) {
    add(FaultRule{fault, role, {}, count});
}

void FaultInjector::failPath(std::string pathContains,
                             Fault fault,
                             int times,
                             std::optional<ServiceRole> role) {
    add(FaultRule{fault, role, std::move(pathContains), times});
}

void FaultInjector::clear() {
    std::lock_guard lock(m_lock);
    m_rules.clear();
}

std::size_t FaultInjector::pending() const {
    std::lock_guard lock(m_lock);
    return m_rules.size();
}

std::optional<Fault> FaultInjector::take(ServiceRole role, std::string_view target) {
    std::lock_guard lock(m_lock);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (it->role && *it->role != role) {
            continue;
        }
        if (!it->pathContains.empty() && target.find(it->pathContains) == std::string_view::npos) {
            continue;
        }
        Fault fault = it->fault;
        // Positive counts drop the rule when they reach zero; a negative count is never
        // decremented, so that rule matches forever.
        if (it->times > 0 && --it->times == 0) {
            m_rules.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

namespace {
struct KindName {
    FaultKind kind;
    std::string_view name;
};
constexpr KindName kKindNames[] = {
    {FaultKind::Status, "status"},     {FaultKind::Delay, "delay"},
    {FaultKind::Truncate, "truncate"}, {FaultKind::Garble, "garble"},
    {FaultKind::Html, "html"},         {FaultKind::Drop, "drop"},
    {FaultKind::Body, "body"},         {FaultKind::WrongStatus, "wrong-status"},
    {FaultKind::Cut, "cut"},
};
}  // namespace

// Names match exactly, case included; an unknown name gives nullopt.
std::optional<FaultKind> faultKindNamed(std::string_view name) {
    for (const auto& k : kKindNames) {
        if (k.name == name) {
            return k.kind;
        }
    }
    return std::nullopt;
}

std::string_view faultKindName(FaultKind kind) {
    for (const auto& k : kKindNames) {
        if (k.kind == kind) {
            return k.name;
        }
    }
    // A kind missing from the table is named "status".
    return "status";
}

}  // namespace services
