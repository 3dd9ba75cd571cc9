// Runs fuzz targets without libFuzzer: `fuzz_replay <target> <file or folder>...` feeds every file
// (folders read recursively, in name order) to the target once. A crash or a sanitizer report ends
// the program as it would end a fuzzing run; otherwise it prints how many inputs it ran.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, fuzz::TargetFunction>& targets() {
    static std::map<std::string, fuzz::TargetFunction> registered;
    return registered;
}

}  // namespace

fuzz::Registration::Registration(const char* name, TargetFunction function) {
    targets()[name] = function;
}

int main(int argc, char** argv) {
    if (argc < 2 || targets().count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
        for (const auto& [name, function] : targets()) {
            std::fprintf(stderr, " %s", name.c_str());
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    const fuzz::TargetFunction target = targets()[argv[1]];
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    inputs.push_back(entry.path());
                }
            }
        } else if (fs::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of its own, so a read past the end is caught as it would be under libFuzzer.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        const std::uint8_t* start = data.empty() ? nullptr : data.data();
        std::fprintf(stderr, "%s\n", input.string().c_str());
        target(start, data.size());
    }
    std::printf("%s: %zu inputs ran\n", argv[1], inputs.size());
    return 0;
}
