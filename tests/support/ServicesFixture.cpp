#include "ServicesFixture.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace {

std::string hostsFilePath() {
    // The process id and this counter keep file names apart between test processes that share a
    // home and between scopes in one process, e.g. Hosts-4242-0.plist and then Hosts-4242-1.plist.
    static std::atomic<int> counter{0};
    const char* home = std::getenv("MOYE_HOME");
    std::filesystem::path dir =
        home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    return (dir / ("Hosts-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".plist"))
        .string();
}

}  // namespace

ScopedStandInServices::ScopedStandInServices(services::StandInServices::Options options)
    : m_services(std::make_unique<services::StandInServices>(std::move(options))) {
    if (!m_services->start()) {
        // Each early return leaves m_started false, so the destructor leaves $MOYE_HOSTS alone. A
        // path that was set before a failed write is still removed.
        return;
    }
    m_hostsPath = hostsFilePath();
    if (!m_services->writeHostsPlist(m_hostsPath)) {
        return;
    }
    if (const char* previous = std::getenv("MOYE_HOSTS")) {
        m_previousHosts = previous;
    }
    ::setenv("MOYE_HOSTS", m_hostsPath.c_str(), 1);
    m_started = true;
}

ScopedStandInServices::~ScopedStandInServices() {
    m_services->stop();
    if (m_started) {
        if (m_previousHosts) {
            ::setenv("MOYE_HOSTS", m_previousHosts->c_str(), 1);
        } else {
            ::unsetenv("MOYE_HOSTS");
        }
    }
    if (!m_hostsPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_hostsPath, ignored);
    }
}

void ServicesFixture::SetUp() {
    m_scope = std::make_unique<ScopedStandInServices>();
    ASSERT_TRUE(m_scope->started()) << "the stand-in services did not start";
}

void ServicesFixture::TearDown() {
    m_scope.reset();
}

std::string ServicesFixture::url(services::ServiceRole role, std::string_view pathAndQuery) {
    return "http://" + std::string(services::hostName(role)) + std::string(pathAndQuery);
}
