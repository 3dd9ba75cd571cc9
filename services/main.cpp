// moye-services [--port-base N] [--library DIR] [--seed N]
//
// Starts the stand-in for the outside novel services on loopback and prints the hosts file it
// serves (give it to the application as $MOYE_HOSTS or --hosts). With --library, the sample
// library's listing (every book with its ids and addresses) is written to DIR/library.json and the
// hosts file to DIR/Hosts.plist. Runs until SIGINT or SIGTERM.
#include "StandInServices.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: moye-services [--port-base N] [--library DIR] [--seed N]\n"
                 "  --port-base N  first port (default 18300; 0 picks free ports)\n"
                 "  --library DIR  write library.json and Hosts.plist into DIR\n"
                 "  --seed N       seed of the generated sample library\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    services::StandInServices::Options options;
    options.portBase = services::kDefaultPortBase;
    std::string libraryDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--port-base" && hasValue) {
            options.portBase = std::atoi(argv[++i]);
        } else if (arg == "--library" && hasValue) {
            libraryDir = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            return usage();
        }
    }

    // Signals are taken by sigwait below; every server thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    services::StandInServices stub(options);
    stub.requests().setLimit(20000);
    if (!stub.start()) {
        std::cerr << "moye-services: cannot listen on ports from " << options.portBase
                  << " (another stand-in running?)\n";
        return 1;
    }
    if (!libraryDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(libraryDir, ec);
        std::ofstream(libraryDir + "/library.json", std::ios::trunc) << stub.libraryListing();
        if (!stub.writeHostsPlist(libraryDir + "/Hosts.plist")) {
            std::cerr << "moye-services: cannot write into " << libraryDir << "\n";
            return 1;
        }
    }
    std::cout << stub.hostsPlist() << std::flush;

    int received = 0;
    sigwait(&signals, &received);
    stub.stop();
    return 0;
}
